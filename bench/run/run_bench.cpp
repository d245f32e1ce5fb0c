// How much the operation adds to an archiver run: the same backup of a tree
// of small files (100,000 by default) made by `vorn` alone, its output going
// to /dev/null, and through run_operation, every output line parsed and
// every file event handed to a callback. Runs alternate; the medians of the
// wall-clock times and their ratio are printed. The aim is a ratio of at
// most 1.05.
//
//   run_bench [--dir DIR] [--files N] [--runs N]
//
// DIR (default /var/tmp/vorn-run-bench) holds the tree, made once and kept,
// and the archives.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archop/archop.h"
#include "run/run.h"
#include "summary/vorn_summary.h"

namespace {

const char VORN[] = "/usr/lib/vorn/bin/vorn";

long files_seen = 0;

int count_files(op_event* event) {
    if (event->file != nullptr && event->file->done) ++files_seen;
    return 0;
}

// A backup operation whose slot 13 is the backup parser; it runs nothing
// else.
class bench_backup : public archop {
public:
    explicit bench_backup(vorn_summary* summary) : archop(nullptr, summary) { op_kind_ = OP_KIND_BACKUP; }
    int load_domain(vdomain*) override { return 0; }
    int load_sequence(vsequence*) override { return 0; }
    int load_job(vjob*) override { return 0; }
    int begin_validation() override { return 0; }
    int validate_medium(int) override { return 0; }
    int check_promotion() override { return 0; }
    int accept_media() override { return 0; }
    int pma(int) override { return 0; }
    int validation_failed() override { return 0; }
    int preparation_failed() override { return 0; }
    int go() override { return 0; }
    int parse_line(const char* line) override { return parse_backup_output(line); }
    void with_callback() {
        callback_ = count_files;
        callback_mode_ = 1;
    }
};

void make_tree(const std::string& root, long files) {
    const std::string marker = root + "/.complete-" + std::to_string(files);
    struct stat st;
    if (stat(marker.c_str(), &st) == 0) return;
    if (system(("rm -rf '" + root + "' && mkdir -p '" + root + "'").c_str()) != 0) exit(1);
    const std::string text(300, 'x');
    for (long i = 0; i < files; ++i) {
        const std::string dir = root + "/d" + std::to_string(i / 1000);
        if (i % 1000 == 0) mkdir(dir.c_str(), 0755);
        std::ofstream(dir + "/file" + std::to_string(i) + ".txt") << text.substr(0, static_cast<size_t>(i % 300));
    }
    std::ofstream(marker) << "done\n";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/var/tmp/vorn-run-bench";
    long files = 100000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--dir") dir = argv[i + 1];
        else if (option == "--files") files = std::atol(argv[i + 1]);
        else if (option == "--runs") runs = std::atoi(argv[i + 1]);
    }
    if (system("mkdir -p /usr/lib/vorn/system/pipes /usr/lib/vorn/lists") != 0) return 1;
    const std::string tree = dir + "/tree";
    fprintf(stderr, "making %ld files in %s (once)\n", files, tree.c_str());
    make_tree(tree, files);
    const std::string command = std::string(VORN) + " -CvfzBG " + dir + "/archive.vorn " + tree;

    std::vector<double> alone, through;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        if (system(("cd /;" + command + " >/dev/null 2>&1").c_str()) != 0) fprintf(stderr, "vorn alone failed\n");
        alone.push_back(seconds_since(start));

        vorn_summary summary;
        bench_backup op(&summary);
        op.with_callback();
        files_seen = 0;
        start = std::chrono::steady_clock::now();
        const int code = run_operation(&op, command.c_str());
        through.push_back(seconds_since(start));
        if (code != 0 || files_seen < files) fprintf(stderr, "run ended with %d, %ld files seen\n", code, files_seen);
        fprintf(stderr, "run %d: alone %.3f s, through the operation %.3f s\n", run + 1, alone.back(),
                through.back());
    }
    const double a = median(alone), t = median(through);
    printf("files: %ld, runs: %d\n", files, runs);
    printf("vorn alone:             %.3f s (median)\n", a);
    printf("through the operation:  %.3f s (median)\n", t);
    printf("ratio:                  %.3f (aim: at most 1.050)\n", t / a);
    return 0;
}
