// Running the device utilities for the resource code (internal to the part).
#pragma once

#include <string>
#include <utility>
#include <vector>

// What one utility run left: whether it started, its exit status after the
// wait, and its NAME=value reply lines with the values as the runner read them.
struct utility_reply {
    bool started = false;
    int status = -1;
    std::vector<std::pair<std::string, std::string>> values;
    // The value of name with its double quotes removed (see unquoted), or
    // nothing when the reply did not name it.
    bool get(const std::string& name, std::string& out) const;
};

// Runs line on machine through the command runner, reads its reply when
// read_reply is set, and waits for it.
utility_reply run_utility(const char* machine, const std::string& line, bool read_reply);

// A reply value as the utilities' readers take it: the first run of
// characters holding no double quote (so "abc" gives abc).
std::string unquoted(const std::string& value);

// Directories of a machine's installation: VORNBIN (where the utilities
// live) and VORNSYS (where the device logs are). False when unknown.
bool machine_vornbin(const char* machine, std::string& out);
bool machine_vornsys(const char* machine, std::string& out);
