// libFuzzer target: any bytes as a catalog file, opened, read, walked and
// changed. Nothing may crash, hang or read outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "catalog/dbfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = "/tmp/catalog_open_fuzz." + std::to_string(getpid());
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() > 9) bytes[9] &= ~0x02;  // decompression runs outside programs: not here
    FILE* f = fopen(file.c_str(), "wb");
    if (!f) return 0;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    dbfs_handle h;
    if (dbfs_open(file, h) != 0) return 0;
    uint8_t record[256];
    for (const char* key : {"etc/passwd", "etc", "tmp/a", "a/b/c", "x"}) dbfs_get(h, key, record);
    int steps = 0;
    dbfs_walk_all(h, 0, [&](const std::string&, const uint8_t*, const dbfs_visit&) {
        return ++steps > 10000 ? 1 : 0;
    });
    for (uint32_t n : {13u, 82u, 156u, 200u}) {
        std::string name;
        uint32_t parent;
        dbfs_getentry(h, n, record, &parent, &name);
    }
    std::vector<uint8_t> zeros(256, 0);
    dbfs_put(h, "etc/new/leaf", zeros.data(), 1);
    dbfs_delete(h, "etc/passwd");
    dbfs_close(h);
    return 0;
}
