// The catalog file engine against SQLite on the same work, at each size:
// build a catalog of keys shaped like a file system, reopen it and look up
// every key, walk everything. Each phase runs in a process of its own, so
// that its time and its peak resident memory are its own; the keys are
// made as they are needed. Then the remote client against the local engine.
//
//   catalog_bench [DIR [SIZES [REMOTE_KEYS]]]
//     DIR          where the files go (default /tmp)
//     SIZES        key counts, comma-separated (default 1000000,10000000)
//     REMOTE_KEYS  keys of the remote comparison (default 100000; 0: none)
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_keys.h"
#include "catalog/dbfs.h"
#include "remote_bench.h"

namespace {

// Bytes of data stored with each key, the same for both engines so that they carry equal loads.
constexpr int DATA_SIZE = 32;

// Leaves by _exit, so a forked child that fails runs none of the exit handlers it inherited from
// the parent. The nonzero status is what in_child sees as a failed phase.
[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "catalog_bench: %s\n", what);
    _exit(1);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct figure {
    double seconds = 0;
    double peak_mb = 0;
};

// Runs work in a child process: the time work reports and the child's peak
// resident memory.
figure in_child(const std::function<double()>& work) {
    int p[2];
    if (pipe(p) != 0) fail("pipe");
    // Shows the rows printed so far before a long phase starts, and gives the child an empty
    // stdout buffer.
    fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        close(p[0]);
        double t = work();
        if (write(p[1], &t, sizeof t) != ssize_t(sizeof t)) _exit(1);
        _exit(0);
    }
    // Without this close the parent would itself hold a write end, and the read below would wait
    // forever if the child died before writing. As it is, read then returns 0 and the check of got
    // catches it.
    close(p[1]);
    figure f;
    ssize_t got = read(p[0], &f.seconds, sizeof f.seconds);
    close(p[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, whereas getrusage would mix the phases, giving
    // the largest of all children so far.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        got != ssize_t(sizeof f.seconds)) {
        fprintf(stderr, "catalog_bench: a phase failed\n");
        exit(1);
    }
    // Linux gives ru_maxrss in kilobytes: 204800 becomes 200 MB.
    f.peak_mb = double(usage.ru_maxrss) / 1024.0;
    return f;
}

// Stores the key's position in the stream in the first bytes and zeros in the rest. A lookup that
// regenerates the same stream can therefore check each record against its own loop counter.
void record_for(size_t i, uint8_t* rec) {
    memset(rec, 0, DATA_SIZE);
    memcpy(rec, &i, sizeof i);
}

struct phases {
    figure build, lookup, walk;
};

// The phases depend on each other through the file: build must finish and close it before lookup
// and walk open it in their own processes. Opening and key making count in the times, so they
// include more than the bare puts and gets.
phases run_engine(const std::string& file, size_t n) {
    phases p;
    p.build = in_child([&] {
        auto start = std::chrono::steady_clock::now();
        dbfs_handle h;
        if (dbfs_create(file, 5, 6, DATA_SIZE, h)) fail("create");
        key_stream keys(n);
        bench_key k;
        uint8_t rec[DATA_SIZE];
        for (size_t i = 0; keys.next(k); ++i) {
            record_for(i, rec);
            if (dbfs_put(h, k.path, rec, k.leaf)) fail("put");
        }
        // Closing is inside the timed part and its result is checked, so work left until close
        // counts towards the build.
        if (dbfs_close(h)) fail("close");
        return seconds_since(start);
    });
    p.lookup = in_child([&] {
        auto start = std::chrono::steady_clock::now();
        dbfs_handle h;
        if (dbfs_open(file, h)) fail("open");
        // The same n gives the same keys in the same order, so the i-th key must return the record
        // that holds i.
        key_stream keys(n);
        bench_key k;
        uint8_t rec[DATA_SIZE];
        for (size_t i = 0; keys.next(k); ++i) {
            if (dbfs_get(h, k.path, rec)) fail("get");
            size_t got;
            memcpy(&got, rec, sizeof got);
            if (got != i) fail("wrong record");
        }
        dbfs_close(h);
        return seconds_since(start);
    });
    p.walk = in_child([&] {
        auto start = std::chrono::steady_clock::now();
        dbfs_handle h;
        if (dbfs_open(file, h)) fail("open");
        dbfs_cursor c;
        if (dbfs_walk_start(h, "", c)) fail("walk");
        size_t seen = 0;
        uint8_t rec[DATA_SIZE];
        while (dbfs_walk_next(h, c, false) == 0) {
            dbfs_walk_data(h, c, rec);
            ++seen;
        }
        dbfs_close(h);
        // Extra entries pass here and only missing ones fail; the SQLite walk demands exactly n
        // rows.
        if (seen < n) fail("walk missed entries");
        return seconds_since(start);
    });
    return p;
}

// Runs a statement that returns no rows needed here. On an error it ends the process with SQLite's
// message, or with the statement itself if there is none.
void sql(sqlite3* db, const char* line) {
    char* err = nullptr;
    if (sqlite3_exec(db, line, nullptr, nullptr, &err) != SQLITE_OK) fail(err ? err : line);
}

// One table with a unique index on the key, one transaction per phase.
phases run_sqlite(const std::string& file, size_t n) {
    phases p;
    // A table left in the file by an interrupted run would make CREATE TABLE fail.
    unlink(file.c_str());
    p.build = in_child([&] {
        auto start = std::chrono::steady_clock::now();
        sqlite3* db;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fail("sqlite open");
        // A negative cache_size counts KiB instead of pages. The setting belongs to the
        // connection, so every phase sets it again.
        sql(db, "PRAGMA cache_size = -16384");  // 16 MiB
        sql(db, "CREATE TABLE entry (key TEXT NOT NULL, leaf INTEGER, data BLOB)");
        // Made before the inserts, so its upkeep is part of each insert, and a duplicate key would
        // fail at sqlite3_step.
        sql(db, "CREATE UNIQUE INDEX entry_key ON entry (key)");
        // Outside a transaction each insert would commit by itself, and the time would be mostly
        // that of the commits.
        sql(db, "BEGIN");
        sqlite3_stmt* put;
        sqlite3_prepare_v2(db, "INSERT INTO entry (key, leaf, data) VALUES (?, ?, ?)", -1, &put, nullptr);
        key_stream keys(n);
        bench_key k;
        uint8_t rec[DATA_SIZE];
        for (size_t i = 0; keys.next(k); ++i) {
            record_for(i, rec);
            // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so k.path and rec
            // must stay unchanged until the step is done. The next loop pass changes them only
            // after the reset.
            sqlite3_bind_text(put, 1, k.path.data(), int(k.path.size()), SQLITE_STATIC);
            sqlite3_bind_int(put, 2, k.leaf);
            sqlite3_bind_blob(put, 3, rec, DATA_SIZE, SQLITE_STATIC);
            if (sqlite3_step(put) != SQLITE_DONE) fail("sqlite insert");
            sqlite3_reset(put);
        }
        // Statements must be finalized before sqlite3_close, which refuses to close a connection
        // that still has some.
        sqlite3_finalize(put);
        sql(db, "COMMIT");
        sqlite3_close(db);
        return seconds_since(start);
    });
    p.lookup = in_child([&] {
        auto start = std::chrono::steady_clock::now();
        sqlite3* db;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fail("sqlite open");
        sql(db, "PRAGMA cache_size = -16384");
        // Holds one read transaction over all lookups, so that the file lock is not taken and
        // given up for each key.
        sql(db, "BEGIN");
        sqlite3_stmt* get;
        sqlite3_prepare_v2(db, "SELECT data FROM entry WHERE key = ?", -1, &get, nullptr);
        key_stream keys(n);
        bench_key k;
        for (size_t i = 0; keys.next(k); ++i) {
            sqlite3_bind_text(get, 1, k.path.data(), int(k.path.size()), SQLITE_STATIC);
            if (sqlite3_step(get) != SQLITE_ROW) fail("sqlite get");
            size_t got;
            // The blob pointer is valid only until the statement is stepped or reset, so the
            // number is copied out first.
            memcpy(&got, sqlite3_column_blob(get, 0), sizeof got);
            if (got != i) fail("sqlite wrong record");
            sqlite3_reset(get);
        }
        sqlite3_finalize(get);
        sql(db, "COMMIT");
        sqlite3_close(db);
        return seconds_since(start);
    });
    p.walk = in_child([&] {
        auto start = std::chrono::steady_clock::now();
        sqlite3* db;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fail("sqlite open");
        sql(db, "PRAGMA cache_size = -16384");
        sqlite3_stmt* walk;
        sqlite3_prepare_v2(db, "SELECT key, data FROM entry ORDER BY key", -1, &walk, nullptr);
        size_t seen = 0;
        uint8_t rec[DATA_SIZE];
        while (sqlite3_step(walk) == SQLITE_ROW) {
            // Copies the record out of each row, as the engine's walk fetches it into rec, so that
            // both walks deliver the data.
            memcpy(rec, sqlite3_column_blob(walk, 1), DATA_SIZE);
            ++seen;
        }
        sqlite3_finalize(walk);
        sqlite3_close(db);
        if (seen != n) fail("sqlite walk");
        return seconds_since(start);
    });
    return p;
}

// The last column is SQLite's time divided by the catalog's: 3 s against 1.5 s prints 2.00, and
// above 1 the catalog was faster.
void print_row(size_t n, const char* phase, const figure& cat, const figure& lite) {
    printf("%9zu  %-7s  %8.3f s %7.1f MB   %8.3f s %7.1f MB   %5.2f\n", n, phase, cat.seconds, cat.peak_mb,
           lite.seconds, lite.peak_mb, lite.seconds / cat.seconds);
}

// Reads "1000,2000" as 1000 and 2000. A trailing comma is accepted and an empty text gives no
// sizes, but "12x" fails on the second pass, where strtoull finds no digits at the x.
std::vector<size_t> sizes_of(const char* text) {
    std::vector<size_t> sizes;
    for (const char* at = text; *at;) {
        char* end = nullptr;
        unsigned long long v = strtoull(at, &end, 10);
        if (end == at) fail("sizes: numbers separated by commas");
        sizes.push_back(size_t(v));
        at = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::vector<size_t> sizes = sizes_of(argc > 2 ? argv[2] : "1000000,10000000");
    const size_t remote_keys = argc > 3 ? size_t(atol(argv[3])) : 100000;
    const std::string cat = dir + "/bench.cat", lite = dir + "/bench.sqlite";

    printf("DBFS_CACHE_SIZE %s\n", getenv("DBFS_CACHE_SIZE") ? getenv("DBFS_CACHE_SIZE") : "(default)");
    printf("%9s  %-7s  %21s   %21s   %s\n", "keys", "phase", "catalog: time, peak", "sqlite: time, peak",
           "sqlite/catalog");
    for (size_t n : sizes) {
        // Times the key stream by itself, so that a reader can subtract it from the build and
        // lookup figures of both engines. A size of 0 yields no bytes and ends the benchmark here.
        const figure keys_alone = in_child([n] {
            auto start = std::chrono::steady_clock::now();
            key_stream keys(n);
            bench_key k;
            size_t bytes = 0;
            while (keys.next(k)) bytes += k.path.size();
            if (bytes == 0) fail("no keys");
            return seconds_since(start);
        });
        const phases e = run_engine(cat, n);
        const phases s = run_sqlite(lite, n);
        print_row(n, "build", e.build, s.build);
        print_row(n, "lookup", e.lookup, s.lookup);
        print_row(n, "walk", e.walk, s.walk);
        printf("%9zu  %-7s  %8.3f s %7.1f MB   (making the keys alone, in every phase but the walks)\n", n, "keys",
               keys_alone.seconds, keys_alone.peak_mb);
        // Both files go before the next size, so the disk holds at most one pair at a time.
        unlink(cat.c_str());
        unlink(lite.c_str());
    }
    if (remote_keys) run_remote_bench(dir, remote_keys);
    return 0;
}
