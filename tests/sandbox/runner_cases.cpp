// The cases vornsandbox runs one by one in runner_test.sh; ctest does not run
// them itself (one of them fails on purpose).
#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport.h"

using namespace vorntest;

namespace {
const char LEFTOVER[] = "/etc/vorn.runner-leftover";
}

TEST(Runner, LeavesAFileBehind) {
    write_file(LEFTOVER, "left by the case before\n");
}

TEST(Runner, MeetsNothingLeftBehind) {
    EXPECT_EQ(access(LEFTOVER, F_OK), -1) << "a case before this one left " << LEFTOVER;
}

TEST(Runner, Fails) {
    FAIL() << "this case fails";
}

// Listed with the parameter after the name; each finds nothing of the other.
class RunnerWithParameter : public ::testing::TestWithParam<int> {};
TEST_P(RunnerWithParameter, LeavesAFileWhereNoneWas) {
    EXPECT_EQ(access(LEFTOVER, F_OK), -1) << "a case before this one left " << LEFTOVER;
    write_file(LEFTOVER, "left by a case with a parameter\n");
}
INSTANTIATE_TEST_SUITE_P(Each, RunnerWithParameter, ::testing::Values(1, 2));
