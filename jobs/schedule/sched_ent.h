// Schedule entries (record group "schent"): the five crontab time fields
// of one unattended start, an enabled switch and the action to run.
//
// Keys:
//   SCHENT_MINUTE, SCHENT_HOUR, SCHENT_MDAY, SCHENT_MONTH, SCHENT_WDAY
//                    time fields as crontab text (digits, '*', ',', '-',
//                    '/'; at most 62 characters each)
//   SCHENT_ENABLED   boolean word: the entry is in its machine's crontab
//   SCHENT_ACTION    id of the action the entry runs
//
// Saving an enabled entry puts its line (crontab_text.h) into the crontab
// of its machine, saving it disabled or destroying it takes the line out;
// an entry moved to another machine, renamed or given another action has
// its old line taken out of the old machine's crontab first. The entry
// remembers where its line was put (saved machine, id and action): a
// stored enabled entry is taken to be in its machine's crontab.
#pragma once

#include <string>

#include "config/pconfig.h"

class sched_ent : public pconfig {
public:
    static constexpr const char* GROUP = "schent";

    static constexpr const char* KEY_MINUTE = "SCHENT_MINUTE";
    static constexpr const char* KEY_HOUR = "SCHENT_HOUR";
    static constexpr const char* KEY_MDAY = "SCHENT_MDAY";
    static constexpr const char* KEY_MONTH = "SCHENT_MONTH";
    static constexpr const char* KEY_WDAY = "SCHENT_WDAY";
    static constexpr const char* KEY_ENABLED = "SCHENT_ENABLED";
    static constexpr const char* KEY_ACTION = "SCHENT_ACTION";

    // The loaded entry of id (group "schent"; one more use), else a new
    // object for it; nullptr or "" makes a new unnamed entry.
    static sched_ent* get_sched_ent(const char* id);

    explicit sched_ent(const char* id = nullptr);

    // Takes the entry's line out of the crontab it was put into, saves the
    // record, and puts the line into its machine's crontab when
    // SCHENT_ENABLED is a true word. 0 when all that was done; the
    // record's own save status when it failed (the entry is then in no
    // crontab); 1 when a crontab could not be changed (a message says why):
    // a line that could not be taken out is still taken to be there, so the
    // next save or destroy tries again, and nothing is added then.
    int save() override;
    // Takes the entry's line out of its crontab, then pconfig::destroy. 1
    // without destroying when the line could not be taken out.
    int destroy() override;

    // The five time fields each followed by a tab: the value as stored, "0"
    // for an unset key. One buffer shared by all calls.
    const char* cron_fields();
    // 1 when every time field may be written into a crontab; else 0 with a
    // message naming the first that may not.
    int check_fields();
    // "Disabled", or "Enabled, HH:MM" of the leading numbers of SCHENT_HOUR
    // and SCHENT_MINUTE (0 for none). One buffer shared by all calls.
    const char* status_text();

    const char* get_saved_id() const { return saved_id_.c_str(); }
    const char* get_saved_action() const { return saved_action_.c_str(); }
    const std::string& get_saved_machine() const { return saved_machine_; }
    int is_in_crontab() const { return in_crontab_; }

    // Host rename in SCHENT_ACTION, then the base operation.
    int replace_machine_refs(const char* old_machine, const char* new_machine) override;

private:
    // Remembers the machine, id and action of now.
    void remember_place();

    std::string saved_id_;
    std::string saved_action_;
    int in_crontab_ = 0;
    std::string saved_machine_;
};

// The leading decimal number of a text (as atoi: 0 for none or nullptr).
int leading_number(const char* text);
