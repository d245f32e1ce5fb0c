// A job (record group "vjob"): the unit of unattended work. One backup of a
// sequence's domain, optionally followed by a verify or listing of what was
// written, on one or two resources, with shell scripts before and after and
// mail and printer recipients for its report. The job owns the summary of
// its run.
//
// Keys (values are texts; word compares are exact and case-sensitive):
//   VJOB_VSEQUENCE, VJOB_VDOMAIN   the sequence's id (without the machine
//                                  when it is the job's own); the domain's,
//                                  used only without a sequence
//   VJOB_ALTNAME                   name used instead of PCONFIG_NAME for
//                                  the job directory and status record
//   VJOB_BACKUP                    "MASTER", "DIFFERENTIAL", "INCREMENTAL";
//                                  "N", "NO", "NONE": no backup
//   VJOB_VERIFY                    "LEVEL1", "BIT-LEVEL", "LISTING"; "N",
//                                  "NO", "NONE": no verify
//   VJOB_OPERATION                 "BACKUP", "VERIFY", "LISTING", "RESTORE"
//   VJOB_RESOURCE1, VJOB_RESOURCE2 primary and overflow resource
//                                  (machine:name or a name on the job's
//                                  machine; empty or "NONE": none)
//   VJOB_START_SCRIPT, VJOB_PASS_SCRIPT, VJOB_FAIL_SCRIPT
//   VJOB_EXPECT_VOLS, VJOB_MEDIA_LOADED, VJOB_EJECT_DONE, VJOB_PAGER_ID,
//   and the operations' settings (VJOB_INDEX, VJOB_USE_CHANGER, ...)
//   MAILTO, MAILFAIL               mail recipients of the summary and of
//                                  the failure report
//   PRINTTO, PRINTFAIL             printer recipients of the same
//
// Jobs are shared records: get_vjob() hands out the registry's one object
// of an id with one more use; give it back with pconfig::free_pconfig().
#pragma once

#include <cstdio>
#include <string>

#include "archop/op_event.h"
#include "config/pconfig.h"
#include "label/label.h"
#include "records/backup_types.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "summary/vorn_summary.h"

class archop;
class async_nexus;

class vjob : public pconfig {
public:
    static constexpr const char* GROUP = "vjob";

    static constexpr const char* KEY_VSEQUENCE = "VJOB_VSEQUENCE";
    static constexpr const char* KEY_VDOMAIN = "VJOB_VDOMAIN";
    static constexpr const char* KEY_ALTNAME = "VJOB_ALTNAME";
    static constexpr const char* KEY_BACKUP = "VJOB_BACKUP";
    static constexpr const char* KEY_VERIFY = "VJOB_VERIFY";
    static constexpr const char* KEY_OPERATION = "VJOB_OPERATION";
    static constexpr const char* KEY_RESOURCE1 = "VJOB_RESOURCE1";
    static constexpr const char* KEY_RESOURCE2 = "VJOB_RESOURCE2";
    static constexpr const char* KEY_START_SCRIPT = "VJOB_START_SCRIPT";
    static constexpr const char* KEY_PASS_SCRIPT = "VJOB_PASS_SCRIPT";
    static constexpr const char* KEY_FAIL_SCRIPT = "VJOB_FAIL_SCRIPT";
    static constexpr const char* KEY_EXPECT_VOLS = "VJOB_EXPECT_VOLS";
    static constexpr const char* KEY_MEDIA_LOADED = "VJOB_MEDIA_LOADED";
    static constexpr const char* KEY_EJECT_DONE = "VJOB_EJECT_DONE";
    static constexpr const char* KEY_PAGER_ID = "VJOB_PAGER_ID";
    static constexpr const char* KEY_MAILTO = "MAILTO";
    static constexpr const char* KEY_MAILFAIL = "MAILFAIL";
    static constexpr const char* KEY_PRINTTO = "PRINTTO";
    static constexpr const char* KEY_PRINTFAIL = "PRINTFAIL";

    // The loaded job of id (completed with pconfig::expand_id, group
    // "vjob"; one more use), else a new object for it; nullptr makes a new
    // unnamed job.
    static vjob* get_vjob(const char* id);

    // A new object takes its machine's variables as default values and its
    // references (load_references()).
    explicit vjob(const char* id = nullptr);
    // Gives back the domain and sequence it holds.
    ~vjob() override;

    // --- References ---

    // Holds the sequence of VJOB_VSEQUENCE (storing its id back and
    // clearing VJOB_VDOMAIN), else the domain of VJOB_VDOMAIN.
    void load_references();
    // Holds sequence (one use) instead of the one held, stores its id and
    // clears VJOB_VDOMAIN.
    void set_vsequence(vsequence* sequence);
    // Holds domain instead of the one held and stores its id.
    void set_vdomain(vdomain* domain);
    // The sequence, loaded from VJOB_VSEQUENCE on first use; nullptr without.
    vsequence* get_vsequence();
    vdomain* get_vdomain() const { return domain_; }
    // Merges the values of the job's machine variables as default values.
    void merge_machine_defaults();

