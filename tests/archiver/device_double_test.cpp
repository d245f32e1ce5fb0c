// The volume layer against a device double that injects end of medium,
// short writes, I/O errors and short reads at chosen records. Each run of
// the archiver happens in a child process (death-test style) because the
// archiver ends its runs with exit().
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "device.h"
#include "header.h"
#include "run_state.h"
#include "testsupport.h"
#include "volume.h"
#include "vorn.h"
#include "../archiver_volume/stdin_feed.h"

namespace {

enum class fault { none, end_of_medium, short_write, io_error, short_read, early_end };

// Faults by record number (0-based, counted over the whole run, across
// volumes). What the double accepts is appended to a capture file.
struct double_plan {
    std::map<int, fault> faults;
    std::string capture;
    int record = 0;
    bool sink_only = false;             // keep the first write, count the rest
    unsigned long long bytes = 0;
    std::string read_image;             // what reads return
    std::size_t read_at = 0;
    bool regular_file = false;          // the double says it is a plain file
    unsigned long long capacity = 0;    // bytes each volume takes (0: no end); then a short count, then ENOSPC
    std::string scratch;                // a real file behind the plain file's descriptor (for ftruncate)
};

double_plan* plan = nullptr;

class device_double : public vorn::device {
public:
    device_double() {
        if (plan->regular_file) fd_ = ::open(plan->scratch.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    ~device_double() override {
        if (fd_ >= 0) ::close(fd_);
    }
    ssize_t write(const void* data, size_t n) override {
        if (plan->capacity) {
            // A disk that fills: what fits is taken, the next call fails.
            if (taken_ == plan->capacity) {
                errno = ENOSPC;
                return -1;
            }
            n = n < plan->capacity - taken_ ? n : static_cast<size_t>(plan->capacity - taken_);
            taken_ += n;
        }
        fault f = take_fault();
        if (f == fault::end_of_medium) {
            errno = ENOSPC;
            return -1;
        }
        if (f == fault::io_error) {
            errno = EIO;
            return -1;
        }
        size_t keep = f == fault::short_write ? 100 : n;
        plan->bytes += keep;
        if (!plan->sink_only || plan->bytes == keep) {
            std::ofstream out(plan->capture, std::ios::app | std::ios::binary);
            out.write(static_cast<const char*>(data), static_cast<std::streamsize>(keep));
        }
        return static_cast<ssize_t>(keep);
    }
    ssize_t read(void* data, size_t n) override {
        fault f = take_fault();
        if (f == fault::io_error) {
            errno = EIO;
            return -1;
        }
        size_t left = plan->read_image.size() - plan->read_at;
        size_t give = n < left ? n : left;
        if (f == fault::short_read && give > 1024) give = 1024;
        if (f == fault::early_end) give = 0;
        std::memcpy(data, plan->read_image.data() + plan->read_at, give);
        plan->read_at += give;
        return static_cast<ssize_t>(give);
    }
    off_t seek(off_t, int) override {
        errno = ESPIPE;
        return -1;
    }
    int close() override { return 0; }
    bool is_fifo() const override { return false; }
    bool is_char_device() const override { return !plan->regular_file; }   // like a tape
    bool is_regular_file() const override { return plan->regular_file; }
    bool can_seek() const override { return false; }
    bool is_command() const override { return false; }
    int descriptor() const override { return fd_; }

private:
    int fd_ = -1;
    unsigned long long taken_ = 0;
    fault take_fault() {
        auto it = plan->faults.find(plan->record++);
        if (it == plan->faults.end()) return fault::none;
        fault f = it->second;
        plan->faults.erase(it);
        return f;
    }
};

void install_double() {
    vorn::set_device_opener([](const vorn::open_request& r) -> std::unique_ptr<vorn::device> {
        if (r.name == "/vdouble") return std::make_unique<device_double>();
        errno = ENOENT;
        return nullptr;
    });
}

// Runs the archiver in this (child) process with the double in place.
[[noreturn]] void run_vorn(std::vector<std::string> args) {
    setenv("OUTPUT", "STDERR", 1);
    install_double();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    vorn::vorn_run(static_cast<int>(args.size()), argv.data());
}

class DeviceDouble : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed directory: death tests re-run the test up to the statement
        // in a child, which must find the same files.
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
        dir = "/tmp/device_double";
        mkdir(dir.c_str(), 0755);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        mkdir("tree", 0755);
        // 40 KiB each: several 15 KiB records per file.
        for (int i = 0; i < 4; ++i) vorntest::write_file("tree/f" + std::to_string(i), std::string(40960, 'a' + i));
        owned.capture = dir + "/capture";
        unlink(owned.capture.c_str());
        plan = &owned;
    }
    std::string captured() { return vorntest::read_file(owned.capture); }
    std::string dir;
    double_plan owned;
};

}  // namespace

