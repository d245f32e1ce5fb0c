// Keys shaped like a real file system, for the catalog benchmark.
#pragma once

#include <string>
#include <vector>

struct bench_key {
    std::string path;
    bool leaf;
};

// About n keys in the order a backup visits them: deep and wide
// directories, and one directory holding n / 10 entries. Deterministic.
std::vector<bench_key> make_bench_keys(size_t n);
