// Standard input of the test process as a pipe holding given text, the
// way an operator's answers arrive at a run without a terminal.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace volume_test {

inline void feed_stdin(const std::string& text) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    ASSERT_EQ(dup2(fds[0], 0), 0);
    close(fds[0]);
    std::clearerr(stdin);
}

}  // namespace volume_test
