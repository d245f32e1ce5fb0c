#include "disk_read_thread.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "worker_thread.h"

namespace vorn {

ssize_t read_full(int fd, unsigned char* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

namespace {

// Pieces [tail, tail + count) are read and the caller's; the one at
// tail + count is the thread's to fill while count < read_thread_pieces.
struct shared {
    std::mutex m;
    std::condition_variable to_worker, to_main;
    std::vector<unsigned char> data[read_thread_pieces];
    std::size_t length[read_thread_pieces] = {};
    int error[read_thread_pieces] = {};   // errno of a read that failed
    std::size_t tail = 0, count = 0;
    int fd = -1;
    unsigned long long left = 0;          // bytes still to read
    bool active = false;                  // between begin and end
    bool done = false;                    // no more pieces come
    bool file_ended = false;              // the last read found the end
    bool reading = false;                 // the thread is inside read()
    pid_t owner = 0;

    shared() {
        for (auto& d : data) d.resize(read_thread_piece);
    }
};

void work(shared* s) {
    std::unique_lock<std::mutex> lock(s->m);
    for (;;) {
        s->to_worker.wait(lock, [s] { return s->active && !s->done && s->count < read_thread_pieces; });
        const std::size_t i = (s->tail + s->count) % read_thread_pieces;
        const std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(read_thread_piece, s->left));
        const int fd = s->fd;
        s->reading = true;
        lock.unlock();
        ssize_t r = read_full(fd, s->data[i].data(), want);
        int err = errno;
        lock.lock();
        s->reading = false;
        if (!s->active) {
            // The caller stopped meanwhile: what was read is nobody's.
            s->to_main.notify_all();
            continue;
        }
        s->length[i] = r > 0 ? static_cast<std::size_t>(r) : 0;
        s->error[i] = r < 0 ? err : 0;
        if (r > 0) s->left -= static_cast<unsigned long long>(r);
        if (r < 0 || static_cast<std::size_t>(r) < want || s->left == 0) s->done = true;
        if (r >= 0 && static_cast<std::size_t>(r) < want) s->file_ended = true;
        ++s->count;
        s->to_main.notify_all();
    }
}

shared* g_shared = nullptr;

// The caller's side, touched by the caller's thread alone.
struct taking {
    bool holding = false;     // the piece at tail is being taken
    std::size_t pos = 0;      // how much of it is taken
    std::vector<unsigned char> joined;   // bytes of a take that spans pieces
};
taking g_take;

shared* reader() { return process_worker(g_shared, work); }

// Gives the piece taken back and waits for the next one; false when no
// more pieces come.
bool next_piece() {
    shared& s = *g_shared;
    std::unique_lock<std::mutex> lock(s.m);
    if (g_take.holding) {
        s.tail = (s.tail + 1) % read_thread_pieces;
        --s.count;
        g_take.holding = false;
        s.to_worker.notify_one();
    }
    s.to_main.wait(lock, [&s] { return s.count > 0 || s.done; });
    if (s.count == 0) return false;
    g_take.holding = true;
    g_take.pos = 0;
    return true;
}

}  // namespace

bool read_thread_begin(int fd, unsigned long long expected) {
    shared* s = reader();
    if (!s) return false;
    std::unique_lock<std::mutex> lock(s->m);
    s->fd = fd;
    s->left = expected;
    s->tail = s->count = 0;
    s->done = expected == 0;
    s->file_ended = false;
    s->active = true;
    g_take.holding = false;
    s->to_worker.notify_one();
    return true;
}

ssize_t read_thread_take(std::size_t n, const unsigned char** data) {
    shared& s = *g_shared;
    std::size_t got = 0;
    for (;;) {
        if (g_take.holding) {
            const std::size_t i = s.tail;
            if (s.error[i] != 0) {
                errno = s.error[i];
                return -1;
            }
            const std::size_t avail = s.length[i] - g_take.pos;
            const unsigned char* at = s.data[i].data() + g_take.pos;
            if (got == 0 && avail >= n) {
                // The common case: the bytes lie in one piece.
                g_take.pos += n;
                *data = at;
                return static_cast<ssize_t>(n);
            }
            const std::size_t k = std::min(avail, n - got);
            if (g_take.joined.size() < n) g_take.joined.resize(n);
            std::memcpy(g_take.joined.data() + got, at, k);
            g_take.pos += k;
            got += k;
            if (got == n) break;
        }
        if (!next_piece()) {
            bool ended;
            {
                std::lock_guard<std::mutex> lock(s.m);
                ended = s.file_ended;
            }
            if (!ended && got < n) {
                // More than expected is asked for: the rest comes straight
                // from the file, which the thread no longer reads.
                if (g_take.joined.size() < n) g_take.joined.resize(n);
                ssize_t r = read_full(s.fd, g_take.joined.data() + got, n - got);
                if (r < 0) return -1;
                got += static_cast<std::size_t>(r);
            }
            break;
        }
    }
    *data = g_take.joined.data();
    return static_cast<ssize_t>(got);
}

void read_thread_end() {
    shared& s = *g_shared;
    std::unique_lock<std::mutex> lock(s.m);
    s.active = false;
    s.to_main.wait(lock, [&s] { return !s.reading; });
    s.tail = s.count = 0;
    s.fd = -1;
    g_take.holding = false;
}

}  // namespace vorn
