// The operator-notification nexus (record group "asyncn"): a running job's
// status text and pending yes/no question, paired with a named pipe on the
// record's machine through which the answering side wakes the waiting job.
// A job's nexus is "machine:asyncn/<job name>".
//
// Keys:
//   ASYNCN_STATUS     the job's status text, or the question asked
//   ASYNCN_NOTIFYRQ   "YES" while a question waits for its answer, else "NO"
//   ASYNCN_NOTIFYVL   the answer, a boolean word; emptied when a question
//                     or a status is put
//   ASYNCN_YESOPTION, ASYNCN_NOOPTION   texts of the two answers
//
// Asking and answering:
//   1. the waiting side puts the question (ask(), or the keys and save());
//   2. it calls wait_for_notification();
//   3. the answering side refreshes the record, writes ASYNCN_NOTIFYVL,
//      saves the record and then sends the notification byte (answer());
//   4. when the wait returns 0 the waiting side refreshes the record and
//      takes ASYNCN_NOTIFYVL as a boolean word (answered_yes()).
// The record must be saved before the byte is sent: the waiting side reads
// it as soon as the byte arrives.
//
// Each question gets a pipe of its own: ask() removes the pipe of the
// question before, so that a reader left over from a run that died cannot
// take the answer meant for this one. While a question waits on the local
// machine the asking side holds its pipe open, so the answer can be written
// as soon as the question is up and the reader waiting for it ends when
// the asking process goes (also when it is killed).
//
// The pipe is "<VORNPIPE>/<name>.wpipe" on the record's machine, made,
// removed, read and written by `vorn.uci` there through the command
// runner. The pipe directory is made (mode 0700) when missing; a pipe
// directory that others than its owner may write in gets no pipe, since
// whoever can replace the pipe could answer for the operator.
#pragma once

#include <string>

#include "config/pconfig.h"

class async_nexus : public pconfig {
public:
    static constexpr const char* GROUP = "asyncn";

    static constexpr const char* KEY_STATUS = "ASYNCN_STATUS";
    static constexpr const char* KEY_NOTIFYRQ = "ASYNCN_NOTIFYRQ";
    static constexpr const char* KEY_NOTIFYVL = "ASYNCN_NOTIFYVL";
    static constexpr const char* KEY_YESOPTION = "ASYNCN_YESOPTION";
    static constexpr const char* KEY_NOOPTION = "ASYNCN_NOOPTION";

    // The byte that wakes the waiting side; `vorn.uci -rpipe` exits with it.
    static constexpr char NOTIFY_BYTE = 'F';
    // How long a notification waits for a reader before it gives up, in
    // seconds.
    static constexpr int SEND_TIME_LIMIT = 60;

    // The loaded record of id (group "asyncn"; one more use), else a new
    // object for it; nullptr or "" makes a new unnamed record.
    static async_nexus* get_async_nexus(const char* id);

    explicit async_nexus(const char* id = nullptr);
    ~async_nexus() override;

    // Takes pipe_machine, wpipe and rpipe from the current PCONFIG_MACH and
    // PCONFIG_NAME; all empty while the record has no name or its machine
    // no VORNPIPE.
    void set_pipe_names();
    const std::string& get_pipe_machine() const { return pipe_machine_; }
    const std::string& get_wpipe() const { return wpipe_; }
    const std::string& get_rpipe() const { return rpipe_; }

    // Saves the record and makes sure its pipe exists; when a stored record
    // moved (other name or machine) the old pipe is removed first. 1 when
    // the record could not be saved (no pipe is made) or its pipe directory
    // is not safe (the record is saved, without pipe); else 0, also when
    // the utility failed to make the pipe (a later wait then fails).
    int save() override;
    // Removes the pipe of a stored record, then the record: pconfig::destroy.
    int destroy() override;

    // Blocks until the notification byte arrives: 0; 1 when the read ended
    // otherwise (another byte, the utility failed or could not start, the
    // machine is unusable). A record without pipe name is an internal error
    // (exit 44). The pipe held since ask() is let go.
    int wait_for_notification();
    // Writes the notification byte into the pipe: 0 when written; 1 when
    // no pipe name can be had, the utility failed, or nobody read the pipe
    // within time_limit seconds (the writer is ended then, so no byte is
    // left behind for a later wait).
    int send_notification(int time_limit = SEND_TIME_LIMIT);

    // Step 1: the question and its two answers, ASYNCN_NOTIFYRQ "YES",
    // ASYNCN_NOTIFYVL emptied; saved with a new pipe, which this object
    // holds open until the wait ends. Result of save().
    int ask(const char* question, const char* yes_text, const char* no_text);
    // Step 4: refreshes the record; whether ASYNCN_NOTIFYVL is a true word.
    bool answered_yes();
    // Step 3: refreshes the record, writes the answer ("YES" or "NO"),
    // saves it and sends the notification. 0, or 1 when the save or the
    // notification failed.
    int answer(bool yes, int time_limit = SEND_TIME_LIMIT);
    // A status that is no question: ASYNCN_STATUS := text, ASYNCN_NOTIFYRQ
    // "NO", ASYNCN_NOTIFYVL emptied; saved. Result of save().
    int publish_status(const char* text);

private:
    // Runs a `vorn.uci` option on machine (ended there after time_limit
    // seconds when that is above 0; for_this_process: bound to this
    // process, unicmd::set_bound_to_caller) and waits: its exit status, or
    // -1 when it could not be started.
    int run_uci(const std::string& machine, const std::string& arguments, bool through_rsh, int time_limit = 0,
                bool for_this_process = false);
    // Makes the pipe directory when missing: true when it exists and no one
    // but its owner may write in it.
    bool pipe_dir_safe(const std::string& machine, const std::string& dir);
    // Holding the pipe of a local question open, and letting it go.
    void hold_pipe();
    void release_pipe();

    std::string pipe_machine_;
    std::string wpipe_;
    std::string rpipe_;
    int hold_fd_ = -1;
};
