// One run: build a catalog of 1,000,000 keys shaped like a file system,
// close, reopen, look up every key, walk everything; the same work in
// SQLite (one table, one index, one transaction); the same at 100,000 keys
// for the growth ratio; and the remote client against the local engine.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench_keys.h"
#include "catalog/dbfs.h"
#include "remote_bench.h"

namespace {

constexpr int DATA_SIZE = 32;

double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void fail(const char* what) {
    fprintf(stderr, "catalog_bench: %s\n", what);
    exit(1);
}

struct phases {
    double build = 0, lookup = 0, walk = 0;
    double total() const { return build + lookup + walk; }
};

void record_for(size_t i, uint8_t* rec) {
    memset(rec, 0, DATA_SIZE);
    memcpy(rec, &i, sizeof i);
}

phases run_engine(const std::string& file, const std::vector<bench_key>& keys) {
    phases t;
    uint8_t rec[DATA_SIZE];
    t.build = seconds([&] {
        dbfs_handle h;
        if (dbfs_create(file, 5, 6, DATA_SIZE, h)) fail("create");
        for (size_t i = 0; i < keys.size(); ++i) {
            record_for(i, rec);
            if (dbfs_put(h, keys[i].path, rec, keys[i].leaf)) fail("put");
        }
        if (dbfs_close(h)) fail("close");
    });
    dbfs_handle h;
    t.lookup = seconds([&] {
        if (dbfs_open(file, h)) fail("open");
        for (size_t i = 0; i < keys.size(); ++i) {
            if (dbfs_get(h, keys[i].path, rec)) fail("get");
            size_t got;
            memcpy(&got, rec, sizeof got);
            if (got != i) fail("wrong record");
        }
    });
    size_t seen = 0;
    t.walk = seconds([&] {
        dbfs_cursor c;
        if (dbfs_walk_start(h, "", c)) fail("walk");
        while (dbfs_walk_next(h, c, false) == 0) {
            dbfs_walk_data(h, c, rec);
            ++seen;
        }
    });
    dbfs_close(h);
    if (seen < keys.size()) fail("walk missed entries");
    return t;
}

void sql(sqlite3* db, const char* line) {
    char* err = nullptr;
    if (sqlite3_exec(db, line, nullptr, nullptr, &err) != SQLITE_OK) fail(err ? err : line);
}

phases run_sqlite(const std::string& file, const std::vector<bench_key>& keys) {
    phases t;
    unlink(file.c_str());
    uint8_t rec[DATA_SIZE];
    t.build = seconds([&] {
        sqlite3* db;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fail("sqlite open");
        sql(db, "PRAGMA cache_size = -16384");  // 16 MiB, as the engine's block cache
        sql(db, "CREATE TABLE entry (key TEXT NOT NULL, leaf INTEGER, data BLOB)");
        sql(db, "CREATE UNIQUE INDEX entry_key ON entry (key)");
        sql(db, "BEGIN");
        sqlite3_stmt* put;
        sqlite3_prepare_v2(db, "INSERT INTO entry (key, leaf, data) VALUES (?, ?, ?)", -1, &put, nullptr);
        for (size_t i = 0; i < keys.size(); ++i) {
            record_for(i, rec);
            sqlite3_bind_text(put, 1, keys[i].path.data(), int(keys[i].path.size()), SQLITE_STATIC);
            sqlite3_bind_int(put, 2, keys[i].leaf);
            sqlite3_bind_blob(put, 3, rec, DATA_SIZE, SQLITE_STATIC);
            if (sqlite3_step(put) != SQLITE_DONE) fail("sqlite insert");
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        sql(db, "COMMIT");
        sqlite3_close(db);
    });
    sqlite3* db;
    t.lookup = seconds([&] {
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fail("sqlite open");
        sql(db, "PRAGMA cache_size = -16384");
        sql(db, "BEGIN");  // one read transaction for lookups and walk
        sqlite3_stmt* get;
        sqlite3_prepare_v2(db, "SELECT data FROM entry WHERE key = ?", -1, &get, nullptr);
        for (size_t i = 0; i < keys.size(); ++i) {
            sqlite3_bind_text(get, 1, keys[i].path.data(), int(keys[i].path.size()), SQLITE_STATIC);
            if (sqlite3_step(get) != SQLITE_ROW) fail("sqlite get");
            size_t got;
            memcpy(&got, sqlite3_column_blob(get, 0), sizeof got);
            if (got != i) fail("sqlite wrong record");
            sqlite3_reset(get);
        }
        sqlite3_finalize(get);
    });
    size_t seen = 0;
    t.walk = seconds([&] {
        sqlite3_stmt* walk;
        sqlite3_prepare_v2(db, "SELECT key, data FROM entry ORDER BY key", -1, &walk, nullptr);
        while (sqlite3_step(walk) == SQLITE_ROW) {
            memcpy(rec, sqlite3_column_blob(walk, 1), DATA_SIZE);
            ++seen;
        }
        sqlite3_finalize(walk);
        sql(db, "COMMIT");
    });
    sqlite3_close(db);
    if (seen != keys.size()) fail("sqlite walk");
    return t;
}

void print(const char* what, size_t n, const phases& p) {
    printf("%-14s %8zu keys: build %7.3f s  lookup %7.3f s  walk %7.3f s  total %7.3f s\n", what, n, p.build,
           p.lookup, p.walk, p.total());
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    size_t big = argc > 2 ? size_t(atol(argv[2])) : 1000000;
    std::vector<bench_key> keys = make_bench_keys(big);
    std::vector<bench_key> small_keys = make_bench_keys(big / 10);

    phases engine = run_engine(dir + "/bench.cat", keys);
    print("catalog", keys.size(), engine);
    phases lite = run_sqlite(dir + "/bench.sqlite", keys);
    print("sqlite", keys.size(), lite);
    printf("sqlite / catalog time ratio: %.2f (build %.2f, lookup %.2f, walk %.2f)\n", lite.total() / engine.total(),
           lite.build / engine.build, lite.lookup / engine.lookup, lite.walk / engine.walk);

    phases engine_small = run_engine(dir + "/bench-small.cat", small_keys);
    print("catalog", small_keys.size(), engine_small);
    phases lite_small = run_sqlite(dir + "/bench-small.sqlite", small_keys);
    print("sqlite", small_keys.size(), lite_small);
    printf("growth from %zu to %zu keys: catalog %.2f, sqlite %.2f (n log n: %.2f)\n", small_keys.size(),
           keys.size(), engine.total() / engine_small.total(), lite.total() / lite_small.total(),
           10.0 * std::log(double(keys.size())) / std::log(double(small_keys.size())));

    run_remote_bench(dir, small_keys);
    for (const char* f : {"/bench.cat", "/bench.sqlite", "/bench-small.cat", "/bench-small.sqlite"})
        unlink((dir + f).c_str());
    return 0;
}
