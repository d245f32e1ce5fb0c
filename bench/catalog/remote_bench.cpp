/*
 * Times build, lookup and walk of the same keys in three ways: the local engine, the remote client
 * behind the same database interface, and a server process driven directly over pipes with many
 * requests under way. Each way has its own file and fills its own set of times, from which the
 * ratios to the local engine are printed. The pipelined run starts only if the plain remote run
 * succeeded. Within a run the phases are tied together, since lookup reads what build wrote and
 * walk goes on with the connection that lookup opened.
 */
#include "remote_bench.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "bench_keys.h"
#include "catalog/db_channel.h"
#include "catalog/dbfs_database.h"
#include "catalog/rmt_database.h"

namespace {

constexpr int DATA_SIZE = 32;
// Requests sent before their replies are read: their bytes fit into a pipe,
// so neither side can block the other.
constexpr size_t WINDOW = 256;
const char SERVER[] = "/usr/lib/vorn/bin/vorn.dbserve";

struct times {
    double build = 0, lookup = 0, walk = 0;
    double total() const { return build + lookup + walk; }
};

// Work stands before ok in the && so that it runs even after an earlier phase failed, while ok,
// once false, stays false. Work must therefore cope with a failed phase before it.
double timed(const std::function<bool()>& work, bool& ok) {
    auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Build, reopen and look up every key, walk: one request at a time through
// the database interface.
bool one_at_a_time(database& db, size_t n, times& t) {
    bool ok = true;
    uint8_t rec[DATA_SIZE] = {};
    t.build = timed([&] {
        if (db.acquire() != 0) return false;
        key_stream keys(n);
        bench_key k;
        for (size_t i = 0; keys.next(k); ++i) {
            // Only the first bytes change from key to key; the rest of rec stays zero from its
            // initialization.
            memcpy(rec, &i, sizeof i);
            if (db.put(k.path, rec, k.leaf) != 0) return false;
        }
        db.release();
        return true;
    }, ok);
    t.lookup = timed([&] {
        if (db.acquire() != 0) return false;
        key_stream keys(n);
        bench_key k;
        while (keys.next(k))
            if (db.get(k.path, rec) != 0) return false;
        return true;
    }, ok);
    t.walk = timed([&] {
        db_cursor c = 0;
        size_t seen = 0;
        if (db.find("", &c) != 0) return false;
        while (db.next(c, 1) == 0) {
            const char* name = nullptr;
            // Key and record are both fetched at every step, the same work the pipelined walk asks
            // for.
            db.cursor_key(&name, c);
            db.cursor_data(rec, c);
            ++seen;
        }
        db.free_cursor(c);
        db.release();
        return seen >= n;
    }, ok);
    return ok;
}

// vorn.dbserve on pipes of this process, spoken to directly.
class server {
public:
    // Starts the program with one pipe as its standard input and another as its output, then goes
    // through the greeting in a fixed order. Any early return leaves ready_ false. The last check
    // makes sure that the server's record size is the one this benchmark sends.
    explicit server(const std::vector<std::string>& args) {
        int to[2], from[2];
        if (pipe(to) != 0 || pipe(from) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            // The child must drop its copy of to[1] in particular: while it held that write end
            // itself, it would never see the end of its own input.
            for (int fd : {to[0], to[1], from[0], from[1]}) close(fd);
            std::vector<char*> argv{const_cast<char*>(SERVER)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SERVER, argv.data());
            // Reached only if execv failed. The child's pipe ends close with it, so the parent
            // gets no greeting.
            _exit(127);
        }
        close(to[0]);
        close(from[1]);
        channel_ = std::make_unique<db_channel>(from[0], to[1]);
        read_fd_ = from[0];
        write_fd_ = to[1];
        if (channel_->get_byte() != DB_GREETING) return;
        channel_->put_code(DB_CSTART);
        if (channel_->get_byte() != 0) return;
        ready_ = channel_->get_long() == DATA_SIZE && !channel_->failed();
    }
    // The order matters: the close request goes out while the pipe is open, the channel is
    // destroyed before its descriptors are closed, and the wait comes last. Waiting with the write
    // end still open could hang on a server that is reading for more input.
    ~server() {
        if (channel_) {
            channel_->put_code(DB_CLOSE);
            channel_->flush();
            channel_.reset();
        }
        if (read_fd_ >= 0) close(read_fd_);
        if (write_fd_ >= 0) close(write_fd_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }
    db_channel& ch() { return *channel_; }

private:
    pid_t pid_ = -1;
    int read_fd_ = -1, write_fd_ = -1;
    bool ready_ = false;
    std::unique_ptr<db_channel> channel_;
};

// Sends one request per key, at most WINDOW of them on their way, and
// takes each reply in turn; false when a reply says so.
bool windowed(size_t n, const std::function<void(const bench_key&, size_t)>& send,
              const std::function<bool(size_t)>& receive) {
    key_stream keys(n);
    bench_key k;
    size_t sent = 0, answered = 0;
    bool more = true;
    while (more || answered < sent) {
        while (more && sent - answered < WINDOW && (more = keys.next(k))) send(k, sent++);
        for (; answered < sent; ++answered)
            if (!receive(answered)) return false;
    }
    return true;
}

// The same work with WINDOW requests on their way at a time.
bool pipelined(const std::string& file, size_t n, times& t) {
    bool ok = true;
    uint8_t rec[DATA_SIZE] = {};
    t.build = timed([&] {
        // The server is destroyed when this lambda returns, so its shutdown counts in the build
        // time and has finished before the lookup opens the file.
        server s({"-create", std::to_string(DATA_SIZE), file});
        if (!s.ready()) return false;
        return windowed(n, [&](const bench_key& k, size_t i) {
            memcpy(rec, &i, sizeof i);
            s.ch().put_code(DB_PUT);
            s.ch().put_string(k.path);
            s.ch().put_bytes(rec, DATA_SIZE);
            s.ch().put_byte(k.leaf ? 1 : 0);
        }, [&](size_t) { return s.ch().end_request() == 0; });
    }, ok);
    // Declared outside the lambdas because the walk goes on with the server that the lookup
    // started.
    std::unique_ptr<server> reopened;
    t.lookup = timed([&] {
        reopened = std::make_unique<server>(std::vector<std::string>{file});
        server& lookups = *reopened;
        if (!lookups.ready()) return false;
        return windowed(n, [&](const bench_key& k, size_t) {
            lookups.ch().put_code(DB_GET);
            lookups.ch().put_string(k.path);
        }, [&](size_t i) {
            // The record comes before the status in the reply, and both must be read to keep the
            // stream in step with the requests.
            lookups.ch().get_bytes(rec, DATA_SIZE);
            size_t got;
            memcpy(&got, rec, sizeof got);
            return lookups.ch().end_request() == 0 && got == i;
        });
    }, ok);
    t.walk = timed([&] {
        if (!reopened || !reopened->ready()) return false;
        db_channel& ch = reopened->ch();
        ch.put_code(DB_FIND);
        ch.put_string("");
        const int32_t cursor = ch.get_long();
        if (ch.end_request() != 0) return false;
        size_t seen = 0;
        std::string name;
        // Sends 256 steps ahead without knowing where the entries end, so the last batch usually
        // runs past it. Its replies are read to the end all the same, or later reads would be out
        // of step. With 600 entries the third batch counts 88 and its other 168 steps only set
        // end.
        for (bool end = false; !end;) {
            for (size_t i = 0; i < WINDOW; ++i) {
                ch.put_code(DB_NEXT);
                ch.put_long(cursor);
                ch.put_byte(1);
                ch.put_code(DB_CURSOR_KEY);
                ch.put_long(cursor);
                ch.put_code(DB_CURSOR_DATA);
                ch.put_long(cursor);
            }
            for (size_t i = 0; i < WINDOW; ++i) {
                // Three replies per step, in the order asked. Only the status of the step itself
                // decides whether an entry is counted.
                const int stepped = ch.end_request();
                ch.get_string(name, rmt_database::MAX_REPLY_STRING);
                ch.end_request();
                ch.get_bytes(rec, DATA_SIZE);
                ch.end_request();
                if (ch.failed()) return false;
                if (stepped == 0 && !end)
                    ++seen;
                else
                    end = true;
            }
        }
        return seen >= n;
    }, ok);
    return ok;
}

}  // namespace

void run_remote_bench(const std::string& dir, size_t n) {
    const std::string local_file = dir + "/bench-local.cat", served_file = dir + "/bench-served.cat",
                      piped_file = dir + "/bench-piped.cat";
    dbfs_database local;
    local.set_identity("localhost", local_file, 1, DATA_SIZE);
    rmt_database served;
    served.set_identity("localhost", served_file, 1, DATA_SIZE);
    times l, r, p;
    // The local run comes first because its times are the divisors of both ratios.
    if (!one_at_a_time(local, n, l)) {
        printf("local engine through the interface failed\n");
        return;
    }
    const bool served_ok = one_at_a_time(served, n, r);
    const bool piped_ok = served_ok && pipelined(piped_file, n, p);
    if (!served_ok || !piped_ok) {
        printf("remote client: vorn.dbserve did not serve (run the benchmark through vornsandbox)\n");
        return;
    }
    auto row = [n](const char* what, const times& t) {
        printf("%-26s %8zu keys: build %7.3f s  lookup %7.3f s  walk %7.3f s  total %7.3f s\n", what, n, t.build,
               t.lookup, t.walk, t.total());
    };
    row("local engine", l);
    row("remote, one at a time", r);
    row("remote, pipelined", p);
    // Here the local time is the divisor, so 5 s remote against 2 s local prints 2.5, and larger
    // means a slower remote.
    printf("remote / local time ratio, one at a time: %.1f (build %.1f, lookup %.1f, walk %.1f)\n",
           r.total() / l.total(), r.build / l.build, r.lookup / l.lookup, r.walk / l.walk);
    printf("remote / local time ratio, pipelined:     %.1f (build %.1f, lookup %.1f, walk %.1f)\n",
           p.total() / l.total(), p.build / l.build, p.lookup / l.lookup, p.walk / l.walk);
    for (const std::string* f : {&local_file, &served_file, &piped_file}) unlink(f->c_str());
}
