// Reading an archive from a medium that seeks (a file, a block device):
// the data of members that are not read is passed over with lseek, and
// what the run prints and restores is what it is when every record is read.
// The medium is a double that serves an archive image from memory and
// counts the reads it is asked for (and where each starts and ends); the
// same double that refuses to seek reads every record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device.h"
#include "testsupport.h"
#include "vorn.h"

namespace {

constexpr std::size_t record_bytes = 30 * 512;   // the default record

struct medium {
    std::string image;
    bool seeks = true;
    off_t at = 0;
    long reads = 0;
    std::string spans;   // "start end" of each read, a line each
    std::string counts_file;
};

medium* g_medium = nullptr;

class medium_double : public vorn::device {
public:
    ssize_t write(const void*, size_t) override {
        errno = EBADF;
        return -1;
    }
    ssize_t read(void* data, size_t n) override {
        ++g_medium->reads;
        off_t size = static_cast<off_t>(g_medium->image.size());
        size_t give = g_medium->at >= size ? 0 : std::min<size_t>(n, static_cast<size_t>(size - g_medium->at));
        std::memcpy(data, g_medium->image.data() + g_medium->at, give);
        g_medium->spans += std::to_string(g_medium->at) + " " + std::to_string(g_medium->at + give) + "\n";
        g_medium->at += static_cast<off_t>(give);
        return static_cast<ssize_t>(give);
    }
    off_t seek(off_t offset, int whence) override {
        if (!g_medium->seeks) {
            errno = ESPIPE;
            return -1;
        }
        off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? g_medium->at : static_cast<off_t>(g_medium->image.size());
        if (base + offset < 0) {
            errno = EINVAL;
            return -1;
        }
        return g_medium->at = base + offset;
    }
    int close() override {
        std::ofstream(g_medium->counts_file) << g_medium->reads << "\n" << g_medium->spans;
        return 0;
    }
    bool is_fifo() const override { return false; }
    bool is_char_device() const override { return false; }
    bool is_regular_file() const override { return true; }
    bool can_seek() const override { return g_medium->seeks; }
    bool is_command() const override { return false; }
    int descriptor() const override { return -1; }
};

struct reading {
    int status = -1;
    std::string out;
    long reads = 0;
    std::vector<std::pair<long long, long long>> spans;   // of each read
};

// Runs vorn with words (the device is "/vmedium") in a child in directory
// where, on the image; stdin is empty.
reading read_image(const std::string& image, bool seeks, const std::string& where, std::vector<std::string> words) {
    const std::string out_file = where + "/.out", counts_file = where + "/.counts";
    pid_t pid = fork();
    if (pid == 0) {
        medium m;
        m.image = image;
        m.seeks = seeks;
        m.counts_file = counts_file;
        g_medium = &m;
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = open("/dev/null", O_RDONLY);
        if (out < 0 || none < 0 || chdir(where.c_str()) != 0) _exit(99);
        dup2(out, 2);
        dup2(none, 0);
        setenv("OUTPUT", "STDERR", 1);
        vorn::set_device_opener([](const vorn::open_request& r) -> std::unique_ptr<vorn::device> {
            if (r.name == "/vmedium") return std::make_unique<medium_double>();
            errno = ENOENT;
            return nullptr;
        });
        words.insert(words.begin(), "vorn");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        vorn::vorn_run(static_cast<int>(words.size()), argv.data());
        _exit(98);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    reading r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = vorntest::read_file(out_file);
    std::istringstream counts(vorntest::read_file(counts_file));
    counts >> r.reads;
    long long start = 0, end = 0;
    while (counts >> start >> end) r.spans.emplace_back(start, end);
    unlink(out_file.c_str());
    unlink(counts_file.c_str());
    return r;
}

class SeekingRead : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Members of every size around a record: empty, a block, just below
        // and above a record, many records.
        ASSERT_EQ(mkdir("tree", 0755), 0);
        const std::size_t sizes[] = {0, 1, 512, record_bytes - 512, record_bytes + 1, 100000, 3 * record_bytes};
        for (int i = 0; i < 24; ++i) {
            std::string data(sizes[i % 7] + (i / 7) * 100000, static_cast<char>('a' + i));
            vorntest::write_file("tree/f" + std::to_string(i), data);
        }
        ASSERT_EQ(symlink("f1", "tree/link"), 0);
        ASSERT_EQ(link("tree/f5", "tree/hard"), 0);
        vorntest::run_result c = vorntest::run({"/usr/lib/vorn/bin/vorn", "cf", dir + "/a.vorn", "tree"});
        ASSERT_EQ(c.status, 0) << c.out << c.err;
        image = vorntest::read_file(dir + "/a.vorn");
        ASSERT_EQ(image.size() % record_bytes, 0u);
    }
    // Runs words on the image read record by record and with seeking, each
    // in a fresh directory (a verification in the directory of the tree);
    // both must print the same and end alike.
    reading both(const std::string& image_used, const std::vector<std::string>& words, const std::string& tag) {
        const bool verify = words[0].find('T') != std::string::npos;
        const std::string reading_dir = verify ? dir : dir + "/every-" + tag, file_dir = verify ? dir : dir + "/file-" + tag;
        mkdir(reading_dir.c_str(), 0755);
        mkdir(file_dir.c_str(), 0755);
        reading every = read_image(image_used, false, reading_dir, words);
        reading file = read_image(image_used, true, file_dir, words);
        EXPECT_EQ(file.status, every.status) << file.out;
        EXPECT_EQ(file.out, every.out);
        return file;
    }
    std::string dir, image;
};

