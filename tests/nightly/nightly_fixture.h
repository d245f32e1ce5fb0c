// Record directories of the sandbox's machine, a fresh runner record and
// the means to run the runner's parts as its command line would.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base.h"
#include "callback.h"
#include "local_records.h"
#include "nightly_state.h"
#include "schjob/scheduledjob.h"
#include "testsupport.h"

namespace nightly_test {

class Nightly : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"schj", "vjob", "schent", "action", "vsequence", "vdomain", "notifier",
                                        "defaults", "asyncn", "checklist"});
        // Before the first record is looked up: the registry lists what is
        // stored when it first scans.
        vorntest::write_file(vorntest::user_record_file("defaults/email"),
                             "NF_TYPE=email\nNF_FORMAT=TEXT\nNF_PROGRAM=\"|/usr/bin/mail -s %S %n\"\n");
        vorntest::sh("crontab -r 2>/dev/null");
        the_nightly = nightly_state();
        reset_callback_counters();
    }
    void TearDown() override { release_nightly_state(the_nightly); }

    static std::string host() { return get_local_host_name(); }
    static std::string record(const std::string& group_name)
    {
        return vorntest::read_file(vorntest::user_record_file(group_name));
    }
    static std::string log_text() { return vorntest::read_file("/usr/lib/vorn/lists/LogFile"); }

    // A stored scheduled job with these backup types (its entry disabled).
    static void store_schedule(const char* name, const char* btypes)
    {
        scheduledjob* s = scheduledjob::get_scheduledjob(name);
        s->set_value(scheduledjob::KEY_BTYPES, btypes);
        s->set_schent_value(sched_ent::KEY_ENABLED, "NO");
        ASSERT_EQ(s->save(), 0);
        pconfig::free_pconfig(s);
    }
    // A stored job of that name.
    static void store_job(const char* name)
    {
        vjob* j = vjob::get_vjob(name);
        j->set_value(vjob::KEY_BACKUP, "MASTER");
        ASSERT_EQ(j->save(), 0);
        pconfig::free_pconfig(j);
    }

    // parse_nightly_args on "vorn.nightly" and words, into the_nightly.
    static int parse(const std::vector<std::string>& words)
    {
        std::vector<std::string> line = {"vorn.nightly"};
        line.insert(line.end(), words.begin(), words.end());
        argv_storage() = line;
        std::vector<char*>& argv = argv_pointers();
        argv.clear();
        for (std::string& w : argv_storage())
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        return parse_nightly_args(the_nightly, static_cast<int>(line.size()), argv.data());
    }

private:
    // The words stay: the runner's record points into them (-zMEDIA_LIST=).
    static std::vector<std::string>& argv_storage()
    {
        static std::vector<std::string> words;
        return words;
    }
    static std::vector<char*>& argv_pointers()
    {
        static std::vector<char*> pointers;
        return pointers;
    }
};

}  // namespace nightly_test
