#include "double_buffer_writer.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "double_buffer_ipc.h"
#include "messages.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr char semaphore_problem[] = "(C) Double buffer semaphore problem: waited but not full( %d)\n";
constexpr int slice_ms = 200;

volatile sig_atomic_t current = 0;
pid_t archiver_pid = 0;

// Ends the writer; when the archiver has gone there is nobody else to
// remove the semaphores.
[[noreturn]] void writer_exit(int status) {
    if (getppid() != archiver_pid) Semclose(false);
    _exit(status);
}

// Tells the archiver why the writer stops and releases the buffer it
// waits for; safe in a signal handler.
[[noreturn]] void writer_abort(int error, int status) {
    if (g_ring.control) {
        g_ring.status() = status_writer_aborted;
        g_ring.report(current).error = error;
        g_ring.report(current).state = -1;
    }
    Semsval(current, sem_free);
    writer_exit(status);
}

void on_signal(int) { writer_abort(error_terminated, 11); }

void handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// The archiver has gone without finishing the ring.
void check_archiver() {
    if (getppid() != archiver_pid) writer_exit(0);
}

}  // namespace

void run_writer(int count, pid_t archiver) {
    archiver_pid = archiver;
    handle(SIGINT, SIG_IGN);
    handle(SIGTERM, on_signal);
    handle(SIGPIPE, on_signal);
    handle(SIGHUP, SIG_DFL);
    std::int32_t written = 0;
    for (int i = 0;; i = (i + 1) % count) {
        current = i;
        int v = Semgval(i);
        while (v != sem_full && v != sem_finish) {
            if (v < 0) writer_abort(error_terminated, 2);
            int r = Semwait(i, slice_ms);
            if (r < 0) writer_abort(error_terminated, 2);
            if (r == 1) {
                check_archiver();
                v = Semgval(i);
                continue;
            }
            v = Semgval(i);
            if (v == sem_full - 1 || v == sem_finish - 1) {
                ++v;
                break;
            }
            message(semaphore_problem, v);
            flush_messages();
            writer_abort(error_terminated, 2);
        }
        if (v == sem_finish) _exit(0);
        volatile buffer_report& report = g_ring.report(i);
        report.state = 0;
        errno = 0;
        ssize_t r = g_vol.dev->write(g_ring.buffers[i], g_vol.record_bytes);
        if (r != static_cast<ssize_t>(g_vol.record_bytes)) {
            report.error = errno;
            report.written = static_cast<std::int32_t>(r < 0 ? 0 : r);
            report.state = -1;
            report.requested = static_cast<std::int32_t>(g_vol.record_bytes);
            report.record = written;
            g_ring.status() = status_write_failed;
            Semsval(i, sem_free);
            writer_exit(4);
        }
        ++written;
        Semsval(i, sem_free);
    }
}

}  // namespace vorn