TEST_F(DeviceDouble, EndOfMediumContinuesOnTheNextVolumeWithTheSameRecord) {
    owned.faults[3] = fault::end_of_medium;
    setenv("SWITCH_VOL_CMD", "true", 1);
    EXPECT_EXIT(run_vorn({"vorn", "cvfk", "/vdouble", "10000", "tree"}), ::testing::ExitedWithCode(0),
                "UNEXPECTED\\.\\.\\. NO MORE SPACE on /vdouble \\[System error 28\\]"
                "\nExpected 9990 Kilobytes, but ran out of room unexpectedly\\.\nPlease change 'k' option to 45  next time!!"
                "\nRecoverable\\.\\.\\.\n");
    archive_test::archive a = archive_test::read_archive(captured());
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.members.size(), 5u);
    for (const auto& m : a.members)
        if (m.name != "tree") {
            EXPECT_EQ(m.data, std::string(40960, static_cast<char>(m.name.back() - '0' + 'a'))) << m.name;
        }
}

TEST_F(DeviceDouble, EndOfMediumRefusedBySwitchCommandEndsWithTwo) {
    owned.faults[2] = fault::end_of_medium;
    setenv("SWITCH_VOL_CMD", "exit 100", 1);
    EXPECT_EXIT(run_vorn({"vorn", "cvf", "/vdouble", "tree"}), ::testing::ExitedWithCode(2),
                "SWITCH_VOL_CMD failed \\[Exit=100\\] - must quit!");
}

TEST_F(DeviceDouble, SwitchCommandThatFailsOtherwiseNeverCountsAsSwitched) {
    owned.faults[2] = fault::end_of_medium;
    setenv("SWITCH_VOL_CMD", "exit 3", 1);
    EXPECT_EXIT(run_vorn({"vorn", "cvf", "/vdouble", "tree"}), ::testing::ExitedWithCode(2),
                "SWITCH_VOL_CMD failed \\[Exit=3\\] - must quit!");
}

TEST_F(DeviceDouble, ShortWriteInTheMiddleOfARecordIsFatal) {
    owned.faults[2] = fault::short_write;
    EXPECT_EXIT(run_vorn({"vorn", "cvf", "/vdouble", "tree"}), ::testing::ExitedWithCode(4),
                "vorn: Tape Write ERROR at offset 30.0K\n\nvorn: Tried to write 15360 bytes, but 100 were actually "
                "written\n");
}

TEST_F(DeviceDouble, IoErrorIsAHardWriteError) {
    owned.faults[1] = fault::io_error;
    EXPECT_EXIT(run_vorn({"vorn", "cvfk", "/vdouble", "100000", "tree"}), ::testing::ExitedWithCode(4),
                "vorn: Tape Write ERROR 5 occurred because\\.\\.\\.Input/output error \nOffset is 15.0K\n"
                "\nRoom left is 97.63Mb\n");
}

TEST_F(DeviceDouble, WriteErrorOnAFreshVolumeOffersTheRetryMenu) {
    // Volume 1 holds 4 records; the first write on volume 2 fails, and the
    // operator chooses to try again: the run goes on and the archive is whole.
    owned.faults[4] = fault::io_error;
    setenv("SWITCH_VOL_CMD", "true", 1);
    EXPECT_EXIT(
        {
            volume_test::feed_stdin("1\n");
            run_vorn({"vorn", "cvfk", "/vdouble", "60", "tree"});
        },
        ::testing::ExitedWithCode(0),
        "Tape Write ERROR 5 occurred.*\nChoose:\n  1\\) Try again\n  2\\) Format device\n  3\\) Exit\nSelect:");
    archive_test::archive a = archive_test::read_archive(captured());
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.members.size(), 5u);
}

