// The spooler process: pipe -> ring -> recording program (or the hard-disk
// buffer file, replayed to the recording program after the end of input).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/base.h"
#include "hd_buffer.h"
#include "messages.h"
#include "operations.h"
#include "recorder.h"
#include "resource/resource.h"
#include "spool_output.h"
#include "spool_ring.h"

namespace {

long now_seconds() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec);
}

// Tells the starting -e process once, and only while it is still our
// parent: a later signal could reach an unrelated process with its id.
class starter {
public:
    explicit starter(pid_t parent) : parent_(parent) {}
    void tell(int sig) {
        if (told_) return;
        told_ = true;
        if (parent_ > 1 && getppid() == parent_) kill(parent_, sig);
    }

private:
    pid_t parent_;
    bool told_ = false;
};

// Fill statistics of the ring, counted while the recorder streams and the
// input has not ended.
struct fill_stats {
    bool counting = false;
    int64_t sum = 0, count = 0;
    int32_t minimum = SPOOL_FILL_UNMEASURED;
    void add(int64_t percent) {
        sum += percent;
        ++count;
        if (percent < minimum) minimum = int32_t(percent);
    }
};

// What the loop reads and feeds.
struct run {
    run(spool_files& files, resource& res) : files(files), res(res) {}
    spool_files& files;
    resource& res;
    spool_ring ring;
    int in = -1;
    int out = -1;  // recorder's input or the buffer file; -1 before either
    int hd_file = -1;
    recorder rec;
    bool eof = false;
    bool limited = false;
    int64_t remaining = 0;
    int64_t received = 0, written = 0;
    long start_time = 0;
    fill_stats fill;
};

// Ends the loop on a recorder that ended while it was still to take data.
void recorder_ended_while_writing(run& r) {
    const recorder_end& e = r.rec.end();
    spool_trace("cdrecord exited, pid == %d (%d %d)\n", int(r.rec.pid()), e.signalled ? 0 : 1,
                e.status);
    if (e.signalled)
        r.files.record_failure(SPOOL_RECORDER_DIED, msg::RECORDER_KILLED_WRITING);
    else if (e.status != 0)
        r.files.record_failure(e.status, format_message(msg::RECORDER_ERROR_WRITING, e.status));
    else if (!r.eof || !r.ring.empty() || r.rec.unread() > 0)
        r.files.record_failure(SPOOL_RECORDER_DIED, msg::RECORDER_EARLY_WRITING);
}

bool open_output(run& r) {
    spool_trace("starting cdwriter -- hout==%d eof==%d, %d,%d\n", r.out, r.eof ? 1 : 0,
                int(r.ring.filled()), int(r.ring.size()));
    if (r.res.get_use_hdbuf()) {
        r.out = r.hd_file = open_hd_buffer(r.res);
    } else if (r.rec.start(recorder_command(r.res.get_wcmd(r.files.state.media_type)))) {
        r.out = r.rec.input();
        r.start_time = now_seconds();
    }
    if (r.out < 0) {
        r.files.record_failure(SPOOL_RECORDER_UNSTARTED, msg::RECORDER_UNSTARTED);
        return false;
    }
    if (!r.eof) {
        r.fill.counting = true;
        spool_trace(" ===================== starting buffer counting =====\n");
    }
    return true;
}

// One write of the contiguous filled part; false ends the loop.
bool write_out(run& r) {
    size_t len;
    const char* from = r.ring.filled_span(len);
    ssize_t n = write(r.out, from, len);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return true;
        fprintf(stderr, "%s", msg::WRITE_ERROR);
        r.files.record_failure(SPOOL_IO_ERROR, msg::WRITING_FAILED);
        return false;
    }
    r.ring.consumed(size_t(n));
    r.written += n;
    return true;
}

// One read into the contiguous free part, within the budget; false ends
// the loop.
bool read_in(run& r) {
    size_t len;
    char* to = r.ring.free_span(len);
    if (r.limited && int64_t(len) > r.remaining) len = size_t(r.remaining);
    ssize_t n = read(r.in, to, len);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return true;
        const int error = errno;
        fprintf(stderr, "%s", msg::READ_ERROR);
        r.files.record_failure(SPOOL_IO_ERROR, format_message(msg::READING_FAILED, error));
        return false;
    }
    if (n == 0) {
        r.eof = true;
        return true;
    }
    r.ring.produced(size_t(n));
    r.received += n;
    if (r.limited) r.remaining -= n;
    return true;
}

void stream(run& r) {
    for (;;) {
        if (r.ring.empty() && r.eof) return;
        if (r.out < 0 && (r.eof || r.ring.full()) && !open_output(r)) return;

        struct pollfd watch[3];
        nfds_t n = 0;
        int in_at = -1, out_at = -1;
        if (!r.eof && !r.ring.full()) in_at = int(n), watch[n++] = {r.in, POLLIN, 0};
        if (!r.ring.empty() && r.out >= 0) out_at = int(n), watch[n++] = {r.out, POLLOUT, 0};
        if (r.rec.running()) watch[n++] = {child_events(), POLLIN, 0};

        if (r.eof && r.fill.counting) {
            r.fill.counting = false;
            spool_trace(" ===================== stopping buffer counting =====\n");
        }
        if (r.fill.counting) r.fill.add((r.received - r.written) * 100 / int64_t(r.ring.size()));

        if (poll(watch, n, -1) < 0) {
            if (errno != EINTR) {
                spool_trace("select() failed, errno==%d\n", errno);
                sleep(1);
            }
            continue;
        }
        drain_child_events();
        if (r.rec.running() && r.rec.ended(false)) {
            recorder_ended_while_writing(r);
            return;
        }
        if (out_at >= 0 && watch[out_at].revents && !write_out(r)) return;
        if (in_at >= 0 && watch[in_at].revents && !read_in(r)) return;
        if (r.limited && r.remaining <= 0 && !r.eof) {
            spool_trace("out of space, setting eof\n");
            r.eof = true;
        }
    }
}

