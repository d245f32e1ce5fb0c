// Speed of the member codec next to ncompress (compress -b13, the width
// our members use, and compress -dc) on text, binaries and random data.
// Prints MB/s of uncompressed data for each, medians of a few runs.
#include "lzw.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vorn::lzw;
using clock_type = std::chrono::steady_clock;

// 24 MiB, the upper limit for each set of input data. The random set takes half of it, and the mix
// a third from each of the other sets.
constexpr std::size_t set_size = 24u << 20;
// Odd, so that the median is one of the measured times.
constexpr int runs = 3;

// Keeps the compressed stream in memory, where bench needs it again for decompressing and for the
// size.
struct string_output : output {
    std::string data;
    bool write(const std::uint8_t* p, std::size_t n) override {
        data.append(reinterpret_cast<const char*>(p), n);
        return true;
    }
};

// Accepts and drops everything, so that storing the output does not count in the time measured.
struct null_output : output {
    bool write(const std::uint8_t*, std::size_t) override { return true; }
};

// Concatenates regular files of a directory tree until limit bytes.
void gather(const std::string& dir, std::string& into, std::size_t limit, bool (*wanted)(const std::string&)) {
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    // readdir gives names in no fixed order; sorting makes repeated runs on the same tree gather
    // the same bytes.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        if (into.size() >= limit)
            break;
        std::string path = dir + "/" + n;
        struct stat st;
        // lstat does not follow symbolic links, so a link is neither a directory nor a regular
        // file here and is passed over. That rules out loops and files gathered twice through
        // links.
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            gather(path, into, limit, wanted);
        } else if (S_ISREG(st.st_mode) && wanted(path)) {
            std::ifstream f(path, std::ios::binary);
            std::ostringstream s;
            s << f.rdbuf();
            into += s.str();
        }
    }
    // The limit is tested only between files and each file is read whole, so the last one may
    // overshoot and is cut here. The min keeps resize from padding a shorter string with zeros.
    into.resize(std::min(into.size(), limit));
}

bool any_file(const std::string&) { return true; }
bool text_file(const std::string& p) {
    auto ends = [&p](const char* s) {
        std::string e(s);
        return p.size() > e.size() && p.compare(p.size() - e.size(), e.size(), e) == 0;
    };
    // Packed formats are ruled out first, because the "/doc/" test below takes any name:
    // /usr/share/doc/x/changelog.gz would otherwise count as text.
    if (ends(".gz") || ends(".bz2") || ends(".xz") || ends(".png") || ends(".jpg") || ends(".pdf"))
        return false;
    return ends(".h") || ends(".txt") || ends(".html") || ends(".py") || ends(".pl") || ends(".pm") ||
           p.find("/doc/") != std::string::npos;
}

