// Record directories of the sandbox's machine and helpers shared by the
// record tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testsupport.h"

namespace records_test {

const char SYS_DIR[] = "/usr/lib/vorn/system/pconfig";
const char USER_DIR[] = "/usr/lib/vorn/pconfig";
const char BASE_CFG[] =
    "# base configuration of the test machine\n"
    "VORN_SYS_PCONF=/usr/lib/vorn/system/pconfig\n"
    "VORN_USER_PCONF=/usr/lib/vorn/pconfig\n";

inline std::string tool()
{
    return vorntest::binary_dir() + "/tests/records/record_tool";
}

// Runs record_tool with the words as they are (each shell-quoted).
inline vorntest::run_result record_tool(const std::string& words, const std::string& as_user = "")
{
    std::string line = tool() + " " + words;
    if (!as_user.empty())
        line = "setpriv --reuid=" + as_user + " --regid=" + as_user + " --clear-groups " + line;
    return vorntest::sh(line);
}

// Sets up the record directories of this machine before the registry
// first looks at them.
class LocalRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(vorntest::sh(std::string("mkdir -p /etc/default ") + SYS_DIR + "/vjob " + USER_DIR + "/vjob").status, 0);
        vorntest::write_file("/etc/default/vorn.cfg", BASE_CFG);
    }
    static std::string user_file(const std::string& group_name) { return std::string(USER_DIR) + "/" + group_name; }
    static std::string sys_file(const std::string& group_name) { return std::string(SYS_DIR) + "/" + group_name; }
};

}  // namespace records_test