TEST_F(DeviceDouble, AcceptedHardReadErrorNamesTheMemberThatMayBeCorrupt) {
    vorntest::run_result c = vorntest::run({"/usr/lib/vorn/bin/vorn", "cf", dir + "/image.tar", "tree/f0"});
    ASSERT_EQ(c.status, 0) << c.out;
    owned.read_image = vorntest::read_file(dir + "/image.tar");
    owned.faults[1] = fault::io_error;   // the second record: inside the data of tree/f0
    EXPECT_EXIT(
        {
            volume_test::feed_stdin("y\n");
            run_vorn({"vorn", "tvf", "/vdouble"});
        },
        [](int status) { return WIFEXITED(status); },
        "Hard Error Reading /vdouble at offset 15.0K\nError 5 occurred.*ERROR RECOVERY\\? \\(y/n\\): "
        "File tree/f0 may have CORRUPT DATA\n");
}

TEST_F(DeviceDouble, UnlimitedVolumeNeverChangesPastFiveHundredTwelveGibibytes) {
    // The default volume counts as unlimited: more records than the old
    // default size of 1,073,741,824 blocks never ask for another volume.
    setenv("SWITCH_VOL_CMD", "exit 100", 1);
    vorn::g_run.blocking_factor = 30;
    vorn::g_run.drives.assign(1, vorn::drive{});
    ASSERT_TRUE(vorn::g_run.drives[0].unlimited);
    vorn::g_vol.unlimited = vorn::g_run.drives[0].unlimited;
    vorn::g_vol.written_this_volume = 1073741824ULL - 60;
    for (int i = 0; i < 10; ++i) vorn::count_record();
    EXPECT_EQ(vorn::g_vol.volume_number, 1u);
    EXPECT_GT(vorn::g_vol.written_this_volume, 1073741824ULL);
}

TEST_F(DeviceDouble, ShortReadsAreGatheredIntoWholeRecords) {
    // Read side: an archive image handed out in pieces.
    std::string image(15360 * 3, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i % 251);
    owned.read_image = image;
    owned.faults[0] = fault::short_read;
    vorn::g_run.blocking_factor = 30;
    vorn::g_run.drives.assign(1, vorn::drive{"/vdouble", 0, true});
    ASSERT_TRUE(vorn::allocate_record_buffer());
    install_double();
    vorn::open_volume("/vdouble", O_RDONLY);
    std::string got;
    for (int i = 0; i < 60; ++i) got.append(reinterpret_cast<const char*>(vorn::next_block()), 512);
    EXPECT_EQ(got, image.substr(0, got.size()));
    vorn::close_volume();
}

TEST_F(DeviceDouble, MediumEndingInsideTheLastRecordAfterTheEndBlock) {
    // A record cut short after the end block: accepted with a warning.
    unsigned char end[512];
    vorn::make_end_marker(end);
    owned.read_image = std::string(1024, '\0');
    owned.read_image.replace(0, 512, reinterpret_cast<char*>(end), 512);
    owned.faults[0] = fault::short_read;
    owned.faults[1] = fault::early_end;
    vorn::g_run.blocking_factor = 30;
    vorn::g_run.drives.assign(1, vorn::drive{"/vdouble", 0, true});
    ASSERT_TRUE(vorn::allocate_record_buffer());
    install_double();
    setenv("OUTPUT", "STDERR", 1);
    testing::internal::CaptureStderr();
    vorn::open_volume("/vdouble", O_RDONLY);
    const unsigned char* first = vorn::next_block();
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(vorn::is_end_marker(first));
    EXPECT_NE(out.find("vorn: WARNING - last block was slightly shorter than expected [Shorted 2]\n"
                       "      A block size other than 30 was used when this archive was created.\n"),
              std::string::npos)
        << out;
}

