// The process entry hands the program's arguments to its main routine and
// ends with that routine's status, doing nothing else.
#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

TEST(ProcessEntry, HandsOverArgumentsAndStatus)
{
    struct {
        std::vector<std::string> args;
        int status;
        const char* out;
    } cases[] = {
        {{}, 1, "[" ENTRY_PROGRAM "]\n"},
        {{"-terse", "a b", ""}, 4, "[" ENTRY_PROGRAM "][-terse][a b][]\n"},
        {{"-fail"}, 11, "[" ENTRY_PROGRAM "][-fail]\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {ENTRY_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = vorntest::run(argv);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "") << "the entry itself writes nothing";
    }
}

}  // namespace
