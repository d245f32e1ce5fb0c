// The interrupt menu, answered from standard input (no terminal in the
// sandbox): the choices that let the run go on, and the exclusion prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "exclusions.h"
#include "run_state.h"
#include "signals.h"
#include "stdin_feed.h"

namespace {

using volume_test::feed_stdin;

std::vector<std::string> excluded_names() {
    std::vector<std::string> v;
    for (const vorn::exclusion_entry& e : vorn::g_excl.names) v.push_back(e.name);
    return v;
}

void interrupt(const std::string& answers) {
    vorn::g_run.create = true;
    feed_stdin(answers);
    vorn::install_signal_handlers();
    std::raise(SIGINT);
    vorn::poll_signals();
}

TEST(InterruptMenu, FinishCurrentFileSetsExitElevenAndReturns) {
    interrupt("2\n");
    EXPECT_EQ(vorn::exit_code(), 11);
}

TEST(InterruptMenu, ResumeChangesNothing) {
    interrupt("3\n");
    EXPECT_EQ(vorn::exit_code(), 0);
    EXPECT_TRUE(excluded_names().empty());
}

TEST(InterruptMenu, ExclusionPromptTakesOneNamePerLine) {
    // The first line is longer than a name can be: its first 400
    // characters are the name, the rest is never taken as a name of its own.
    interrupt("4\n" + std::string(420, 'x') + "tail\nkept\nq\nnever\n");
    EXPECT_EQ(vorn::exit_code(), 0);
    std::vector<std::string> names = excluded_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], std::string(400, 'x'));
    EXPECT_EQ(names[1], "kept");
}

}  // namespace
