// Raw devices (-zDEV) end to end: a loop device archived and restored byte
// for byte, the alignment member, the size given with "#", words that are
// no devices, and RAW_SCRIPT around each device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive_reader.h"
#include "testsupport.h"
#include "vorn_run.h"

using archive_test::member;
using archive_test::vorn;

namespace {

// A loop device over an image file, detached by the kernel once the last
// descriptor (ours) is closed, however the test ends.
class loop_device {
public:
    // Any step that fails returns or leaves the loop with fd_ still -1, so a caller has to ask
    // ready() before using path(). The results of both mknod calls are ignored on purpose: a node
    // that already exists makes mknod fail, and the open that follows decides whether the node is
    // usable.
    explicit loop_device(const std::string& image) {
        mknod("/dev/loop-control", S_IFCHR | 0600, makedev(10, 237));
        int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return;
        int backing = open(image.c_str(), O_RDONLY | O_CLOEXEC);
        // LOOP_CTL_GET_FREE names an unused device but does not reserve it, so another process can
        // configure it before LOOP_CONFIGURE is reached. That race is worth another round, up to
        // ten; a failed ioctl for the number or a failed open ends the search at once.
        for (int attempt = 0; attempt < 10 && fd_ < 0 && backing >= 0; ++attempt) {
            int n = ioctl(control, LOOP_CTL_GET_FREE);
            if (n < 0) break;
            std::string path = "/dev/loop" + std::to_string(n);
            mknod(path.c_str(), S_IFBLK | 0600, makedev(7, static_cast<unsigned>(n)));
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            struct loop_config config {};
            config.fd = static_cast<__u32>(backing);
            // Autoclear makes the kernel detach the image at the last close, which the destructor
            // relies on, as it issues no detach request of its own. The read-only flag fits the
            // image and the device, both opened with O_RDONLY.
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR | LO_FLAGS_READ_ONLY;
            if (ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
                fd_ = fd;
                path_ = path;
            } else {
                close(fd);      // taken by someone else meanwhile: next one
            }
        }
        // The attached loop device holds its own reference to the image, so this descriptor can go
        // although the device stays in use.
        if (backing >= 0) close(backing);
        close(control);
    }
    ~loop_device() {
        if (fd_ >= 0) close(fd_);
    }
    bool ready() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Fixed-seed generator, so a run can be repeated with the same bytes. Unsigned arithmetic wraps
// without undefined behaviour, and bits 16 to 23 are taken because the lowest bits of such a
// generator repeat after short periods. Varied contents make a block that is lost or out of place
// show up in the comparison.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    unsigned v = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        v = v * 1103515245u + 12345u;
        s[i] = static_cast<char>(v >> 16);
    }
    return s;
}

