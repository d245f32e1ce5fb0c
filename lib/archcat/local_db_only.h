// The machine switch LOCAL_DB_ONLY of the local host: when true, archive
// catalogs are looked for on the local machine only.
#pragma once

// A boolean word of the local machine's variables; 0 when unset.
int archive_local_db_only();
