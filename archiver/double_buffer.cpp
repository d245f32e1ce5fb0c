// The archiver's side of double buffering: the ring's set-up, handing
// records over, finishing and killing the writer. The writer's loop is in
// double_buffer_writer.cpp.
#include "double_buffer.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "double_buffer_ipc.h"
#include "double_buffer_writer.h"
#include "messages.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr char semaphore_failed[] = "Semaphore initialization failed \n";
constexpr char idtune[] = "/etc/conf/bin/idtune";
constexpr char idtune_hint[] =
    "\nNOTE: To increase semaphore limit run \"%s SEMMSL %d\" \n      and then relink the kernel and reboot.\n";
constexpr char semmsl_hint[] =
    "\nNOTE: Semaphore limit needs increasing.  Check kernel tuning documentation\n"
    "and increase the \"semmsl\" semaphore kernel variable to %d.\n";
constexpr char record_too_large[] = "vorn: a record does not fit the Double Buffering segments\n";
constexpr char child_terminated[] = "\a\n%s: Aborting because the child Double Buffering process was terminated\n";

// How long one wait lasts before the archiver looks whether the writer is
// still there.
constexpr int slice_ms = 100;

// What a buffer holds at most: whole records up to this size, and at
// least one record. Five buffers of it keep a device of 400 MB/s busy for
// 25 ms while reading stalls (the files just ahead are read from the disk
// while one is archived, so stalls are short), and a ring this small stays
// in the processor's cache and costs few page faults: with buffers of
// 16 MB the writer fed a fast device 5 % slower.
constexpr std::size_t buffer_target_bytes = 2 << 20;

// While the writer waits for the buffer being filled, the buffer goes to
// it as soon as it holds this much (at least one record): a device faster
// than reading is kept busy instead of waiting for a whole buffer, and
// the device starts soon after the writer.
constexpr std::size_t early_hand_over_bytes = 256 << 10;

struct ring_state {
    bool active = false;
    bool fork_pending = false;
    int count = 0;
    int index = 0;              // the buffer being filled
    std::size_t segment_bytes = 0;   // what a buffer segment holds for records
    int per_buffer = 1;         // records a buffer holds
    int early = 1;              // records handed over early to a waiting writer
    int filled = 0;             // records in the buffer being filled
    pid_t writer = -1;
    bool writer_reaped = false;
    int writer_status = 0;
    struct sigaction saved_term {};
    struct sigaction saved_pipe {};
    bool handlers_saved = false;
    bool exit_hook = false;
};

ring_state ring;
volatile sig_atomic_t terminate_requested = 0;
buffer_report last_failure {};   // kept when the segments are gone

void on_terminate(int) { terminate_requested = 1; }

// Removes what is left when the process ends by a path that did not finish
// the buffers: the writer is killed, nothing of the ring stays behind.
void remove_at_exit() {
    if (!ring.active) return;
    if (ring.writer > 0 && !ring.writer_reaped) {
        kill(ring.writer, SIGKILL);
        waitpid(ring.writer, nullptr, 0);
    }
    Semclose(false);
    Shmclose(false);
    ring.active = false;
}

// Whether the writer has ended (reaping it once).
bool writer_gone() {
    if (ring.writer <= 0) return false;
    if (ring.writer_reaped) return true;
    int status = 0;
    pid_t r = waitpid(ring.writer, &status, WNOHANG);
    if (r == ring.writer || (r < 0 && errno == ECHILD)) {
        ring.writer_reaped = true;
        ring.writer_status = r == ring.writer ? status : 0;
        return true;
    }
    return false;
}

// The failure the writer left: the first failed state record, else a
// writer that vanished counts as terminated.
buffer_report writer_failure() {
    for (int i = 0; i < ring.count; ++i) {
        const volatile buffer_report& r = g_ring.report(i);
        if (r.state == -1) return buffer_report{r.state, r.error, r.record, r.requested, r.written};
    }
    return buffer_report{-1, error_terminated, 0, 0, 0};
}

void report_failure(const buffer_report& failure) {
    if (failure.error == error_terminated) {
        message(child_terminated, "vorn");
        return;
    }
    errno = failure.error;
    error_message(msg::hard_write_error, failure.error);
    unsigned long long blocks = static_cast<unsigned long long>(failure.record) * g_run.blocking_factor;
    message(msg::offset_is, size_text(blocks, 1, 0, 2).c_str());
}

[[noreturn]] void fail(const buffer_report& failure) {
    report_failure(failure);
    buffers_kill(4);
}

void start_writer() {
    flush_messages();
    flush_carbon_copy();
    std::fflush(nullptr);
    pid_t self = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        // No writer: the archiver must not wait for one.
        error_message("%s", "vorn: cannot start the Double Buffering process\n");
        ring.writer = 0;
        buffers_kill(4);
    }
    if (pid == 0) run_writer(ring.count, self);
    ring.writer = pid;
    ring.writer_reaped = false;
    ring.fork_pending = false;
    struct sigaction term {};
    term.sa_handler = on_terminate;
    sigemptyset(&term.sa_mask);
    sigaction(SIGTERM, &term, &ring.saved_term);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &ring.saved_pipe);
    ring.handlers_saved = true;
}

