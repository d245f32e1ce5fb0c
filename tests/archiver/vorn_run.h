// Running the built archiver the way a user does.
#pragma once

#include <string>
#include <vector>

#include "testsupport.h"

namespace archive_test {

constexpr const char* vorn_path = "/usr/lib/vorn/bin/vorn";

// Runs vorn with the words given (the program name is added); the
// archiver's messages arrive on standard output (descriptor 2 is a copy of
// 1 unless OUTPUT=STDERR), the banner on standard error.
inline vorntest::run_result vorn(std::vector<std::string> words, const std::string& input = "",
                                 const std::vector<std::string>& env = {}) {
    words.insert(words.begin(), vorn_path);
    return vorntest::run(words, input, env);
}

}  // namespace archive_test
