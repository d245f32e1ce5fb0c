// Rescheduling: the crontab ends up with its foreign lines and exactly the
// lines of the enabled entries; a crontab that cannot be read is never
// replaced, and the run then reports failure.
#include <algorithm>

#include "hostconf_fixture.h"
#include "machupd/machupd.h"

namespace {

using hostconf_test::FOREIGN;
using hostconf_test::put_record;
using hostconf_test::RUNNER;

class Reschedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostconf_test::set_up_machine();
        for (const auto& [name, enabled] :
             std::vector<std::pair<std::string, std::string>>{{"mon", "YES"}, {"tue", "yes"}, {"off", "NO"}})
            put_record("schent/" + name, "SCHENT_MINUTE=05\nSCHENT_HOUR=1\nSCHENT_MDAY=*\nSCHENT_MONTH=*\n"
                                         "SCHENT_WDAY=1\nSCHENT_ENABLED=" + enabled + "\nSCHENT_ACTION=" + host() +
                                             ":action/" + name + "\n");
    }
    static std::string host() { return get_local_host_name(); }
    std::string line_of(const std::string& name)
    {
        return "05\t1\t*\t*\t1\t" + std::string(RUNNER) + " " + host() + ":schent/" + name + " " + host() +
               ":action/" + name + "\n";
    }
    // The runner's lines sorted, after the other lines in their order.
    static std::string ordered(const std::string& crontab)
    {
        std::vector<std::string> runner_lines;
        std::string others;
        size_t at = 0;
        while (at < crontab.size()) {
            size_t end = crontab.find('\n', at);
            end = end == std::string::npos ? crontab.size() : end + 1;
            const std::string line = crontab.substr(at, end - at);
            if (line.find(RUNNER) != std::string::npos)
                runner_lines.push_back(line);
            else
                others += line;
            at = end;
        }
        std::sort(runner_lines.begin(), runner_lines.end());
        for (const std::string& line : runner_lines)
            others += line;
        return others;
    }
};

TEST_F(Reschedule, EveryEntryIsRemovedAndTheEnabledOnesAddedAgain)
{
    // Stale: a line of an entry that is gone, one of the disabled entry, and
    // one enabled entry missing.
    const std::string stale = std::string("0\t4\t*\t*\t*\t") + RUNNER + " " + host() + ":schent/gone " + host() +
                              ":action/gone\n";
    ASSERT_EQ(vorntest::sh("crontab -", FOREIGN + stale + line_of("off") + line_of("tue")).status, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reschedule_entries(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ordered(vorntest::sh("crontab -l").out), FOREIGN + line_of("mon") + line_of("tue"));
    for (const char* name : {"mon", "tue", "off"})
        EXPECT_NE(said.find("notice: rescheduling '" + host() + ":schent/" + name + "'\n"), std::string::npos)
            << said;
    EXPECT_NE(said.find("notice: removing old scheduled entries\nnotice: re-adding all scheduled entries\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(hostconf_test::ends_with(said, "notice: done rescheduling, success\n")) << said;
}

// Only lines whose command is the runner go; a line that merely holds its
// name stays byte for byte, wherever the name stands.
TEST_F(Reschedule, LinesThatDoNotRunTheRunnerStayAsTheyAre)
{
    const std::vector<std::string> kept = {
        "0 2 * * * /opt/tools/myvorn.action --daily\n",
        "30 1 * * * echo see vorn.action " + host() + ":schent/mon " + host() + ":action/mon >>/tmp/note\n",
        "  # 05 1 * * 1 " + std::string(RUNNER) + " " + host() + ":schent/mon " + host() + ":action/mon\n",
        "\t#\t05\t1\t*\t*\t1\t" + std::string(RUNNER) + " " + host() + ":schent/tue " + host() + ":action/tue\n",
        "VORN_NOTE = " + std::string(RUNNER) + " a b\n",
        "0 3 * * * " + std::string(RUNNER) + ".old a b\n",
        "0 3 * * * /usr/bin/nice " + std::string(RUNNER) + " a b\n",
    };
    const std::vector<std::string> runner_lines = {
        "1 1 * * * /opt/vorn/bin/vorn.action x:schent/y x:action/y\n",
        "@daily " + std::string(RUNNER) + " " + host() + ":schent/gone " + host() + ":action/gone\n",
        "  0  4 * * *  vorn.action " + host() + ":schent/old " + host() + ":action/old\n",
    };
    std::string before = FOREIGN, after = FOREIGN;
    for (size_t i = 0; i < kept.size() || i < runner_lines.size(); ++i) {
        if (i < kept.size())
            before += kept[i], after += kept[i];
        if (i < runner_lines.size())
            before += runner_lines[i];
    }
    ASSERT_EQ(vorntest::sh("crontab -", before).status, 0) << before;
    testing::internal::CaptureStderr();
    EXPECT_EQ(reschedule_entries(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    std::string now = vorntest::sh("crontab -l").out;
    for (const char* name : {"mon", "tue"}) {
        // A whole line: the comments above hold it too.
        const size_t at = now.find("\n" + line_of(name));
        ASSERT_NE(at, std::string::npos) << name << "\n" << now << said;
        now.erase(at + 1, line_of(name).size());
    }
    EXPECT_EQ(now, after);
}

TEST_F(Reschedule, CrontabThatCannotBeReadIsLeftAloneAndTheRunFails)
{
    ASSERT_EQ(vorntest::sh("crontab -", FOREIGN + line_of("tue")).status, 0);
    const std::string spool = vorntest::read_file(hostconf_test::SPOOL);
    ASSERT_NE(spool, "");
    // crontab -l fails as it does on a spool it cannot read; installing
    // still works, so a run that installed what it read would lose lines.
    ASSERT_EQ(vorntest::sh("mv /usr/bin/crontab /usr/bin/crontab.real && cat > /usr/bin/crontab <<'EOF'\n"
                           "#!/bin/sh\n"
                           "for a; do [ \"$a\" = -l ] && { echo 'crontab: cannot open spool' >&2; exit 1; }; done\n"
                           "exec /usr/bin/crontab.real \"$@\"\n"
                           "EOF\n"
                           "chmod 755 /usr/bin/crontab")
                  .status,
              0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reschedule_entries(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(vorntest::read_file(hostconf_test::SPOOL), spool);
    EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
    EXPECT_TRUE(hostconf_test::ends_with(said, "notice: done rescheduling, failure\n")) << said;
}

}  // namespace
