// Record directories and an empty crontab of root for the schedule tests
// (the sandbox's /var/spool is private, so these are the sandbox's own).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/base.h"
#include "local_records.h"
#include "schedule/sched_ent.h"
#include "testsupport.h"

namespace schedule_test {

const char RUNNER[] = "/usr/lib/vorn/bin/vorn.action";
const char SPOOL[] = "/var/spool/cron/crontabs/root";

class Schedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"schent", "action", "schj", "vjob", "checklist", "notifier", "defaults"});
        vorntest::sh("crontab -r 2>/dev/null");
    }

    static std::string crontab() { return vorntest::sh("crontab -l 2>/dev/null").out; }
    static void install(const std::string& text)
    {
        ASSERT_EQ(vorntest::sh("crontab -", text).status, 0) << text;
    }
    static std::string host() { return get_local_host_name(); }

    // A stored entry: minute 00, hour 23, weekdays 1 to 5, of action name.
    static sched_ent* make_entry(const char* name, const char* enabled = "YES")
    {
        sched_ent* e = sched_ent::get_sched_ent(name);
        e->set_value(sched_ent::KEY_MINUTE, "00");
        e->set_value(sched_ent::KEY_HOUR, "23");
        e->set_value(sched_ent::KEY_MDAY, "*");
        e->set_value(sched_ent::KEY_MONTH, "*");
        e->set_value(sched_ent::KEY_WDAY, "1,2,3,4,5");
        e->set_value(sched_ent::KEY_ENABLED, enabled);
        e->set_value(sched_ent::KEY_ACTION, (host() + ":action/" + name).c_str());
        return e;
    }
    // The line the entry of make_entry(name) writes.
    static std::string line_of(const std::string& name, const std::string& fields = "00\t23\t*\t*\t1,2,3,4,5\t")
    {
        return fields + RUNNER + " " + host() + ":schent/" + name + " " + host() + ":action/" + name + "\n";
    }
};

}  // namespace schedule_test