TEST_F(DeviceDouble, SparseFileAboveEightGibibytesIsArchivedWhole) {
    // Sparse: no real data is stored; the archive streams into the sink,
    // which keeps only the first records and counts the rest.
    const unsigned long long size = (8ULL << 30) + 1000;
    int fd = open("big", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    ASSERT_EQ(pwrite(fd, "tail", 4, static_cast<off_t>(size - 4)), 4);
    close(fd);
    owned.sink_only = true;
    std::string count_file = dir + "/count";
    EXPECT_EXIT(
        {
            atexit([] {
                std::ofstream(plan->capture + ".count") << plan->bytes;
            });
            run_vorn({"vorn", "cvfb", "/vdouble", "2048", "big"});
        },
        ::testing::ExitedWithCode(0), "FILES: 1");
    std::string head = captured();
    ASSERT_GE(head.size(), 512u);
    archive_test::member m = archive_test::read_header(reinterpret_cast<const unsigned char*>(head.data()));
    EXPECT_TRUE(m.checksum_ok);
    EXPECT_EQ(static_cast<unsigned char>(head[124]), 0x80) << "base-256 size above 8 GiB";
    EXPECT_EQ(static_cast<unsigned char>(head[265]), 0x80);
    EXPECT_EQ(m.size, size);
    EXPECT_EQ(m.full_size, size);
    // Header, data blocks, end block, padded to whole 1 MiB records.
    unsigned long long blocks = 1 + (size + 511) / 512 + 1;
    unsigned long long records = (blocks + 2047) / 2048;
    EXPECT_EQ(vorntest::read_file(owned.capture + ".count"), std::to_string(records * 2048 * 512));
}

namespace {

// One run onto a plain file that fills up, records gathered into large
// writes or written one by one: the exit status, the messages up to the
// summary (which holds times) and every byte the file took.
struct filled_run {
    int status = -1;
    std::string messages;
    std::string stream;
};

filled_run run_onto_filling_file(double_plan& p, bool one_by_one, const std::vector<std::string>& args) {
    unlink(p.capture.c_str());
    std::string log = p.capture + ".messages";
    pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(log.c_str(), "w", stderr)) _exit(99);
        vorn::g_vol.gathering_off = one_by_one;
        run_vorn(args);
    }
    filled_run r;
    int status = 0;
    waitpid(child, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.messages = vorntest::read_file(log);
    r.messages = r.messages.substr(0, r.messages.find("Backup Summary"));
    r.stream = vorntest::read_file(p.capture);
    return r;
}

}  // namespace

TEST_F(DeviceDouble, PlainFileThatFillsUpMeetsTheSameEndAsRecordByRecord) {
    // Records of 15 KiB; the disk fills at a record's end or inside a
    // record. A file without volume size on a full file system can take no
    // further volume, whoever would answer for one: the run ends on the
    // write error and names the file system.
    struct end_case {
        const char* what;
        const char* keys;
        unsigned long long capacity;
        const char* switch_command;
        int status;
        const char* says;
    };
    const end_case cases[] = {
        {"full after whole records", "cvf", 3 * 15360, "true", 4, "is FULL: no further volume can go there"},
        {"full after whole records, quiet", "cf", 3 * 15360, "true", 4, "is FULL: no further volume can go there"},
        {"full after whole records, an operator who would refuse", "cvf", 3 * 15360, "exit 100", 4,
         "is FULL: no further volume can go there"},
        {"full inside a record", "cvf", 3 * 15360 + 100, "true", 4, "but 100 were actually written"},
        {"full inside the first record", "cf", 100, "true", 4, "but 100 were actually written"},
    };
    owned.regular_file = true;
    owned.scratch = dir + "/scratch";
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.what);
        owned.capacity = c.capacity;
        setenv("SWITCH_VOL_CMD", c.switch_command, 1);
        filled_run alone = run_onto_filling_file(owned, true, {"vorn", c.keys, "/vdouble", "tree"});
        filled_run gathered = run_onto_filling_file(owned, false, {"vorn", c.keys, "/vdouble", "tree"});
        EXPECT_EQ(alone.status, c.status) << alone.messages;
        EXPECT_NE(alone.messages.find(c.says), std::string::npos) << alone.messages;
        EXPECT_EQ(gathered.status, alone.status);
        EXPECT_EQ(gathered.messages, alone.messages);
        EXPECT_TRUE(gathered.stream == alone.stream) << gathered.stream.size() << " bytes against " << alone.stream.size();
    }
    unsetenv("SWITCH_VOL_CMD");
}
