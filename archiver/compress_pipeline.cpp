#include "compress_pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "worker_thread.h"

namespace vorn {

namespace {

// Pieces of the file read ahead, and pieces of compressed bytes not yet
// taken by the sink.
constexpr std::size_t ring_slots = 4;
constexpr std::size_t out_bytes = 1 << 16;

// Slots [tail, tail + count) hold data for the other side; the slot at
// tail + count is the filling side's while count < ring_slots.
struct ring {
    std::vector<std::uint8_t> data[ring_slots];
    std::size_t length[ring_slots] = {};
    std::size_t tail = 0, count = 0;
    std::size_t next() const { return (tail + count) % ring_slots; }
};

struct shared;

// The coder's sink inside the thread: fills output slots and hands each
// full one over, waiting while every slot is still to be taken.
class slot_output : public lzw::output {
public:
    explicit slot_output(shared& s) : s_(s) {}
    bool write(const std::uint8_t* data, std::size_t n) override;
    void flush();

private:
    void publish(std::unique_lock<std::mutex>& lock);
    shared& s_;
    std::size_t slot_ = 0;     // the slot being filled: out.next() but while one is handed over
    std::size_t filled_ = 0;
};

// Everything the two threads share. Made once per process and never
// freed: the run may end (exit) while the thread still works on it.
struct shared {
    std::mutex m;
    std::condition_variable to_worker, to_main;
    ring in, out;
    lzw::compressor* coder = nullptr;
    bool begin_asked = false, finish_asked = false, finished = false;
    slot_output sink{*this};
    pid_t owner = 0;

    shared() {
        for (std::size_t i = 0; i < ring_slots; ++i) {
            in.data[i].resize(pipeline_piece_bytes);
            out.data[i].resize(out_bytes);
        }
    }
};

// Hands the filled slot over and takes the next one once it is free.
void slot_output::publish(std::unique_lock<std::mutex>& lock) {
    s_.out.length[slot_] = filled_;
    ++s_.out.count;
    filled_ = 0;
    s_.to_main.notify_one();
    s_.to_worker.wait(lock, [this] { return s_.out.count < ring_slots; });
    slot_ = s_.out.next();
}

bool slot_output::write(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        std::uint8_t* slot = s_.out.data[slot_].data();
        std::size_t take = std::min(n, out_bytes - filled_);
        std::memcpy(slot + filled_, data, take);
        filled_ += take;
        data += take;
        n -= take;
        if (filled_ == out_bytes) {
            std::unique_lock<std::mutex> lock(s_.m);
            publish(lock);
        }
    }
    return true;
}

void slot_output::flush() {
    if (filled_ == 0) return;
    std::unique_lock<std::mutex> lock(s_.m);
    publish(lock);
}

void work(shared* s) {
    std::unique_lock<std::mutex> lock(s->m);
    for (;;) {
        s->to_worker.wait(lock, [s] { return s->begin_asked || s->in.count > 0 || s->finish_asked; });
        if (s->begin_asked) {
            s->begin_asked = false;
            lock.unlock();
            s->coder->begin(s->sink);
            lock.lock();
        } else if (s->in.count > 0) {
            std::size_t i = s->in.tail;
            lock.unlock();
            s->coder->feed(s->in.data[i].data(), s->in.length[i]);
            lock.lock();
            s->in.tail = (s->in.tail + 1) % ring_slots;
            --s->in.count;
            s->to_main.notify_one();
        } else {
            s->finish_asked = false;
            lock.unlock();
            s->coder->finish();
            s->sink.flush();
            lock.lock();
            s->finished = true;
            s->to_main.notify_one();
        }
    }
}

shared* g_shared = nullptr;
lzw::output* g_out = nullptr;

shared* pipeline() { return process_worker(g_shared, work); }

// Hands every compressed slot ready to the sink, the lock released while
// the sink works.
void drain(std::unique_lock<std::mutex>& lock) {
    shared& s = *g_shared;
    while (s.out.count > 0) {
        std::size_t i = s.out.tail;
        lock.unlock();
        g_out->write(s.out.data[i].data(), s.out.length[i]);
        lock.lock();
        s.out.tail = (s.out.tail + 1) % ring_slots;
        --s.out.count;
        s.to_worker.notify_one();
    }
}

}  // namespace

bool pipeline_begin(lzw::compressor& coder, lzw::output& out) {
    shared* s = pipeline();
    if (!s) return false;
    std::unique_lock<std::mutex> lock(s->m);
    s->coder = &coder;
    g_out = &out;
    s->finished = false;
    s->begin_asked = true;
    s->to_worker.notify_one();
    return true;
}

std::uint8_t* pipeline_piece() {
    shared& s = *g_shared;
    std::unique_lock<std::mutex> lock(s.m);
    for (;;) {
        drain(lock);
        if (s.in.count < ring_slots) return s.in.data[s.in.next()].data();
        s.to_main.wait(lock, [&s] { return s.in.count < ring_slots || s.out.count > 0; });
    }
}

void pipeline_feed(std::size_t n) {
    shared& s = *g_shared;
    std::unique_lock<std::mutex> lock(s.m);
    s.in.length[s.in.next()] = n;
    ++s.in.count;
    s.to_worker.notify_one();
}

void pipeline_finish() {
    shared& s = *g_shared;
    std::unique_lock<std::mutex> lock(s.m);
    s.finish_asked = true;
    s.to_worker.notify_one();
    for (;;) {
        drain(lock);
        if (s.finished && s.out.count == 0) break;
        s.to_main.wait(lock, [&s] { return s.finished || s.out.count > 0; });
    }
    s.coder = nullptr;
    g_out = nullptr;
}

}  // namespace vorn