class RawDevice : public ::testing::Test {
protected:
    // The tests use relative names such as a.vorn, so the working directory must be the fresh one
    // before a body runs; a fatal failure here keeps the body from starting.
    void SetUp() override {
        dir_ = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    // Reads the archive from disk again at each call, so it must follow the run that writes
    // a.vorn.
    std::vector<member> members() { return archive_test::read_archive(vorntest::read_file("a.vorn")).members; }
    std::string dir_;
};

// The result points into the caller's vector and is valid as long as that vector is. A test that
// goes on to read the member keeps the vector in a variable; a temporary will do where the pointer
// is just compared with nullptr.
const member* find(const std::vector<member>& ms, const std::string& name) {
    for (const member& m : ms)
        if (m.name == name) return &m;
    return nullptr;
}

TEST_F(RawDevice, LoopDeviceRestoresByteForByte) {
    // 1 << 20 is 1,048,576 bytes, which gives the 2,048 blocks of 512 bytes expected in the
    // output. The -zDEV word carries no "#", so the size has to be found from the device.
    const std::string image = pattern(1 << 20);
    vorntest::write_file("image", image);
    loop_device loop(dir_ + "/image");
    // Setting up a loop device needs privileges that a sandbox may not grant, so its absence skips
    // the test instead of failing it.
    if (!loop.ready()) GTEST_SKIP() << "no loop device in this sandbox";
    vorntest::run_result r = vorn({"cvf", "a.vorn", "-zDEV=" + loop.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("a " + loop.path() + ", 2048 blocks"), std::string::npos) << r.out;
    std::vector<member> ms = members();
    const member* raw = find(ms, loop.path());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->type, 'R');
    EXPECT_EQ(raw->size, image.size());
    EXPECT_EQ(raw->full_size, image.size());
    // The member is marked as raw by its type letter alone; the mode in its header says regular
    // file, not block device.
    EXPECT_EQ(raw->mode & S_IFMT, static_cast<unsigned>(S_IFREG));
    // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of binary data.
    EXPECT_TRUE(raw->data == image);

    // Verified bit by bit against the device itself, its size measured.
    vorntest::run_result v = vorn({"TTvf", "a.vorn"}, "", {"CHANGEDIR=" + dir_});
    EXPECT_EQ(v.status, 0) << v.out;
    EXPECT_NE(v.out.find(loop.path() + ", 2048 blocks (Raw Device)  <V>"), std::string::npos) << v.out;

    ASSERT_EQ(mkdir("out", 0755), 0);
    vorntest::run_result x = vorn({"xvf", "a.vorn", "-zWHERE=" + dir_ + "/out"});
    ASSERT_EQ(x.status, 0) << x.out;
    EXPECT_NE(x.out.find("(Raw Device)"), std::string::npos) << x.out;
    // The device path begins with a slash, so the restored copy is looked for at out/dev/loopN,
    // below the directory given with -zWHERE.
    EXPECT_TRUE(vorntest::read_file("out" + loop.path()) == image);
}

struct align_case {
    const char* name;
    std::size_t before;         // bytes of the file archived before the device
    bool aligned;               // the alignment member is written
};

class Alignment : public RawDevice, public ::testing::WithParamInterface<align_case> {};

// /dev/zero with a size given in blocks stands in for a disk: the member
// holds that many bytes, its header on a 1,024-byte boundary.
TEST_P(Alignment, RawHeaderStartsOnAKilobyte) {
    const align_case& c = GetParam();
    vorntest::write_file("first", std::string(c.before, 'f'));
    // The device word stands before "first" on the command line, yet the checks below expect the
    // file as the first member and the device as the last. 2,048 blocks of 512 bytes make the
    // 1,048,576 bytes checked below.
    vorntest::run_result r = vorn({"cvf", "a.vorn", "-zDEV=/dev/zero#2048", "first"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<member> ms = members();
    ASSERT_EQ(ms.size(), c.aligned ? 3u : 2u);
    EXPECT_EQ(ms[0].name, "first");
    if (c.aligned) {
        EXPECT_EQ(ms[1].name, "/tmp/align_on_k_boundary");
        EXPECT_EQ(ms[1].type, '\0');
        EXPECT_EQ(ms[1].size, 0u);
    }
    const member& raw = ms.back();
    EXPECT_EQ(raw.name, "/dev/zero");
    EXPECT_EQ(raw.type, 'R');
    EXPECT_EQ(raw.size, 1048576u);
    EXPECT_EQ(raw.data, std::string(1048576, '\0'));
    // Blocks before the raw header: each member's header and data blocks.
    std::size_t blocks = 0;
    // The bound i + 1 leaves out the raw member itself. With an empty first file the sum is 1 for
    // its header plus 1 for the alignment member, 2 in all; with 100 bytes it is 1 + (100 + 511) /
    // 512 = 2 without any alignment member. An even count of 512-byte blocks is a multiple of
    // 1,024 bytes.
    for (std::size_t i = 0; i + 1 < ms.size(); ++i) blocks += 1 + (ms[i].size + 511) / 512;
    EXPECT_EQ(blocks % 2, 0u);
}

INSTANTIATE_TEST_SUITE_P(Before, Alignment,
                         ::testing::Values(align_case{"EmptyFileOddBlocks", 0, true},
                                           align_case{"OneDataBlockEven", 100, false}),
                         [](const ::testing::TestParamInfo<align_case>& info) { return std::string(info.param.name); });

TEST_F(RawDevice, WordThatIsNoDeviceIsReportedAndCounted) {
    vorntest::write_file("plain", "not a device\n");
    vorntest::write_file("other", "x\n");
    vorntest::run_result r = vorn({"cvf", "a.vorn", "-zDEV=" + dir_ + "/plain", "other"});
    // A refused device does not stop the run: it is reported, counted in the closing error line,
    // and turns the exit status into 15.
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_NE(r.out.find("a " + dir_ + "/plain (Special -zDEV), Not backed up!!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("vorn: " + dir_ + "/plain must be a character device\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR: 1 File NOT backed up!!"), std::string::npos) << r.out;
    EXPECT_EQ(find(members(), dir_ + "/plain"), nullptr);
}

class RawScript : public RawDevice {
protected:
    // The base SetUp has to come first, since it sets dir_ and changes into it, and the relative
    // mkdir depends on both.
    void SetUp() override {
        RawDevice::SetUp();
        ASSERT_EQ(mkdir("dev", 0755), 0);
        // A zero device whose name holds shell syntax of every kind that a
        // device list can carry (blanks, "," and ";" separate its words).
        device_ = dir_ + "/dev/z$(touch${IFS}injected)`touch${IFS}injected`'q\"&x|y>z";
        // Major 1, minor 5 is the number of /dev/zero on Linux, so the node yields zero bytes
        // under its awkward name. Creating it needs the privilege to make device nodes.
        ASSERT_EQ(mknod(device_.c_str(), S_IFCHR | 0644, makedev(1, 5)), 0);
    }
    // The body runs ahead of the logging line, so a body that exits leaves no trace of that call
    // in the log. Otherwise one line "first argument|second argument" is appended per call.
    void script(const std::string& body) {
        vorntest::write_file("raw.sh", "#!/bin/sh\n" + body + "\nprintf '%s|%s\\n' \"$1\" \"$2\" >> " + dir_ + "/log\n",
                             0755);
    }
    std::string device_;
};

TEST_F(RawScript, RunsAroundTheDeviceWithItsNameQuoted) {
    script("");
    vorntest::run_result r = vorn({"cvf", "a.vorn", "-zDEV=" + device_ + "#16"}, "", {"RAW_SCRIPT=" + dir_ + "/raw.sh"});
    ASSERT_EQ(r.status, 0) << r.out;
    // An exact match shows that the whole name reached the script as one argument, with nothing
    // expanded or split, and that -begin came before -end.
    EXPECT_EQ(vorntest::read_file("log"), "-begin|" + device_ + "\n-end|" + device_ + "\n");
    // Either command substitution in the name would create "injected" in the working directory,
    // and the unquoted "|y>z" would create "z". Checking for both files covers the different ways
    // the name could leak into a shell.
    EXPECT_NE(access("injected", F_OK), 0) << "the device name was run as shell syntax";
    EXPECT_NE(access("z", F_OK), 0);
    std::vector<member> ms = members();
    const member* raw = find(ms, device_);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->type, 'R');
    // "#16" counts blocks: 16 * 512 = 8,192 bytes.
    EXPECT_EQ(raw->size, 8192u);
    EXPECT_NE(r.out.find("Running " + dir_ + "/raw.sh -begin "), std::string::npos) << r.out;
}

TEST_F(RawScript, BeginExitingHundredSkipsTheDevice) {
    // For -begin the script exits before it logs. A call with -end would fail the bracket test,
    // fall through to printf and leave a line, which is why an empty log proves that no -end call
    // was made.
    script("[ \"$1\" = -begin ] && exit 100");
    vorntest::write_file("other", "x\n");
    vorntest::run_result r =
        vorn({"cvf", "a.vorn", "-zDEV=" + device_ + "#16", "other"}, "", {"RAW_SCRIPT=" + dir_ + "/raw.sh"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_EQ(vorntest::read_file("log"), "") << "no -end run after a refused -begin";
    EXPECT_NE(r.out.find("vorn: " + dir_ + "/raw.sh failed [Exit=100] - " + device_ + " skipped!!\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ERROR: 1 File NOT backed up!!"), std::string::npos) << r.out;
    EXPECT_EQ(find(members(), device_), nullptr);
    // Skipping the device must not cost the files named after it.
    EXPECT_NE(find(members(), "other"), nullptr);
}

}  // namespace
