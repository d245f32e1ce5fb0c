// Scheduled jobs (record group "schj"): unattended backups at one time of
// day with, per weekday, a master, differential, incremental or no backup.
// A scheduled job owns five member records: its master, differential and
// incremental job (alike but for their backup type), its schedule entry
// and the action the entry runs, which starts the unattended job runner
// with the scheduled job's id.
//
// Keys (member ids are stored without the machine when it is the
// schedule's own):
//   SCHJ_MJOB, SCHJ_DJOB, SCHJ_IJOB   ids of the three jobs
//   SCHJ_SCHENT, SCHJ_ACTION          ids of the entry and the action
//   SCHJ_BTYPES        the backup per weekday, Sunday first: letters M
//                      (master), D (differential), I (incremental), N
//                      (none) joined by ","; weekday w is at index 2w
//   SCHJ_PROMOTE_OVR   boolean word: a run refused for overwriting a
//                      medium it depends on may be promoted ("NO")
//   SCHJ_PROMOTE_NOBKP boolean word: a run without base backup may be
//                      promoted ("YES")
//   SCHJ_VOLUTION, SCHJ_ADVANCED, SCHJ_ISO9660   kept for the dialogs
//
// A scheduled job not yet stored gets the defaults of a new schedule (and
// gives them to its members): 23:00 on weekdays 1 to 5, master backups
// Monday to Friday, bit-level verify, index, mail to root. A stored one
// keeps what it has.
#pragma once

#include "config/pconfig.h"
#include "job/vjob.h"
#include "schedule/action.h"
#include "schedule/sched_ent.h"

class scheduledjob : public pconfig {
public:
    static constexpr const char* GROUP = "schj";

    static constexpr const char* KEY_SCHENT = "SCHJ_SCHENT";
    static constexpr const char* KEY_MJOB = "SCHJ_MJOB";
    static constexpr const char* KEY_DJOB = "SCHJ_DJOB";
    static constexpr const char* KEY_IJOB = "SCHJ_IJOB";
    static constexpr const char* KEY_ACTION = "SCHJ_ACTION";
    static constexpr const char* KEY_BTYPES = "SCHJ_BTYPES";
    static constexpr const char* KEY_PROMOTE_OVR = "SCHJ_PROMOTE_OVR";
    static constexpr const char* KEY_PROMOTE_NOBKP = "SCHJ_PROMOTE_NOBKP";
    static constexpr const char* KEY_VOLUTION = "SCHJ_VOLUTION";
    static constexpr const char* KEY_ADVANCED = "SCHJ_ADVANCED";
    static constexpr const char* KEY_ISO9660 = "SCHJ_ISO9660";

    // The loaded scheduled job of id (group "schj"; one more use), else a
    // new object for it: read from its file when stored, with its members;
    // nullptr or "" makes a new unnamed one with five new members.
    static scheduledjob* get_scheduledjob(const char* id);

    explicit scheduledjob(const char* id = nullptr);
    // Gives back the members' uses.
    ~scheduledjob() override;

    vjob* get_master_job() const { return master_job_; }
    vjob* get_differential_job() const { return differential_job_; }
    vjob* get_incremental_job() const { return incremental_job_; }
    sched_ent* get_sched_ent() const { return entry_; }
    action* get_action() const { return action_; }
    // The member job of a backup type (0 master, 1 differential, 2
    // incremental), nullptr for another.
    vjob* get_job_of_type(int type) const;

    // The letter of SCHJ_BTYPES for weekday (0 = Sunday): the character at
    // index 2 * weekday; '\0' when the text is unset or too short.
    char get_day_letter(int weekday) const;

    // Sets key in all three jobs (nullptr unsets it).
    void set_job_value(const char* key, const char* value);
    // The master job's value.
    const char* get_job_value(const char* key) const;
    void set_schent_value(const char* key, const char* value);
    const char* get_schent_value(const char* key) const;
    // Whether the master job has MAILTO, MAILFAIL, PRINTTO or PRINTFAIL
    // set and not empty.
    bool has_report_targets() const;

    // Names and fills the members from the schedule (job names
    // "<name>_master", "_differ", "_increm"; entry and action named as the
    // schedule; the action's command the job runner with -H and the
    // schedule's id, which stays one shell word), makes the recipients'
    // notifiers, and saves the incremental, master and differential job,
    // the action, the entry (which puts its line into the crontab or takes
    // it out) and the schedule itself. 0 when all six saves succeeded, else
    // the OR of their statuses (every save is tried).
    int save() override;
    // Destroys the three jobs, the entry (its crontab line goes first), the
    // action and the schedule: the OR of the six statuses.
    int destroy() override;
    // The same on the members, then on the schedule.
    int backup(int n) override;
    int restore(int n) override;
    // "<name>: <description> (<entry's status text>)", "(noname)" for a
    // schedule without name. Valid until the next call.
    const char* get_dispname() override;
    // Host rename in the member ids, then the base operation.
    int replace_machine_refs(const char* old_machine, const char* new_machine) override;

private:
    void give_defaults();

    vjob* master_job_ = nullptr;
    vjob* differential_job_ = nullptr;
    vjob* incremental_job_ = nullptr;
    sched_ent* entry_ = nullptr;
    action* action_ = nullptr;
    std::string dispname_;
};