// After the end of data: waits for the recording program and records how
// it ended.
void wait_recorder(run& r) {
    r.rec.ended(true);
    const recorder_end& e = r.rec.end();
    spool_trace("cdrecord exited after loop, pid == %d (%d %d)\n", int(r.rec.pid()),
                e.signalled ? 0 : 1, e.status);
    if (e.signalled)
        r.files.record_failure(SPOOL_RECORDER_DIED, msg::RECORDER_KILLED_AFTER_EOD);
    else if (e.status != 0)
        r.files.record_failure(e.status, format_message(msg::RECORDER_ERROR_AFTER_EOD, e.status));
    else if (r.rec.unread() > 0)
        r.files.record_failure(SPOOL_RECORDER_DIED, msg::RECORDER_EARLY_WRITING);
}

}  // namespace

void write_cdrom(spool_files& files, pid_t parent) {
    starter tell(parent);
    signal(SIGPIPE, SIG_IGN);
    if (!files.lock()) {
        tell.tell(SIGUSR2);
        exit(SPOOL_STATE_FAILED);
    }
    if (!files.load() || files.state.error != 0) {
        const int error = files.state.error != 0 ? files.state.error : SPOOL_STATE_FAILED;
        files.unlock_all();
        tell.tell(SIGUSR2);
        exit(error);
    }

    resource& res = *resource::get_resource(files.state.resource);
    res.lock(0, 0, 0);
    run r(files, res);
    const int64_t volume_kb = files.state.volume_size > 0 ? files.state.volume_size
                                                          : int64_t(res.get_volsz());
    r.limited = volume_kb > 0;
    r.remaining = volume_kb > 0 ? volume_kb * 1024 : 0;
    r.start_time = now_seconds();

    const int64_t ring_size = spool_ring_size(res.get_cdwbuf());
    if (ring_size < 0 || !r.ring.allocate(size_t(ring_size))) {
        files.state.report_pending = 1;  // so -w and -t hand the message on
        files.record_failure(SPOOL_NOT_STARTED,
                       format_message(msg::NO_RING, (long long)(res.get_cdwbuf()) * 1024));
        res.unlock();
        files.unlock_all();
        tell.tell(SIGUSR2);
        exit(SPOOL_NOT_STARTED);
    }
    // From here on a spooler that ends without marking its run ended is
    // one that died: -w and -t must not take its silence for a medium.
    if (!files.mark_run(false)) {
        res.unlock();
        files.unlock_all();
        tell.tell(SIGUSR2);
        exit(SPOOL_STATE_FAILED);
    }
    tell.tell(SIGUSR1);  // from here on -e has ended: failures go into the record only

    r.in = open(files.pipe().c_str(), O_RDONLY | O_CLOEXEC);
    if (r.in < 0) {
        fprintf(stderr, msg::SPOOLER_CANNOT_OPEN, files.program().c_str(), files.pipe().c_str());
        files.record_failure(SPOOL_PIPE_UNOPENED, "");
        files.mark_run(true);
        res.unlock();
        files.unlock_all();
        exit(SPOOL_PIPE_UNOPENED);
    }
    fcntl(r.in, F_SETFL, fcntl(r.in, F_GETFL) | O_NONBLOCK);
    sleep(1);
    stream(r);

    if (r.hd_file >= 0 && files.state.error == 0) {
        r.start_time = now_seconds();
        replay_hd_buffer(files, res, r.hd_file, r.rec);
    }
    spool_trace("exiting.... (error code: %d)\n", files.state.error);
    r.rec.close_input();
    if (r.hd_file >= 0) close(r.hd_file);
    close(r.in);
    if (r.rec.running()) wait_recorder(r);

    spool_state& s = files.state;
    const long elapsed = now_seconds() - r.start_time;
    s.received = r.received;
    s.written = r.written;
    s.burn_rate = int32_t(r.written / (elapsed + 1));
    s.buffer_average = int32_t(r.fill.sum / (r.fill.count ? r.fill.count : 1));
    s.buffer_minimum = r.fill.minimum;
    s.report_pending = 1;
    spool_trace("stats: %ld recv\n%ld written\nbr: %ld\navg: %d\nmin: %d\n", long(s.received),
                long(s.written), long(s.burn_rate), int(s.buffer_average), int(s.buffer_minimum));
    spool_trace("stats: elapsed time, %lds\n", elapsed);
    const bool saved = files.save() && files.mark_run(true);
    res.unlock();
    files.unlock_all();
    exit(saved ? 0 : SPOOL_STATE_FAILED);
}
