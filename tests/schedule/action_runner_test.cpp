// The action runner as cron starts it: the action's command runs, and the
// runner's exit status is the command's.
#include "schedule/action.h"
#include "schedule_fixture.h"

namespace {

using schedule_test::RUNNER;
using schedule_test::Schedule;

// Saves the action the runner is later given by id. A null command leaves the key unset, while an
// empty string is stored as such. The assertion returns only from this helper, so the calling case
// goes on after a failed save.
void store_action(const std::string& name, const char* command)
{
    action a(("action/" + name).c_str());
    if (command != nullptr)
        a.set_value(action::KEY_EXE, command);
    ASSERT_EQ(a.save(), 0);
}

TEST_F(Schedule, RunnerExitsWithTheCommandsStatus)
{
    // A command killed by a signal gives 128 plus its number, so SIGTERM yields 143. With no
    // command to run the status is 255.
    struct {
        const char* name;
        const char* command;  // nullptr: ACTION_EXE unset
        int status;
    } cases[] = {
        {"ok", "echo ran >> /tmp/ran", 0},
        {"three", "echo ran >> /tmp/ran; exit 3", 3},
        {"killed", "echo ran >> /tmp/ran; kill -TERM $$", 128 + 15},
        {"missing-shell-word", "echo ran >> /tmp/ran; /no/such/program", 127},
        {"empty", "", 255},
        {"unset", nullptr, 255},
    };
    for (const auto& c : cases) {
        store_action(c.name, c.command);
        // No schedule entry is stored under the first id; the runner needs only the action to
        // exist.
        const vorntest::run_result r =
            vorntest::run({RUNNER, host() + ":schent/" + c.name, host() + ":action/" + c.name});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        const bool runs = c.command != nullptr && *c.command != '\0';
        // The commands append, so a second run would show as two lines; a file never written reads
        // as empty.
        EXPECT_EQ(vorntest::read_file("/tmp/ran"), runs ? "ran\n" : "") << c.name;
        // Otherwise the next case would find this one's line.
        vorntest::sh("rm -f /tmp/ran");
    }
    // An id that names no stored action runs nothing.
    EXPECT_EQ(vorntest::run({RUNNER, "x", host() + ":action/none"}).status, 255);
}

TEST_F(Schedule, RunnerRunsInItsCallersDirectoryAndEnvironment)
{
    store_action("where", "pwd > /tmp/where; echo \"$MARK\" >> /tmp/where");
    // MARK is set for the runner alone, and the stored command expands it, so its value must pass
    // through the runner's environment.
    const vorntest::run_result r =
        vorntest::sh("cd /usr/lib && MARK='it is me' " + std::string(RUNNER) + " ignored " + host() + ":action/where");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vorntest::read_file("/tmp/where"), "/usr/lib\nit is me\n");
}

TEST_F(Schedule, RunnerWantsExactlyTwoArguments)
{
    store_action("ok", "echo ran >> /tmp/ran");
    // None, one and three arguments. The action id given is a valid one, so it is the count alone
    // that gets the call refused.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{RUNNER}, {RUNNER, host() + ":action/ok"}, {RUNNER, "a", host() + ":action/ok", "c"}}) {
        const vorntest::run_result r = vorntest::run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(RUNNER) + ": usage: " + RUNNER + " arg1 action_id\n");
    }
    EXPECT_EQ(vorntest::read_file("/tmp/ran"), "");
}

}  // namespace
