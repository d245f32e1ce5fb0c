// Records, crontab and the two programs for the tests of the host rename
// and the configuration archive, on this sandbox's machine and on the test
// hosts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base.h"
#include "local_records.h"
#include "testsupport.h"

namespace hostconf_test {

constexpr const char* RUNNER = "/usr/lib/vorn/bin/vorn.action";
constexpr const char* SPOOL = "/var/spool/cron/crontabs/root";
// Lines of root's crontab that are not the suite's.
const std::string FOREIGN = "MAILTO=\"\"\n# nightly mirror\n17 3 * * * /usr/bin/backup-etc --quiet\n";

const std::vector<std::string> GROUPS = {"defaults", "vdomain", "vsequence", "schj", "schent", "action",
                                         "asyncn",   "notifier", "vjob",     "checklist"};

// Where `line` runs: this machine (host "") or a test host.
inline vorntest::run_result on(const std::string& host, const std::string& line, const std::string& input = "")
{
    if (host.empty())
        return vorntest::sh(line, input);
    EXPECT_TRUE(input.empty());
    return vorntest::on_host(host, line);
}

// The record directories and root's crontab holding only FOREIGN.
inline void set_up_machine(const std::string& host = "")
{
    std::string line = std::string("set -e; mkdir -p /etc/default /usr/lib/vorn/lists ") + vorntest::SYSTEM_RECORDS;
    for (const std::string& g : GROUPS)
        line += std::string(" ") + vorntest::USER_RECORDS + "/" + g;
    line += std::string("; printf 'VORN_SYS_PCONF=") + vorntest::SYSTEM_RECORDS + "\\nVORN_USER_PCONF=" +
            vorntest::USER_RECORDS + "\\n' > /etc/default/vorn.cfg";
    line += "\ncrontab -r 2>/dev/null || true\ncrontab - <<'VORNEOF'\n" + FOREIGN + "VORNEOF\n";
    const vorntest::run_result r = on(host, line);
    ASSERT_EQ(r.status, 0) << r.err;
}

// Writes a record file "group/name" in the user directory.
inline void put_record(const std::string& group_name, const std::string& text, const std::string& host = "")
{
    const vorntest::run_result r =
        on(host, "cat > " + vorntest::user_record_file(group_name) + " <<'VORNEOF'\n" + text + "VORNEOF\n");
    ASSERT_EQ(r.status, 0) << r.err;
}

inline std::string record(const std::string& group_name, const std::string& host = "")
{
    return on(host, "cat " + vorntest::user_record_file(group_name) + " 2>/dev/null").out;
}

// Every name below dir with its type, mode, owner, size, time and
// content checksum: equal listings mean nothing there changed.
inline std::string tree_state(const std::string& dirs, const std::string& host = "")
{
    return on(host, "find " + dirs + " -printf '%p %y %m %u %s %T@\\n' 2>&1 | sort; "
                    "find " + dirs + " -type f -exec md5sum {} + 2>&1 | sort").out;
}

inline bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline bool holds(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace hostconf_test
