// The catalog database server: one database, one client, over a pipe.
//
//   vorn.dbserve dbname
//   vorn.dbserve -create size dbname
//
// dbname is taken as database::get_database takes it (a catalog file path
// on this machine, or an archive catalog name). Standard error goes to
// DBSERVE_ERRORS. Exit status: 0 after the client closed or went away
// (also when the database could not be opened: status byte 1), 1 for a
// usage error, 2 when the client's first byte is not CSTART.
#pragma once

#include "catalog/database.h"
#include "catalog/db_channel.h"

constexpr const char* DBSERVE_ERRORS = "/usr/lib/vorn/system/tmp/dbserve.err";
// The longest key a request may carry, NUL included.
constexpr size_t DBSERVE_KEY_MAX = 10016;

int dbserve_main(int argc, char** argv);

// Answers requests on channel for db until request 29, end of input or a
// read error (a request that breaks its bounds counts as one); the
// database operation of a request whose arguments did not arrive whole is
// not called.
void dbserve_serve(database& db, db_channel& channel);
