// The rule between this archiver's compression and a tape drive's own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "compress_member.h"
#include "run_state.h"

namespace {

using vorn::conflict_action;

struct rule_case {
    const char* rule;          // COMPRESS_CONFLICT, nullptr for unset
    // Handed straight to compression_conflict as the drive's state, so the cases need no tape
    // drive.
    bool hardware_on;
    conflict_action expected;
    // Expected in both g_run.compression and g_run.seeking after the call.
    bool compression_after;
};

class ConflictRule : public ::testing::TestWithParam<rule_case> {};

TEST_P(ConflictRule, DecidesWhichCompressionGoes) {
    const rule_case& c = GetParam();
    if (c.rule)
        setenv("COMPRESS_CONFLICT", c.rule, 1);
    else
        unsetenv("COMPRESS_CONFLICT");
    // g_run is global and the HARDWARE case leaves both flags false, so they are set again before
    // the call.
    vorn::g_run.compression = true;
    vorn::g_run.seeking = true;
    EXPECT_EQ(vorn::compression_conflict(c.hardware_on), c.expected);
    EXPECT_EQ(vorn::g_run.compression, c.compression_after);
    EXPECT_EQ(vorn::g_run.seeking, c.compression_after);
}

// SOFTWARE keeps this archiver's compression and answers hardware_off; HARDWARE answers
// software_off and clears both flags. The last case has the drive's compression off, so nothing
// conflicts and the flags stay true.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConflictRule,
    ::testing::Values(rule_case{nullptr, true, conflict_action::none, true},
                      rule_case{"WARN", true, conflict_action::none, true},
                      rule_case{"NONE", true, conflict_action::none, true},
                      rule_case{"SOFTWARE", true, conflict_action::hardware_off, true},
                      rule_case{"HARDWARE", true, conflict_action::software_off, false},
                      rule_case{"HARD", false, conflict_action::none, true}));

}  // namespace
