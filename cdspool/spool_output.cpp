/*
 * Writes trace lines to standard error and the report and status line to standard output; the
 * debugging flag decides whether traces appear and where open_spool_errors() points a descriptor.
 */
#include "spool_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

#include "messages.h"

namespace {
bool debugging = false;
}

void set_spool_debugging(bool on) { debugging = on; }
bool spool_debugging() { return debugging; }

void spool_trace(const char* format, ...) {
    if (!debugging) return;
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
}

bool open_spool_errors(int target) {
    int fd = debugging ? open(SPOOL_DEBUG_FILE, O_WRONLY | O_APPEND | O_CREAT, 0755) : -1;
    if (fd < 0) fd = open("/dev/null", O_RDWR);
    if (fd < 0) return false;
    // open() takes the lowest free number, so it may land on a closed target directly; closing fd
    // then would close the target itself.
    if (fd != target) {
        if (dup2(fd, target) < 0) return false;
        close(fd);
    }
    return true;
}

void print_report(spool_state& s) {
    if (!s.report_pending) return;
    // Whole KB, rounded down: 2047 bytes print as 1.
    printf(msg::TOTRECV, long(s.received / 1024));
    printf(msg::TOTWRITTEN, long(s.written / 1024));
    printf(msg::BURNRATE, long(s.burn_rate));
    printf(msg::BUFAVG, int(s.buffer_average));
    printf(msg::BUFMIN, int(s.buffer_minimum));
    printf(msg::MESSAGE, s.message.c_str());
    s.report_pending = 0;
}

void spool_finish(int status) {
    printf(msg::RETCODE, status);
    fflush(stdout);
    exit(status);
}
