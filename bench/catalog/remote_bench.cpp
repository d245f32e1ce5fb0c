#include "remote_bench.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "catalog/dbfs_database.h"
#include "catalog/rmt_database.h"

namespace {

constexpr int DATA_SIZE = 32;

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds, reopens, looks up every key and walks, through the interface.
bool measure(database& db, const std::vector<bench_key>& keys, double& build, double& lookup, double& walk) {
    uint8_t rec[DATA_SIZE] = {};
    auto t = std::chrono::steady_clock::now();
    if (db.acquire() != 0) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        memcpy(rec, &i, sizeof i);
        if (db.put(keys[i].path, rec, keys[i].leaf) != 0) return false;
    }
    db.release();
    build = since(t);
    t = std::chrono::steady_clock::now();
    if (db.acquire() != 0) return false;
    for (const auto& k : keys)
        if (db.get(k.path, rec) != 0) return false;
    lookup = since(t);
    t = std::chrono::steady_clock::now();
    db_cursor c = 0;
    size_t seen = 0;
    if (db.find("", &c) != 0) return false;
    while (db.next(c, 1) == 0) {
        const char* name = nullptr;
        db.cursor_key(&name, c);
        db.cursor_data(rec, c);
        ++seen;
    }
    db.free_cursor(c);
    db.release();
    walk = since(t);
    return seen >= keys.size();
}

}  // namespace

void run_remote_bench(const std::string& dir, const std::vector<bench_key>& keys) {
    std::string local_file = dir + "/bench-local.cat", served_file = dir + "/bench-served.cat";
    dbfs_database local;
    local.set_identity("localhost", local_file, 1, DATA_SIZE);
    rmt_database served;
    served.set_identity("localhost", served_file, 1, DATA_SIZE);
    double lb, ll, lw, rb, rl, rw;
    if (!measure(local, keys, lb, ll, lw)) {
        printf("local engine through the interface failed\n");
        return;
    }
    if (!measure(served, keys, rb, rl, rw)) {
        printf("remote client: vorn.dbserve did not serve (run the benchmark through vornsandbox)\n");
        return;
    }
    printf("local engine   %8zu keys: build %7.3f s  lookup %7.3f s  walk %7.3f s\n", keys.size(), lb, ll, lw);
    printf("remote client  %8zu keys: build %7.3f s  lookup %7.3f s  walk %7.3f s\n", keys.size(), rb, rl, rw);
    printf("remote / local time ratio: %.1f (build %.1f, lookup %.1f, walk %.1f); %.1f us per request\n",
           (rb + rl + rw) / (lb + ll + lw), rb / lb, rl / ll, rw / lw,
           1e6 * (rb + rl + rw) / double(keys.size() * 5));
    unlink(local_file.c_str());
    unlink(served_file.c_str());
}