// Waits until buffer i is free; false when the writer has gone meanwhile.
// The wait itself is the test (a semaphore at 0 returns at once); slices
// let the archiver look at the writer and at a termination request.
bool wait_free(int i) {
    for (;;) {
        if (terminate_requested) buffers_kill(11);
        int r = Sem0wait(i, slice_ms);
        if (r < 0) fail(writer_failure());
        if (r == 0) {
            if (g_ring.report(i).state == -1) fail(writer_failure());
            return true;
        }
        if (writer_gone()) return false;
    }
}

// Gives the buffer being filled to the writer.
void hand_over() {
    g_ring.records_in(ring.index) = ring.filled;
    if (Semsval(ring.index, sem_full) < 0) fail(writer_failure());
    ring.index = (ring.index + 1) % ring.count;
    ring.filled = 0;
}

// Fits the buffers to the record size the writer starts with: the device
// may have cut the records after the segments were made (the pipe rule),
// and a buffer holds as many of them as fit, up to the target size.
void fit_records(std::size_t record) {
    std::size_t fit = ring.segment_bytes / record;
    if (fit < 1) {
        // A record larger than the one the segments were made for.
        error_message("%s", record_too_large);
        buffers_kill(17);
    }
    std::size_t target = buffer_target_bytes / record;
    if (target < 1) target = 1;
    ring.per_buffer = static_cast<int>(fit < target ? fit : target);
    std::size_t early = early_hand_over_bytes / record;
    if (early < 1) early = 1;
    ring.early = static_cast<int>(early < fit ? early : fit);
}

}  // namespace

bool buffers_active() { return ring.active; }

void buffers_init(int count) {
    if (ring.active) return;
    if (count < 1) count = 5;
    if (Seminit(count) < 0) {
        error_message("%s", semaphore_failed);
        if (count > 5) {
            if (access(idtune, X_OK) == 0) message(idtune_hint, idtune, count);
            else message(semmsl_hint, count);
        }
        archiver_exit(16);
    }
    // Fewer records per buffer where the system allows no larger segment;
    // a single record that does not fit ends the run.
    const std::size_t record = g_vol.record_bytes;
    int per_buffer = record >= buffer_target_bytes ? 1 : static_cast<int>(buffer_target_bytes / record);
    while (Shminit(count, static_cast<std::size_t>(per_buffer) * record + 512, per_buffer > 1) < 0) {
        if (per_buffer == 1) {
            Semclose(false);
            archiver_exit(17);
        }
        per_buffer /= 2;
    }
    if (!ring.exit_hook) {
        std::atexit(remove_at_exit);
        ring.exit_hook = true;
    }
    ring.count = count;
    ring.index = 0;
    ring.segment_bytes = static_cast<std::size_t>(per_buffer) * record;
    ring.per_buffer = per_buffer;
    ring.filled = 0;
    ring.writer = -1;
    ring.writer_reaped = false;
    ring.fork_pending = true;
    ring.active = true;
}

void buffers_put(const unsigned char* record, std::size_t n) {
    if (!ring.active) buffers_init(g_run.buffer_count);
    if (ring.fork_pending) {
        fit_records(n);
        start_writer();
    }
    if (ring.filled == 0 && !wait_free(ring.index)) fail(writer_failure());
    std::memcpy(g_ring.buffers[ring.index] + static_cast<std::size_t>(ring.filled) * n, record, n);
    ++ring.filled;
    if (ring.filled == ring.per_buffer ||
        (ring.filled >= ring.early && g_ring.writer_waiting() == ring.index + 1))
        hand_over();
}

int buffers_finish(bool* failed) {
    if (failed) *failed = false;
    if (!ring.active) return 0;
    int status = 0;
    bool bad = false;
    if (ring.writer > 0) {
        if (g_ring.status() == status_normal && ring.filled > 0) hand_over();
        if (g_ring.status() == status_normal && wait_free(ring.index)) Semsval(ring.index, sem_finish);
        while (!ring.writer_reaped) {
            int st = 0;
            pid_t r = waitpid(ring.writer, &st, 0);
            if (r == ring.writer) {
                ring.writer_reaped = true;
                ring.writer_status = st;
            } else if (r < 0 && errno != EINTR) {
                ring.writer_reaped = true;
            } else if (r < 0 && terminate_requested && g_ring.status() == status_normal) {
                // Terminated while the writer still empties the ring.
                buffers_kill(11);
            }
        }
        status = ring.writer_status;
        bad = g_ring.status() != status_normal || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    if (bad) last_failure = writer_failure();
    Semclose();
    Shmclose();
    if (ring.handlers_saved) {
        sigaction(SIGTERM, &ring.saved_term, nullptr);
        sigaction(SIGPIPE, &ring.saved_pipe, nullptr);
        ring.handlers_saved = false;
    }
    ring.active = false;
    ring.writer = -1;
    if (failed) *failed = bad;
    return status;
}

void buffers_drain() {
    if (!ring.active) return;
    bool failed = false;
    buffers_finish(&failed);
    if (failed) {
        report_failure(last_failure);
        archiver_exit(4);
    }
}

void buffers_kill(int code) {
    if (ring.active && g_ring.control) g_ring.status() = status_write_failed;
    if (ring.writer > 0 && !ring.writer_reaped) kill(ring.writer, SIGKILL);
    buffers_finish();
    archiver_exit(code);
}

}  // namespace vorn
