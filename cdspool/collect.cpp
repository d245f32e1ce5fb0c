// -w and -t: collecting what the spooler left in the state record.
#include <fcntl.h>
#include <unistd.h>

#include "messages.h"
#include "operations.h"
#include "spool_output.h"

namespace {

// Under the lock, so the spooler has ended: one that never marked its run
// ended died in it (or none was started, which for -w is no medium either).
// Its failure goes into the record, where the collecting call finds it.
void record_unfinished_run(spool_files& files, bool none_is_failure) {
    const spooler_run run = files.read_run();
    if (run.stage == spooler_run::ended) return;
    if (run.stage == spooler_run::none && !none_is_failure) return;
    if (!files.load()) return;
    files.state.report_pending = 1;  // so CDS_MESSAGE tells what happened
    if (run.stage == spooler_run::none)
        files.record_failure(SPOOL_NOT_STARTED, msg::NO_SPOOLER);
    else
        files.record_failure(SPOOL_SPOOLER_DIED, format_message(msg::SPOOLER_DIED, long(run.pid)));
    files.save();
    // Reported once, as every delayed error is.
    files.mark_run(true);
}

}  // namespace

void exit_if_delayed_error(spool_files& files) {
    spool_trace("exit_if_delayed_error: entering\n");
    if (!files.lock()) spool_finish(SPOOL_STATE_FAILED);
    if (!files.load()) {
        files.unlock_all();
        spool_finish(SPOOL_STATE_FAILED);
    }
    const int error = files.state.error;
    if (error != 0) {
        spool_trace("exit_if_delayed_error: clearing cur error of %d\n", error);
        files.state.error = 0;
        files.save();
    }
    files.unlock();
    spool_trace("exit_if_delayed_error: error was %d\n", error);
    if (error == 0) return;
    files.unlock_all();
    print_report(files.state);
    spool_trace("exit_if_delayed_error: exiting %d\n", error);
    spool_finish(error);
}

void wait_spooler(spool_files& files) {
    open_spool_errors(2);
    sleep(1);
    // A spooler still waiting in its open for reading gets end of file.
    spool_trace("wait_spooler: about to close(open())\n");
    spool_trace("wait_spooler: before open()\n");
    int fd = open(files.pipe().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    spool_trace("wait_spooler: before close(%d)\n", fd);
    if (fd >= 0) close(fd);

    // The spooler holds the lock for its whole run.
    spool_trace("wait_spooler: about to lock pipe\n");
    if (!files.lock()) spool_finish(SPOOL_STATE_FAILED);
    spool_trace("wait_spooler: back from lock pipe\n");
    record_unfinished_run(files, true);

    spool_trace("wait_spooler: about read extra record\n");
    fd = open(files.pipe().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        char byte;
        ssize_t ignored = read(fd, &byte, 1);
        (void)ignored;
        spool_trace("wait_spooler: about close\n");
        close(fd);
    }

    spool_trace("wait_spooler: about check for delayed errors\n");
    exit_if_delayed_error(files);
    spool_trace("wait_spooler: about check for unlock pipe\n");
    files.unlock();
    spool_trace("wait_spooler: finishing up\n");
    print_report(files.state);
    spool_finish(SPOOL_OK);
}

void terminate_pipe(spool_files& files) {
    if (!files.lock()) spool_finish(SPOOL_STATE_FAILED);
    record_unfinished_run(files, false);
    const bool loaded = files.load();
    unlink(files.pipe().c_str());
    unlink(files.dat().c_str());
    unlink(files.run().c_str());
    files.unlock_all();
    unlink(files.lck().c_str());
    print_report(files.state);
    spool_finish(loaded ? files.state.error : SPOOL_STATE_FAILED);
}