// The middle of the sorted times ignores a single outlier: 0.9, 1.0 and 4.0 seconds give 1.0.
double median_seconds(const std::function<void()>& job) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto start = clock_type::now();
        job();
        t.push_back(std::chrono::duration<double>(clock_type::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

std::string temp_path(const char* tag) {
    std::string p = std::string("/tmp/lzw_bench_") + tag + "_XXXXXX";
    // mkstemp writes the final name over the X characters in place and creates the file, which
    // reserves the name. The caller writes to it later by path and has to unlink it.
    int fd = mkstemp(&p[0]);
    if (fd < 0) {
        perror("mkstemp");
        std::exit(1);
    }
    close(fd);
    return p;
}

void write_all(const std::string& path, const std::string& data) {
    // The temporary stream is flushed and closed at the end of this statement, so the commands
    // that follow find the whole file.
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

// A failing command is reported but does not stop the benchmark, and its time is still counted, so
// a message here makes the figure beside it meaningless.
void run_line(const std::string& line) {
    if (std::system(line.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", line.c_str());
}

std::uint64_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

// Only our compressor, from memory in compress_fd's piece size, so that
// perf stat counts nothing else: lzw_bench compress-only. member is the
// size of the streams the data is cut into (0: one stream), since a run
// starts a stream for every compressed file.
void compress_only(const char* name, const std::string& data, compressor& comp, std::size_t member = 0) {
    null_output sink;
    const double mb = double(data.size()) / (1 << 20);
    const std::size_t stream = member ? member : data.size();
    std::uint64_t out = 0;
    unsigned clears = 0;
    double seconds = median_seconds([&] {
        // Reset in each run, so that the totals printed are those of one run and not the sum of
        // all.
        out = 0;
        clears = 0;
        for (std::size_t start = 0; start < data.size(); start += stream) {
            const std::size_t end = std::min(data.size(), start + stream);
            comp.begin(sink);
            for (std::size_t at = start; at < end; at += 2048)
                comp.feed(reinterpret_cast<const std::uint8_t*>(data.data()) + at, std::min<std::size_t>(2048, end - at));
            comp.finish();
            // The counts are per stream, so they are added up before the next begin.
            out += comp.stream_counts().bytes_out;
            clears += comp.stream_counts().clears;
        }
    });
    std::string label = name;
    if (member)
        label += " in " + std::to_string(member >> 10) + " KB members";
    std::printf("%-25s %7.1f MB | compress: ours %7.1f MB/s (%5.1f%%, %u clears)\n", label.c_str(), mb, mb / seconds,
                100.0 * double(out) / double(data.size()), clears);
}

// The steps share the packed file, so their order matters: the tool's own output is measured and
// decompressed before our stream replaces it for the last timing.
void bench(const char* name, const std::string& data, compressor& comp, decompressor& dec) {
    const double mb = double(data.size()) / (1 << 20);
    // Both sides read the data from a file in /tmp (page cache), ours the
    // way the member writer does (compress_fd, 2,048-byte reads); the tools'
    // process start is negligible next to the data.
    const std::string plain = temp_path("in"), packed = temp_path("z");
    write_all(plain, data);
    string_output z;
    double ours_c = median_seconds([&] {
        // Emptied for each run, so z ends up holding one stream. The reserve leaves room for data
        // that grows when compressed, such as noise, and keeps reallocation out of the time.
        z.data.clear();
        z.data.reserve(data.size() + data.size() / 2);
        int fd = open(plain.c_str(), O_RDONLY);
        int error = 0;
        comp.compress_fd(fd, z, &error);
        close(fd);
    });
    null_output sink;
    bool ok = true;
    double ours_d = median_seconds([&] {
        memory_input in(z.data.data(), z.data.size(), 65536);
        // After one failure ok stays false and the remaining runs skip the work, so a speed marked
        // FAILED says nothing.
        ok = ok && dec.decompress(in, sink, std::int64_t(data.size())) == status::ok;
    });

    double nc_c = median_seconds([&] { run_line("compress -c -f -b13 < " + plain + " > " + packed); });
    const std::uint64_t nc_size = file_size(packed);
    double nc_d = median_seconds([&] { run_line("compress -dc < " + packed + " > /dev/null"); });
    // Lets the tool decode our stream, which gives its speed on it and reports an error if the
    // command rejects it.
    write_all(packed, z.data);
    double nc_d_ours = median_seconds([&] { run_line("compress -dc < " + packed + " > /dev/null"); });
    unlink(plain.c_str());
    unlink(packed.c_str());

    // All speeds divide the uncompressed size by the time, for decompression too, so the columns
    // can be compared directly.
    std::printf("%-9s %7.1f MB | compress: ours %7.1f MB/s (%5.1f%%)  compress -b13 %7.1f MB/s (%5.1f%%)"
                " | decompress: ours %7.1f MB/s%s  compress -dc %7.1f MB/s (ours' stream %7.1f MB/s)\n",
                name, mb, mb / ours_c, 100.0 * double(z.data.size()) / double(data.size()), mb / nc_c,
                100.0 * double(nc_size) / double(data.size()), mb / ours_d, ok ? "" : " (FAILED)", mb / nc_d,
                mb / nc_d_ours);
}

}  // namespace

int main(int argc, char** argv) {
    const bool only_ours = argc > 1 && std::string(argv[1]) == "compress-only";
    auto comp = compressor::create();
    auto dec = decompressor::create();
    if (!comp || !dec)
        return 8;

    std::string text, binaries, noise(set_size / 2, '\0');
    gather("/usr/include", text, set_size, text_file);
    gather("/usr/share/doc", text, set_size, text_file);
    gather("/usr/bin", binaries, set_size, any_file);
    // A fixed seed gives the same noise in every run.
    std::uint32_t seed = 1;
    for (auto& c : noise) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte, since the low bits of such a generator repeat after short periods;
        // the lowest one just alternates.
        c = char(seed >> 24);
    }
    // substr takes what there is if a set is shorter than 8 MiB, so on a system with few files the
    // mix is smaller and leans towards noise.
    std::string mix = text.substr(0, set_size / 3) + binaries.substr(0, set_size / 3) + noise.substr(0, set_size / 3);

    std::printf("sizes after compression in %% of the input; MB/s of uncompressed data, median of %d runs\n", runs);
    const std::pair<const char*, const std::string*> sets[] = {
        {"text", &text}, {"binaries", &binaries}, {"random", &noise}, {"mix", &mix}};
    for (const auto& [name, data] : sets) {
        if (only_ours) {
            compress_only(name, *data, *comp);
            // The same data again as small members, to compare with the single long stream above.
            compress_only(name, *data, *comp, 8192);
        } else
            bench(name, *data, *comp, *dec);
    }
    return 0;
}
