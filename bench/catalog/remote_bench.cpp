#include "remote_bench.h"

#include <cstdio>

void run_remote_bench(const std::string&, const std::vector<bench_key>&) {
    printf("remote client: not built yet\n");
}
