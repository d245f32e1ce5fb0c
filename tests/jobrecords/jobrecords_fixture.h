// Record directories of the sandbox's machine for the job model's records.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testsupport.h"

namespace jobrecords_test {

const char USER_DIR[] = "/usr/lib/vorn/pconfig";

class JobRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(vorntest::sh(std::string("mkdir -p /etc/default /usr/lib/vorn/lists /usr/lib/vorn/system/pconfig ") +
                               USER_DIR + "/vsequence " + USER_DIR + "/vdomain " + USER_DIR + "/vjob " + USER_DIR +
                               "/defaults")
                      .status,
                  0);
        vorntest::write_file("/etc/default/vorn.cfg",
                             "VORN_SYS_PCONF=/usr/lib/vorn/system/pconfig\n"
                             "VORN_USER_PCONF=/usr/lib/vorn/pconfig\n");
    }
    static std::string record_file(const std::string& group_name) { return std::string(USER_DIR) + "/" + group_name; }
};

}  // namespace jobrecords_test
