// A recording program for the spooler benchmark: reads standard input at a
// fixed rate, as a writer burning at a fixed speed takes data, sleeping
// between pieces (so its own processor time stays small), and optionally
// stores what it read. Exits 0 at end of input.
//
//   rate_recorder BYTES_PER_SECOND [OUTPUT]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::atof(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: rate_recorder BYTES_PER_SECOND [OUTPUT]\n");
        return 2;
    }
    const double rate = std::atof(argv[1]);
    int out = argc == 3 ? open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    // Pieces of a hundredth of a second of recording, at least one sector.
    size_t piece = size_t(rate / 100);
    if (piece < 2048) piece = 2048;
    std::vector<char> buffer(piece);
    using clock = std::chrono::steady_clock;
    clock::time_point ready = clock::now();
    for (;;) {
        ssize_t n = read(0, buffer.data(), buffer.size());
        if (n < 0) return 1;
        if (n == 0) break;
        if (out >= 0 && write(out, buffer.data(), size_t(n)) != n) return 1;
        // Idle time is not made up later: a drive that ran dry lost it.
        const clock::time_point now = clock::now();
        if (ready < now) ready = now;
        ready += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(n / rate));
        std::this_thread::sleep_until(ready);
    }
    return 0;
}