    // --- The run's record ---

    vorn_summary* get_summary() const { return summary_.get(); }
    // Replaces the summary by a fresh one.
    void new_summary();
    // VJOB_ALTNAME when set and non-empty, else PCONFIG_NAME.
    const char* get_name() const;
    // Sets the job directory to VORNCAT of machine's variables (the job's
    // machine for nullptr) followed by "/" for an unnamed job and "/" and
    // the job's name otherwise, makes it (mode 0755) and writes the
    // directory, "/" and file into out. 0; 1 when the job's name cannot be
    // a directory name (it would lead out of VORNCAT) or the machine has no
    // VORNCAT: out is then empty.
    int make_log_path(std::string& out, const char* file, const char* machine = nullptr);
    const std::string& get_job_dir() const { return job_dir_; }

    int get_result() const { return result_; }
    void set_result(int code) { result_ = code; }
    // Every archive operation of the job is then marked interactive.
    void set_flag() { operation_flag_ = 1; }
    int get_flag() const { return operation_flag_; }
    // The promotion the last backup asked for: true with the backup type in
    // type_out, false when none.
    bool get_promotion(int* type_out) const;
    // 1 when that promotion comes from a refused overwrite of the medium.
    int get_promotion_overwrite() const { return promotion_overwrite_; }
    void set_promotion(int type, int overwrite, const std::string& reason = "")
    {
        promotion_type_ = type;
        promotion_overwrite_ = overwrite;
        promotion_reason_ = reason;
    }
    // A summary line that says why, for the promoted run's summary ("" when
    // the promotion's type tells it all).
    const std::string& get_promotion_reason() const { return promotion_reason_; }
    const archive_label& get_label() const { return label_; }
    void set_label(const archive_label& label) { label_ = label; }
    int has_secondary() const { return has_secondary_; }
    void set_has_secondary(int flag) { has_secondary_ = flag != 0 ? 1 : 0; }
    FILE* get_console() const { return console_; }
    void set_console(FILE* console) { console_ = console; }

    // --- The run (jobs/jobrun) ---

    // Runs the job: its start script, the backup and the verify through
    // the archive operations (callback handed to each unchanged; nullptr
    // runs without one), the sequence's record of the backup, the pass or
    // fail script, the final status. The job's result: 0; 1 without a
    // sequence or domain; 40 a script failed; else the operation's code
    // (53 when no operation could be made).
    int run(op_callback callback);
    // The steps: 0 done or nothing to do, 1 failed (result set).
    int do_backup(op_callback callback);
    int do_verify(op_callback callback);
    // VJOB_RESOURCE1 and VJOB_RESOURCE2 to the operation's slots 0 and 1.
    void set_resources(archop* operation);
    // The resource of key to slot (0 or 1): 0, 1 for another slot or a
    // resource the operation refused.
    int set_resource_from_key(archop* operation, const char* key, int slot);
    // Runs the key's shell command on the job's machine: its exit status;
    // 0 when the key is unset or empty.
    int run_script(const char* key);

    // --- The status record ---

    // The job's operator-notification record "machine:asyncn/<name>"
    // (found or made; one use, given back with pconfig::free_pconfig), or
    // nullptr for an unnamed job.
    async_nexus* get_nexus();
    // "Job Completed Succesfully" for 0, else "Job Failed, Exit Code Is
    // <code>", published on the status record.
    void set_final_status(int code);
    // Publishes "Job Not Running", then saves the job: pconfig::save.
    int save() override;
    // Destroys the status record when it is stored, then the job.
    int destroy() override;

    // Sends the summary: to MAILTO, to MAILFAIL when the run failed, to
    // PRINTTO, to PRINTFAIL when it failed, each through the recipients'
    // notifiers on the job's machine. 1 when the job has no summary, else 0
    // (a notifier that fails is logged).
    int send_reports();

    int replace_machine_refs(const char* old_machine, const char* new_machine) override;

private:
    vdomain* domain_ = nullptr;
    vsequence* sequence_ = nullptr;
    std::unique_ptr<vorn_summary> summary_;
    int result_ = 0;
    std::string job_dir_;
    archive_label label_;
    int promotion_type_ = -1;
    int promotion_overwrite_ = 0;
    std::string promotion_reason_;
    FILE* console_ = nullptr;
    int operation_flag_ = 0;
    int has_secondary_ = 0;
};

// Whether a VJOB_BACKUP or VJOB_VERIFY value means "none": unset, "N",
// "NO" or "NONE" (exactly; "none" is a word the operation judges).
bool vjob_step_skipped(const char* value);
