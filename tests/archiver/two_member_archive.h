// A fresh directory holding q.tar, the archive of the two small files
// q/first and q/second, for tests that read archives back.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testsupport.h"
#include "vorn_run.h"

namespace archive_test {

// The directory, made the working directory, with q.tar in it.
inline std::string two_member_archive() {
    const std::string dir = vorntest::make_temp_dir();
    EXPECT_EQ(chdir(dir.c_str()), 0);
    mkdir("q", 0755);
    vorntest::write_file("q/first", "1");
    vorntest::write_file("q/second", "22");
    EXPECT_EQ(vorn({"cf", "q.tar", "q/first", "q/second"}).status, 0);
    return dir;
}

}  // namespace archive_test
