// The files of one spool pipe P and the lock that guards its state record:
//
//   P      the named pipe between the archiver and the spooler
//   P.dat  the state record (spool_state.h)
//   P.lck  the lock file (mode 0600): an fcntl write lock over the whole
//          file serialises every access to P.dat
//   P.run  the spooler run (mode 0600): "running <pid>\n" from just before
//          the spooler tells -e that it started, "ended <pid>\n" once its
//          result is in P.dat. The spooler holds the lock for its whole
//          run, so whoever holds the lock and reads "running" knows that
//          spooler died before it finished; no P.run: none was started.
//
// The lock nests within one process: only the outermost lock() opens and
// locks P.lck, only the matching unlock() closes it (which releases the
// lock). A lock that cannot be had is an error: the record is then neither
// read nor written.
#pragma once

#include <sys/types.h>

#include <string>

#include "spool_state.h"

// What P.run says of the pipe's spooler.
struct spooler_run {
    enum { none, running, ended } stage = none;
    pid_t pid = 0;
};

class spool_files {
public:
    // program names the messages on standard error.
    spool_files(const std::string& program, const std::string& pipe);
    ~spool_files();
    spool_files(const spool_files&) = delete;
    spool_files& operator=(const spool_files&) = delete;

    const std::string& program() const { return program_; }
    const std::string& pipe() const { return pipe_; }
    const std::string& dat() const { return dat_; }
    const std::string& lck() const { return lck_; }
    const std::string& run() const { return run_; }

    // Raises the nesting count; the outermost call opens P.lck (created,
    // mode 0600) and asks for the write lock, again every second while
    // another process holds it. false (with a message on standard error)
    // when P.lck cannot be opened or locked; the count is then unchanged.
    bool lock();
    // Lowers the count; at 0 the lock file is closed.
    void unlock();
    // Drops every level.
    void unlock_all();
    int lock_depth() const { return depth_; }

    // The record in memory, cleared at start.
    spool_state state;

    // Under the lock: the whole record into (save) or out of (load) P.dat.
    // false, with a message on standard error, when the lock, the file or a
    // whole block cannot be had; a failed load leaves state unchanged.
    bool save();
    bool load();
    // Change one field and save.
    bool set_error(int code);
    bool set_message(const std::string& text);
    // The first failure of a spooler run: code and text go into the record
    // (saved once) unless it already holds an error, which stays.
    void record_failure(int code, const std::string& text);

    // P.run replaced by the stage of this process's run: false (with a
    // message on standard error) when it cannot be written.
    bool mark_run(bool ended);
    // P.run as it stands; a text it does not understand reads as a
    // spooler that is running (or died) with pid 0.
    spooler_run read_run() const;

private:
    std::string program_, pipe_, dat_, lck_, run_;
    int depth_ = 0;
    int lock_fd_ = -1;
};
