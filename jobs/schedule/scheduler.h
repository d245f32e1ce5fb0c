// The cron scheduler: one object per machine keeps that machine's crontab
// in step with its schedule entries.
//
// A crontab is changed under a lock on its machine (the file crontab.lck in
// the machine's VORNLOCK directory, held through flock), so two processes
// changing one crontab at a time both get their change in. It is read with
// "crontab -l" and installed with "crontab -" on its machine through the
// command runner; nothing is installed when it could not be read (other
// than "no crontab" for the user, which reads as empty), when nothing
// changed, or when it could not be locked. Every failure is named on
// standard error and returned.
#pragma once

#include <functional>
#include <string>

class sched_ent;

class scheduler {
public:
    // Runs the library start-up; the scheduler of the process whose machine
    // is the same host as machine (nullptr: the local host), made on first
    // use. Schedulers live until the process ends.
    static scheduler* get_scheduler(const char* machine);
    // Nothing: schedulers are kept.
    static void release_scheduler(scheduler*) {}

    virtual ~scheduler();
    scheduler(const scheduler&) = delete;
    scheduler& operator=(const scheduler&) = delete;

    // Puts the entry's line into the crontab (in place of its old one): 0,
    // or 1 when the crontab could not be changed (also for time fields that
    // may not be written: check_fields).
    virtual int add_entry(sched_ent* entry) = 0;
    // Takes out the lines of the entry's saved id and action; without an
    // entry every line of the action runner. 0, or 1 as above.
    virtual int remove_entry(sched_ent* entry) = 0;

    const std::string& get_machine() const { return machine_; }

protected:
    explicit scheduler(const std::string& machine) : machine_(machine) {}

private:
    std::string machine_;
    scheduler* next_ = nullptr;
};

class unix_scheduler : public scheduler {
public:
    explicit unix_scheduler(const std::string& machine) : scheduler(machine) {}

    int add_entry(sched_ent* entry) override;
    int remove_entry(sched_ent* entry) override;

    // The change of the crontab for entry: without id and action id those
    // of the entry now (full id, SCHENT_ACTION); without an entry every
    // line of the action runner goes. 0, or 1 (a message says why).
    int update_crontab(sched_ent* entry, int remove, const char* id, const char* action_id);
    // The current crontab into text_out: 0; "no crontab" gives an empty
    // text. 1 when it could not be read (a message says why).
    int read_crontab(std::string& text_out);
    // Installs text as the crontab: 0, or 1 when crontab refused it or could
    // not be run (a message with its words).
    int install_crontab(const std::string& text);
    // Hands the lines of older releases to convert (take_old_lines,
    // crontab_text.h) and installs the crontab without them: 0, or 1 when
    // it could not be read or installed (convert is not called when the
    // crontab could not be read).
    int convert_old_entries(const std::function<void(const std::string& line, const std::string& command)>& convert);

    // How long a change waits for the crontab's lock, in seconds.
    static constexpr int LOCK_WAIT = 120;

private:
    // Installs change(current) under the lock when it differs.
    int change_crontab(const std::function<std::string(const std::string&)>& change);
};
