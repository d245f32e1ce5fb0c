#include "bench_keys.h"

#include <random>

std::vector<bench_key> make_bench_keys(size_t n) {
    std::mt19937_64 rng(20010503);
    std::vector<bench_key> keys;
    keys.reserve(n);
    struct dir {
        std::string path;
        int depth;
    };
    std::vector<dir> dirs = {{"", 0}};
    const char* tops[] = {"usr", "var", "home", "etc", "opt", "srv"};
    for (const char* t : tops) {
        dirs.push_back({std::string(t), 1});
        keys.push_back({t, false});
    }
    const size_t big = n / 10;
    const size_t big_at = n / 3;
    size_t counter = 0;
    size_t current = 1;
    while (keys.size() < n) {
        if (keys.size() == big_at) {
            // One mail spool directory with very many files.
            std::string spool = "var/spool/mail-archive";
            keys.push_back({"var/spool", false});
            keys.push_back({spool, false});
            for (size_t i = 0; i < big && keys.size() < n; ++i)
                keys.push_back({spool + "/msg." + std::to_string(100000 + i) + ".eml", true});
            continue;
        }
        // Mostly stay in the directory of the last key, as a tree walk does.
        uint64_t r = rng() % 100;
        if (r < 3) current = rng() % dirs.size();
        const dir& d = dirs[current];
        if (d.path.empty()) {
            current = 1 + rng() % 6;
            continue;
        }
        if (rng() % 100 < 9 && d.depth < 16) {
            std::string p = d.path + "/dir" + std::to_string(counter++);
            keys.push_back({p, false});
            dirs.push_back({p, d.depth + 1});
            current = dirs.size() - 1;
        } else {
            static const char* ext[] = {".c", ".h", ".txt", ".so.1", ".conf", "", ".html", ".png"};
            keys.push_back({d.path + "/file" + std::to_string(counter++) + ext[rng() % 8], true});
        }
    }
    return keys;
}