TEST_F(SeekingRead, ListingAndSelectionPassOverDataWithFewReads) {
    const std::size_t records = image.size() / record_bytes;
    struct row {
        std::vector<std::string> words;
        const char* why;
    };
    const row rows[] = {
        {{"tf", "/vmedium"}, "listing"},
        {{"tvf", "/vmedium"}, "long listing"},
        {{"Tf", "/vmedium"}, "plain verification"},
        {{"TTf", "/vmedium", "tree/f3"}, "bit-level verification of one member"},
        {{"xf", "/vmedium", "tree/f20"}, "restore of one member"},
        {{"tf", "/vmedium", "tree/f23"}, "listing of the last member"},
    };
    int n = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        reading file = both(image, r.words, std::to_string(n++));
        EXPECT_EQ(file.status, 0) << file.out;
        EXPECT_LE(file.reads * 4, static_cast<long>(records)) << file.reads << " reads for " << records << " records";
    }
    EXPECT_EQ(vorntest::read_file(dir + "/file-4/tree/f20"), vorntest::read_file(dir + "/tree/f20"));
    EXPECT_EQ(vorntest::read_file(dir + "/every-4/tree/f20"), vorntest::read_file(dir + "/tree/f20"));
}

// Where each header of an archive image lies.
std::set<long long> header_offsets(const std::string& image) {
    std::set<long long> at;
    for (std::size_t off = 0; off + 512 <= image.size() && image[off] != '\0';) {
        at.insert(static_cast<long long>(off));
        unsigned long long size = std::strtoull(image.substr(off + 124, 12).c_str(), nullptr, 8);
        const char type = image[off + 156];
        if (std::strchr("12345", type) != nullptr) size = 0;   // links, devices, directories
        off += 512 + (size + 511) / 512 * 512;
    }
    return at;
}

TEST_F(SeekingRead, AListingCopiesNoBlockBeforeAHeaderInItsRecord) {
    // A record whose first blocks hold only data passed over is read from
    // the next header on; reads still end where records end.
    const std::set<long long> headers = header_offsets(image);
    ASSERT_GT(headers.size(), 20u);
    reading file = both(image, {"tf", "/vmedium"}, "from-header");
    ASSERT_EQ(file.status, 0) << file.out;
    int inside = 0;
    for (const auto& span : file.spans) {
        SCOPED_TRACE(std::to_string(span.first) + "-" + std::to_string(span.second));
        EXPECT_EQ(span.second % static_cast<long long>(record_bytes), 0);
        if (span.first % static_cast<long long>(record_bytes) == 0) continue;
        ++inside;
        EXPECT_EQ(headers.count(span.first), 1u);
    }
    EXPECT_GT(inside, 5);
}

TEST_F(SeekingRead, EveryMemberReadIsComparedWhole) {
    // Verification and restore of everything read every record; seeking
    // changes nothing of what they find.
    reading verify = both(image, {"TTf", "/vmedium"}, "verify");
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_NE(verify.out.find("All files match using byte by byte comparison!!"), std::string::npos) << verify.out;
    reading restore = both(image, {"xf", "/vmedium"}, "restore");
    EXPECT_EQ(restore.status, 0) << restore.out;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "/tree/f" + std::to_string(i);
        EXPECT_EQ(vorntest::read_file(dir + "/file-restore" + name), vorntest::read_file(dir + name)) << name;
    }
}

TEST_F(SeekingRead, ArchiveCutOffInsideAMemberEndsAsWhenRead) {
    // Cut inside the data of a member of many records: at a block boundary
    // (a short last record), inside a block, and right after a header.
    const std::size_t cuts[] = {image.size() / 2 / 512 * 512, image.size() / 2 / 512 * 512 + 100,
                                image.size() - 3 * record_bytes + 512 * 7};
    int n = 0;
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        reading r = both(image.substr(0, cut), {"tvf", "/vmedium"}, "cut" + std::to_string(n++));
        EXPECT_NE(r.status, 0) << r.out;
    }
}

}  // namespace
