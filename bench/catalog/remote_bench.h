// The remote client against the local engine on the same keys.
#pragma once

#include <string>
#include <vector>

#include "bench_keys.h"

void run_remote_bench(const std::string& dir, const std::vector<bench_key>& keys);
