// libFuzzer target: any bytes as the client's request stream of
// vorn.dbserve, served on a fresh catalog.
#define _GNU_SOURCE 1
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "catalog/dbfs_database.h"
#include "dbserve.h"

// Serves one session without a peer: requests come from an in-memory file, replies go to
// /dev/null.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = "/tmp/dbserve_fuzz." + std::to_string(getpid());
    int in = memfd_create("requests", 0);
    if (in < 0) return 0;
    if (size && write(in, data, size) != ssize_t(size)) {
        close(in);
        return 0;
    }
    // The write left the offset at the end; without rewinding, the channel would find end of file
    // at once.
    lseek(in, 0, SEEK_SET);
    int out = open("/dev/null", O_WRONLY);
    {
        // This scope destroys the channel and database before the descriptors are closed.
        dbfs_database db;
        db.set_identity("localhost", file, 1, 4);
        if (db.acquire() == 0) {
            db_channel channel(in, out);
            dbserve_serve(db, channel);
            db.release();
        }
    }
    close(in);
    close(out);
    return 0;
}
