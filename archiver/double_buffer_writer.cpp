#include "double_buffer_writer.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "device.h"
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

namespace {

// Takes buffer i when the archiver has handed it over: the semaphore's
// value after the wait (9 full, 4 finish). While it waits, the control
// segment says so, and the archiver hands over what the buffer holds.
int wait_full(int i) {
    g_ring.writer_waiting() = i + 1;
    for (;;) {
        int r = Semwait(i, slice_ms);
        if (r < 0) writer_abort(error_terminated, 2);
        if (r == 0) {
            g_ring.writer_waiting() = 0;
            return Semgval(i);
        }
        check_archiver();
    }
}

// Writes the records of buffer i; false with the report filled in when a
// write fails. A pipe, a command and a file take the buffer in one write
// (continued where a signal cut it short at a record's end); any other
// device is written one record per write, each write one record on the
// medium, and a short count is the medium's answer.
bool write_buffer(int i, std::int32_t records_before) {
    device& dev = *g_vol.dev;
    const std::size_t record = g_vol.record_bytes;
    const std::size_t total = static_cast<std::size_t>(g_ring.records_in(i)) * record;
    const bool stream = dev.is_fifo() || dev.is_command() || dev.is_regular_file();
    const unsigned char* data = g_ring.buffers[i];
    volatile buffer_report& report = g_ring.report(i);
    report.state = 0;
    std::size_t done = 0;
    while (done < total) {
        errno = 0;
        ssize_t r = dev.write(data + done, stream ? total - done : record);
        if (r > 0) done += static_cast<std::size_t>(r);
        if (r > 0 && done % record == 0) continue;
        // Nothing, or only part of a record, was written.
        report.error = errno;
        report.written = static_cast<std::int32_t>(r > 0 ? done % record : 0);
        report.state = -1;
        report.requested = static_cast<std::int32_t>(record);
        report.record = records_before + static_cast<std::int32_t>(done / record);
        return false;
    }
    return true;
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
        int v = wait_full(i);
        if (v == sem_finish - 1) _exit(0);
        if (v != sem_full - 1) {
            message(semaphore_problem, v);
            flush_messages();
            writer_abort(error_terminated, 2);
        }
        if (!write_buffer(i, written)) {
            g_ring.status() = status_write_failed;
            Semsval(i, sem_free);
            writer_exit(4);
        }
        written += g_ring.records_in(i);
        Semsval(i, sem_free);
    }
}

}  // namespace vorn
