// The record directories of the sandbox's machine for tests that store
// records: the base configuration names a system and a user directory, and
// the folders of the groups a test uses exist in the user directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace vorntest {

constexpr const char* SYSTEM_RECORDS = "/usr/lib/vorn/system/pconfig";
constexpr const char* USER_RECORDS = "/usr/lib/vorn/pconfig";

inline void set_up_local_records(const std::vector<std::string>& groups)
{
    std::string dirs = std::string("/etc/default /usr/lib/vorn/lists ") + SYSTEM_RECORDS;
    for (const std::string& g : groups)
        dirs += " " + std::string(USER_RECORDS) + "/" + g;
    ASSERT_EQ(sh("mkdir -p " + dirs).status, 0);
    write_file("/etc/default/vorn.cfg", std::string("VORN_SYS_PCONF=") + SYSTEM_RECORDS + "\nVORN_USER_PCONF=" +
                                            USER_RECORDS + "\n");
}

// The file of a record "group/name" in the user directory.
inline std::string user_record_file(const std::string& group_name)
{
    return std::string(USER_RECORDS) + "/" + group_name;
}

}  // namespace vorntest
