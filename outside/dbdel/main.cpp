// Stand-in for vorn.dbdel, which the unattended job runner starts after a
// job to keep the catalog directory small:
//
//   vorn.dbdel -a -i -d DAYS       removes the catalogs not changed for DAYS days
//   vorn.dbdel -a -i -Z -d DAYS    compresses them instead
//
// -a takes every catalog of the machine's catalog directory (VORNDBF of the
// base configuration, /usr/lib/vorn/database by default), -i asks nothing.
// Only files that are catalogs (they begin with the catalog magic) are
// touched; each one is named on standard output. Exit status 0, or 1 for a
// usage error.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/base.h"
#include "catalog/dbfs.h"
#include "catalog/dbfs_format.h"

namespace {

constexpr const char* USAGE = "usage: vorn.dbdel -a -i [-Z] -d days\n";

bool is_catalog(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char magic[sizeof dbfs_format::MAGIC] = {};
    const bool yes = fread(magic, 1, sizeof magic, f) == sizeof magic &&
                     memcmp(magic, dbfs_format::MAGIC, sizeof magic) == 0;
    fclose(f);
    return yes;
}

}  // namespace

int main(int argc, char** argv)
{
    bool all = false, compress = false;
    long days = -1;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-a") == 0) {
            all = true;
        } else if (strcmp(argv[i], "-i") == 0) {
        } else if (strcmp(argv[i], "-Z") == 0) {
            compress = true;
        } else if (strcmp(argv[i], "-d") == 0 && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            days = strtol(argv[++i], &end, 10);
            if (errno != 0 || *end != '\0' || end == argv[i] || days < 0)
                days = -1;
        } else {
            days = -1;
            break;
        }
    }
    if (!all || days < 0) {
        fputs(USAGE, stderr);
        return 1;
    }
    init_base_config(nullptr);
    const std::string dir = base_cfg.VORNDBF.empty() ? "/usr/lib/vorn/database" : base_cfg.VORNDBF;
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr)
        return 0;
    const time_t limit = time(nullptr) - static_cast<time_t>(days) * 86400;
    while (dirent* entry = readdir(listing)) {
        const std::string path = dir + "/" + entry->d_name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime >= limit || !is_catalog(path))
            continue;
        if (compress) {
            if (dbfs_is_compressed(path) == 0 && dbfs_compress(path) == 0)
                printf("vorn.dbdel: compressed %s\n", path.c_str());
        } else if (unlink(path.c_str()) == 0) {
            printf("vorn.dbdel: removed %s\n", path.c_str());
        }
    }
    closedir(listing);
    return 0;
}
