/*
 * Keeps a first-in, first-out queue of records in one shared state, q, whose slots are memory
 * buffers or places in a spill file. A put takes a slot and appends it; a get removes the front
 * slot and hands it back for the next put. A spill slot remembers only its offset, so reuse relies
 * on all records having one length. queue_open must run before anything can spill, and failures in
 * put and get leave through queue_fatal.
 */
#include "pipe_queue.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <list>
#include <string>

#include "io_retry.h"
#include "messages.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr char fatal_title[] = "\nvorn: PIPE QUE ERROR - FATAL\n";
constexpr char tmpdir_hint[] = "\nSet the environment variable \"TMPDIR\" to your largest filesystem\n";
constexpr char currently_using[] = "Currently using \"%s\" (TMPDIR=\"%s\")\n";
constexpr char cannot_open[] = "Cannot open large pipe";
constexpr char no_node[] = "Cant get free que pointer-FATAL\n";
constexpr char write_failure[] = "Failure writing pipe";
constexpr char read_failure[] = "Failure reading pipe";

struct node {
    long long offset = -1;      // in the spill file; -1 for a memory slot
    record_buffer buffer;       // memory slots
};

struct queue_state {
    bool opened = false;
    std::string name;           // the spill file's name as made
    int fd = -1;
    // End of the space handed out to spill slots; only queue_open moves it back.
    long long spill_end = 0;
    std::list<node> queued;     // oldest first
    std::list<node> free;       // memory slots first, then by offset
    std::size_t limit = 10485760;
    // Counts memory slots created since queue_open, free ones included, so release does not lower
    // it.
    std::size_t in_use = 0;
    bool memory_allowed = true;
};

queue_state q;

std::string spill_directory() {
    const char* tmp = std::getenv("TMPDIR");
    struct stat st {};
    if (tmp && *tmp && stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
    return "/tmp";
}

// A slot for a record of n bytes: the lowest free one, else a new one.
node take_node(std::size_t n) {
    if (!q.free.empty()) {
        node slot = std::move(q.free.front());
        q.free.pop_front();
        if (slot.offset < 0) slot.buffer.resize(n);
        return slot;
    }
    node slot;
    if (q.memory_allowed) {
        try {
            slot.buffer.assign(n, 0);
            q.in_use += n;
            // The slot that reaches the limit is still a memory slot: with 10240-byte records the
            // 1024th brings in_use to 10485760, and the next new slot is spill offset 0.
            if (q.in_use >= q.limit) q.memory_allowed = false;
            return slot;
        } catch (const std::bad_alloc&) {
            q.memory_allowed = false;
        }
    }
    slot.offset = q.spill_end;
    q.spill_end += static_cast<long long>(n);
    return slot;
}

void release(node slot) {
    if (slot.offset < 0) {
        q.free.push_front(std::move(slot));
        return;
    }
    // Memory slots have offset -1 and stay in front; releasing 20480 into 10240, 30720 lands
    // between them, so the lowest gap is refilled first.
    auto at = q.free.begin();
    while (at != q.free.end() && at->offset < slot.offset) ++at;
    q.free.insert(at, std::move(slot));
}

bool spill_write(long long offset, const unsigned char* p, std::size_t n) {
    // A short write counts as a failure too.
    return pwrite(q.fd, p, n, offset) == static_cast<ssize_t>(n);
}

}  // namespace

void queue_fatal(const char* reason) {
    message("%s", fatal_title);
    error_message("%s\n", reason);
    message("%s", tmpdir_hint);
    std::string dir = q.name.empty() ? spill_directory() : q.name.substr(0, q.name.rfind('/'));
    const char* tmp = std::getenv("TMPDIR");
    message(currently_using, dir.c_str(), tmp ? tmp : "Not set");
    queue_close();
    archiver_exit(9);
}

void queue_open() {
    q.queued.clear();
    q.free.clear();
    q.in_use = 0;
    q.memory_allowed = true;
    q.spill_end = 0;
    queue_close();
    std::string name = spill_directory() + "/VornPXXXXXX";
    // Stored before the file exists so that queue_fatal can report the directory if mkostemp
    // fails: "/tmp/VornPXXXXXX" gives "/tmp".
    q.name = name;
    q.fd = mkostemp(&name[0], O_CLOEXEC);
    if (q.fd < 0) queue_fatal(cannot_open);
    q.name = name;
    // The open descriptor keeps the data reachable; its space is freed at close, even if the run
    // dies.
    unlink(name.c_str());
    q.opened = true;
}

bool queue_is_open() { return q.opened; }

void queue_put(record_buffer& record) {
    node slot = take_node(record.size());
    if (slot.offset < 0) {
        slot.buffer.swap(record);
    } else if (!spill_write(slot.offset, record.data(), record.size())) {
        queue_fatal(write_failure);
    }
    q.queued.push_back(std::move(slot));
    if (q.queued.empty()) queue_fatal(no_node);
}

int queue_get(record_buffer& record) {
    if (q.queued.empty()) return 1;
    node slot = std::move(q.queued.front());
    q.queued.pop_front();
    if (slot.offset < 0) {
        slot.buffer.swap(record);
    } else if (pread(q.fd, record.data(), record.size(), slot.offset) != static_cast<ssize_t>(record.size())) {
        queue_fatal(read_failure);
    }
    // Released only after the read, since the next put may overwrite this place.
    release(std::move(slot));
    return 0;
}

std::size_t queue_count() { return q.queued.size(); }

int queue_patch(std::size_t n, std::size_t offset, const unsigned char* bytes, std::size_t length) {
    if (n >= q.queued.size()) return -1;
    auto at = q.queued.begin();
    std::advance(at, static_cast<long>(n));
    if (at->offset < 0) {
        if (offset + length > at->buffer.size()) return -1;
        std::copy(bytes, bytes + length, at->buffer.begin() + static_cast<long>(offset));
        return static_cast<int>(length);
    }
    if (!spill_write(at->offset + static_cast<long long>(offset), bytes, length)) return -1;
    return static_cast<int>(length);
}

int queue_peek(std::size_t n, std::size_t offset, unsigned char* bytes, std::size_t length) {
    if (n >= q.queued.size()) return -1;
    auto at = q.queued.begin();
    std::advance(at, static_cast<long>(n));
    if (at->offset < 0) {
        if (offset + length > at->buffer.size()) return -1;
        std::copy(at->buffer.begin() + static_cast<long>(offset),
                  at->buffer.begin() + static_cast<long>(offset + length), bytes);
        return static_cast<int>(length);
    }
    // Fewer bytes than asked, as at the end of the file, give -1.
    ssize_t r = pread(q.fd, bytes, length, at->offset + static_cast<long long>(offset));
    return r == static_cast<ssize_t>(length) ? static_cast<int>(length) : -1;
}

void queue_close() {
    if (q.fd >= 0) close(q.fd);
    // Makes a second call harmless, as when queue_fatal follows a failed open.
    q.fd = -1;
}

// Checked only when a memory slot is created: a limit of 0 still lets the first record stay in
// memory.
void set_queue_memory_limit(std::size_t bytes) { q.limit = bytes; }

}  // namespace vorn
