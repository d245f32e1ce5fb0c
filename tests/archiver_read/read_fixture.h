// A real tree of every kind the restore must reproduce, backed up by the
// built vorn, in a fresh directory of the sandbox.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace read_test {

// Runs vorn with the words given; messages arrive on standard output.
vorntest::run_result vorn(std::vector<std::string> words, const std::string& input = "",
                          const std::vector<std::string>& env = {});

// Deterministic bytes.
std::string pseudo_random(std::size_t n, unsigned seed);

class ReadTree : public ::testing::Test {
protected:
    void SetUp() override;
    // Builds src/ below the test directory: plain, empty, big and sparse
    // files, a setuid file of another user, odd owners, restricted and
    // empty directories, a deep path, long names, symbolic links
    // (relative, absolute, dangling), three names of one inode and a FIFO;
    // every time fixed.
    void build_tree();
    // vorn cvf <archive> src (relative names) in the test directory.
    void back_up(const std::string& archive);
    std::string dir;
};

}  // namespace read_test
