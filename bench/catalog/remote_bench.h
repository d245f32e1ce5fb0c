// The remote client against the local engine on the same work: one
// request at a time through the database interface, and pipelined.
#pragma once

#include <cstddef>
#include <string>

void run_remote_bench(const std::string& dir, size_t keys);
