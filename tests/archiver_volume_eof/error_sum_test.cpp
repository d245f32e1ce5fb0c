// The error sum of the volume changes and the verification result: only
// the failure that ended a volume counts, never an errno left behind by
// an earlier call that succeeded. A device double hands out the volumes;
// each run of the archiver happens in a child process (death-test style)
// because the archiver ends its runs with exit().
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device.h"
#include "testsupport.h"
#include "vorn.h"

namespace {

// How a volume being read ends: read(2) returns 0, or fails with ENOSPC
// (an unexpected end of the medium).
bool end_fails = false;
int volumes_opened = 0;

std::string volume_file(int n) { return "vol" + std::to_string(n); }

class volume_double : public vorn::device {
public:
    explicit volume_double(int n) : file_(volume_file(n)), image_(vorntest::read_file(file_)) {}
    ssize_t write(const void* data, size_t n) override {
        std::ofstream(file_, std::ios::app | std::ios::binary).write(static_cast<const char*>(data),
                                                                      static_cast<std::streamsize>(n));
        return static_cast<ssize_t>(n);
    }
    ssize_t read(void* data, size_t n) override {
        size_t left = image_.size() - at_;
        if (left == 0 && end_fails) {
            errno = ENOSPC;
            return -1;
        }
        size_t give = n < left ? n : left;
        std::memcpy(data, image_.data() + at_, give);
        at_ += give;
        // A successful call may leave errno as it likes.
        errno = EINTR;
        return static_cast<ssize_t>(give);
    }
    off_t seek(off_t, int) override {
        errno = ESPIPE;
        return -1;
    }
    int close() override { return 0; }
    bool is_fifo() const override { return false; }
    bool is_char_device() const override { return true; }
    bool is_regular_file() const override { return false; }
    bool can_seek() const override { return false; }
    bool is_command() const override { return false; }
    int descriptor() const override { return -1; }

private:
    std::string file_;
    std::string image_;
    size_t at_ = 0;
};

[[noreturn]] void run_vorn(std::vector<std::string> args) {
    setenv("OUTPUT", "STDERR", 1);
    setenv("SWITCH_VOL_CMD", "true", 1);
    vorn::set_device_opener([](const vorn::open_request&) -> std::unique_ptr<vorn::device> {
        return std::make_unique<volume_double>(++volumes_opened);
    });
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    vorn::vorn_run(static_cast<int>(args.size()), argv.data());
}

bool exited(int status) { return WIFEXITED(status); }

struct verify_case {
    const char* name;
    std::vector<std::string> words;
    bool end_fails;
    const char* result;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const verify_case& c, std::ostream* os) { *os << c.name; }

class ErrorSum : public ::testing::TestWithParam<verify_case> {
protected:
    void SetUp() override {
        // A fixed directory: the child of a death test runs the test again
        // up to the statement and must find the same files.
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
        mkdir("/tmp/error_sum", 0755);
        ASSERT_EQ(chdir("/tmp/error_sum"), 0);
        mkdir("tree", 0755);
        for (int i = 0; i < 4; ++i) vorntest::write_file("tree/f" + std::to_string(i), std::string(40960, 'a' + i));
    }
};

TEST_P(ErrorSum, VerificationReportsOnlyTheFailureThatEndedAVolume) {
    // 100 KiB volumes: the archive of the tree takes two.
    EXPECT_EXIT(run_vorn({"vorn", "cfk", "/vdouble", "100", "tree"}), ::testing::ExitedWithCode(0), "TAPE VOLUMES: 2");
    end_fails = GetParam().end_fails;
    std::vector<std::string> words = {"vorn"};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    EXPECT_EXIT(run_vorn(words), exited, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ErrorSum,
    ::testing::Values(
        // Planned changes at the volume size, every successful read leaving
        // errno set: nothing failed.
        verify_case{"Planned", {"Tfk", "/vdouble", "100"}, false, "\nALL OKAY\a!!\n"},
        // The volume simply ends (read returns 0): no error number.
        verify_case{"EndOfData", {"Tf", "/vdouble"}, false, "\nALL OKAY\a!!\n"},
        // The medium ended with ENOSPC: the change carries that error.
        verify_case{"UnexpectedEnd",
                    {"Tf", "/vdouble"},
                    true,
                    "EOF REACHED at offset [^\n]* \\[errno=28\\][^$]*ERROR DURING VERIFICATION!!\a\n"}),
    [](const ::testing::TestParamInfo<verify_case>& info) { return std::string(info.param.name); });

}  // namespace
