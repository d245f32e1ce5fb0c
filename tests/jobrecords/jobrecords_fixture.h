// Record directories of the sandbox's machine for the job model's records.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "local_records.h"
#include "testsupport.h"

namespace jobrecords_test {

class JobRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"vsequence", "vdomain", "vjob", "defaults"});
    }
    static std::string record_file(const std::string& group_name) { return vorntest::user_record_file(group_name); }
};

}  // namespace jobrecords_test
