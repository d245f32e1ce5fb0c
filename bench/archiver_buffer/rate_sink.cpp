// A slow device for the double-buffering benchmark: reads a FIFO as a tape
// drive takes records, at a fixed rate. The pipe holds a quarter of a
// millisecond of the device's work (at least two pages), so that a writer
// blocks for as long as the device needs for what it wrote, while the
// hand-overs between writer and device (a wake-up each) stay rare enough
// that the device itself keeps its rate: with two pages at 400 MB/s a
// wake-up was due every 20 us and the device alone ran at a third of its
// rate. Prints the bytes taken and the seconds it was busy.
//
//   rate_sink FIFO BYTES_PER_SECOND
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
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
    double held = rate / 4000;
    if (held < 8192) held = 8192;
    if (held > 1 << 20) held = 1 << 20;
    fcntl(fd, F_SETPIPE_SZ, static_cast<int>(held));
    // Reads do not block: a read that finds nothing waits in poll, and the
    // device's work starts when data is there (or when it is ready again),
    // not after the copy out of the pipe, which a device does while busy.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::vector<char> buffer(1 << 20);
    using clock = std::chrono::steady_clock;
    clock::time_point start{}, ready{};
    double total = 0;
    bool started = false;
    for (;;) {
        clock::time_point now = clock::now();
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p {fd, POLLIN, 0};
            poll(&p, 1, -1);
            now = clock::now();
            n = read(fd, buffer.data(), buffer.size());
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) break;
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
