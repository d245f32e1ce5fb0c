// A slow device for the double-buffering benchmark: reads a FIFO as a tape
// drive takes records, at a fixed rate, holding at most two pages (one record of the pipe
// rule) in the pipe, so that a writer blocks for as long as the device needs for each
// record. Prints the bytes taken and the seconds it was busy.
//
//   rate_sink FIFO BYTES_PER_SECOND
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rate_sink FIFO BYTES_PER_SECOND\n");
        return 2;
    }
    const double rate = std::atof(argv[2]);
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0 || rate <= 0) return 2;
    fcntl(fd, F_SETPIPE_SZ, 8192);
    std::vector<char> buffer(1 << 20);
    using clock = std::chrono::steady_clock;
    clock::time_point start{}, ready{};
    double total = 0;
    bool started = false;
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        const clock::time_point now = clock::now();
        if (!started) {
            start = ready = now;
            started = true;
        }
        total += static_cast<double>(n);
        // The device is busy with what it took, from when it got it: time
        // it stood idle is not made up later. A spin keeps the timing
        // exact where a sleep would round it up.
        if (ready < now) ready = now;
        ready += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(n / rate));
        while (clock::now() < ready) {
        }
    }
    double busy = started ? std::chrono::duration<double>(clock::now() - start).count() : 0;
    std::printf("%.0f %.3f\n", total, busy);
    return 0;
}
