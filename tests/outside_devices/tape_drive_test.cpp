// The tape, query and multi-dataset stand-ins on a tape drive: the virtual
// tape, registered as a resource with its no-rewind and data nodes, is asked
// and set through the driver and SCSI commands, one process per command, and
// a fixture adds what the drive cannot show.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testsupport.h"
#include "virtual_tape.h"

using namespace vorntest;

namespace {

// utility() joins the program name straight onto this, so the closing slash has to stay.
const std::string BIN = "/usr/lib/vorn/bin/";

// Takes KEY="value" lines apart by position. VT_MEDIA="1" is 12 characters with '=' at 8, so the
// value starts at 10 and is 12 - 8 - 3 = 1 character long. The quotes are dropped without being
// looked at, and a repeated key keeps its last value.
std::map<std::string, std::string> replies(const std::string& out) {
    std::map<std::string, std::string> values;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        // A last line without a newline is still read; at then passes the end and the loop stops.
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        const size_t eq = line.find('=');
        // The '=' and two quotes must be there, or the unsigned length below would wrap round.
        // KEY="" just passes and gives an empty value.
        if (eq != std::string::npos && line.size() >= eq + 3)
            values[line.substr(0, eq)] = line.substr(eq + 2, line.size() - eq - 3);
        at = end + 1;
    }
    return values;
}

// Arguments travel as separate words and not through a shell, so they need no quoting.
run_result utility(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = "") {
    std::vector<std::string> argv{BIN + program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input);
}

// GoogleTest builds a new fixture object for each test, so each starts with a fresh tape under the
// name vt0 and settings made in one test do not carry over.
class TapeDrive : public ::testing::Test {
protected:
    void SetUp() override {
        vtape::tape_setup setup;
        // Three datasets, each closed by its file mark. Positions count from 0, so "three" is
        // dataset 2.
        setup.entries = {vtape::virtual_tape::record("one"), vtape::virtual_tape::file_mark(),
                         vtape::virtual_tape::record("two"), vtape::virtual_tape::file_mark(),
                         vtape::virtual_tape::record("three"), vtape::virtual_tape::file_mark()};
        tape_ = std::make_unique<vtape::virtual_tape>(setup);
        // The node names come from the tape object, so it is built before it is registered. If
        // this fails, GoogleTest skips the test body.
        ASSERT_EQ(utility("vorn.resmgr", {"-update", "tape", "vt0", "-dnode", tape_->device(),
                                          "-nrnode", tape_->norewind_device()})
                      .status,
                  0);
    }
    // Asks in a new process on each call, so what one command set must have reached the drive to
    // show up here. EXPECT is used because ASSERT does not compile in a function that returns a
    // value.
    std::map<std::string, std::string> state() {
        run_result r = utility("vorn.tape", {"-terse", "-t", "alpha:vt0"});
        EXPECT_EQ(r.status, 0) << r.err;
        return replies(r.out);
    }
    std::unique_ptr<vtape::virtual_tape> tape_;
};

}  // namespace

TEST_F(TapeDrive, StateAndSettingsComeFromTheDrive) {
    // Indexing with [] gives "" for a key that was not printed, so a missing key fails its
    // comparison like a wrong value.
    auto s = state();
    EXPECT_EQ(s["VT_RETCODE"], "0");
    EXPECT_EQ(s["VT_BLOCKSIZE"], "0");
    EXPECT_EQ(s["VT_COMPRESSION"], "0");
    EXPECT_EQ(s["VT_CPART"], "0");
    EXPECT_EQ(s["VT_MEDIA"], "1");
    EXPECT_EQ(s["VT_WPROT"], "0");
    EXPECT_EQ(s["VT_MEDIATYPE"], "1");

    // Settings reach the drive itself, and the next process sees them.
    EXPECT_EQ(utility("vorn.tape", {"-terse", "-arg", "1024", "-B", "vt0"}).status, 0);
    // The drive has compression on or off: the 3 given here is read back as 1.
    EXPECT_EQ(utility("vorn.tape", {"-terse", "-arg", "3", "-C", "vt0"}).status, 0);
    s = state();
    EXPECT_EQ(s["VT_BLOCKSIZE"], "1024");
    EXPECT_EQ(s["VT_COMPRESSION"], "1");
    // Looks at the medium without any utility, so a setting that was merely remembered elsewhere
    // would fail here.
    vtape::medium_state m = tape_->medium();
    EXPECT_EQ(m.block_size, 1024u);
    EXPECT_TRUE(m.compression);
    EXPECT_EQ(utility("vorn.tape", {"-terse", "-arg", "0", "-B", "vt0"}).status, 0);
    EXPECT_EQ(utility("vorn.tape", {"-terse", "-arg", "0", "-C", "vt0"}).status, 0);
    s = state();
    EXPECT_EQ(s["VT_BLOCKSIZE"], "0");
    EXPECT_EQ(s["VT_COMPRESSION"], "0");

    // The test drive has no partitions: setting one fails.
    EXPECT_EQ(utility("vorn.tape", {"-terse", "-arg", "1", "-S", "vt0"}).status, 1);

    // Unload, then eject and load again.
    run_result unload = utility("vorn.tape", {"-U", "vt0"});
    EXPECT_EQ(unload.status, 0) << unload.err;
    // Both programs must see the empty drive, as each has its own way of reporting it.
    EXPECT_EQ(state()["VT_MEDIA"], "0");
    EXPECT_EQ(replies(utility("vorn.query", {"-terse", "-i", "vt0"}).out)["VT_MEDIA"], "0");
    EXPECT_EQ(utility("vorn.tape", {"-terse", "-,", "vt0"}).status, 0);
    EXPECT_EQ(state()["VT_MEDIA"], "1");

    run_result id = utility("vorn.tape", {"-terse", "-i", "vt0"});
    EXPECT_EQ(replies(id.out)["VT_VENDOR"], "VORNTEST") << id.out;
    EXPECT_EQ(replies(id.out)["VT_DEVTYPE"], "1") << id.out;
}

TEST_F(TapeDrive, DatasetsAreCountedAndReachedOnTheDrive) {
    run_result r = utility("vorn.multi", {"-terse", "show", "vt0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "VM_DATASETS=\"3\"\n");
    EXPECT_EQ(state()["VT_FILENO"], "0");  // counting rewinds

    // Dataset 2 lies behind two file marks, hence file number 2, block 0.
    EXPECT_EQ(utility("vorn.multi", {"po", "2", "vt0"}).status, 0);
    auto s = state();
    EXPECT_EQ(s["VT_FILENO"], "2");
    EXPECT_EQ(s["VT_BLKNO"], "0");
    // Reading through the no-rewind node goes on at the third dataset.
    r = run({"/bin/sh", "-c", "head -c 100 " + tape_->norewind_device()});
    // head asks for 100 bytes, but the file mark ends the reading after 5. It also shows that the
    // state() call in between left the position alone.
    EXPECT_EQ(r.out, "three");
    EXPECT_EQ(utility("vorn.multi", {"po", "3", "vt0"}).status, 0);  // behind the last: append
    // With three datasets, 0 to 2 hold data and 3 is the end of the data; 4 has no place on the
    // tape.
    EXPECT_EQ(utility("vorn.multi", {"po", "4", "vt0"}).status, 1);
}

TEST_F(TapeDrive, FixtureKeysStandInForWhatTheDriveCannotShow) {
    sh("mkdir -p /etc/vorntest/devices");
    // These values differ from the drive's own (no write protection, three datasets), so the
    // checks can tell which source answered.
    write_file("/etc/vorntest/devices/vt0", "VT_WPROT=1\nVT_CAPT0=4000000\nVM_DATASETS=7\n");
    auto s = state();
    EXPECT_EQ(s["VT_WPROT"], "1");
    EXPECT_EQ(s["VT_CAPT0"], "4000000");
    EXPECT_EQ(s["VT_BLOCKSIZE"], "0");  // still the drive's
    EXPECT_EQ(utility("vorn.multi", {"-terse", "show", "vt0"}).out, "VM_DATASETS=\"7\"\n");
    EXPECT_EQ(utility("vorn.tape", {"-terse", "-arg", "512", "-B", "vt0"}).status, 0);
    // The setting goes to the drive, while the fixture file must stay as it was, byte for byte.
    EXPECT_EQ(tape_->medium().block_size, 512u);
    EXPECT_EQ(read_file("/etc/vorntest/devices/vt0"), "VT_WPROT=1\nVT_CAPT0=4000000\nVM_DATASETS=7\n");
    auto q = replies(utility("vorn.query", {"-i", "vt0"}).out);
    EXPECT_EQ(q["VT_WPROT"], "1");
    // count() is used because [] would add the key it looks for.
    EXPECT_EQ(q.count("VT_BLOCKSIZE"), 0u);
    // The whole log is compared, in call order: state(), show, the block size and the query. Calls
    // of vorn.tape are noted without the program name. Another command added above needs its line
    // here.
    EXPECT_EQ(read_file("/etc/vorntest/devices/vt0.log"),
              "-terse -t alpha:vt0\n"
              "vorn.multi -terse show vt0\n"
              "-terse -arg 512 -B vt0\n"
              "vorn.query -i vt0\n");
}

TEST_F(TapeDrive, DataCommandsWriteAndReadRecords) {
    // 70000 = 2 * 32768 + 4464, so the third record is only partly filled by the stream.
    const std::string stream(70000, 'x');
    EXPECT_EQ(utility("vorn.tape", {"-arg", "64", "-w", "alpha:vt0"}, stream).status, 0);
    vtape::medium_state m = tape_->medium();
    // The entries are indexed below, so a wrong count has to end the test. Four entries also mean
    // that the six of the setup were replaced.
    ASSERT_EQ(m.entries.size(), 4u);  // three records of 32 KB and the closing mark
    EXPECT_EQ(m.entries[0].data.size(), 32768u);
    // The last 4464 bytes of the stream, filled up with zeros.
    EXPECT_TRUE(m.entries[2].data == std::string(4464, 'x') + std::string(32768 - 4464, '\0'));
    EXPECT_TRUE(m.entries[3].file_mark);
    run_result r = utility("vorn.tape", {"-r", "vt0"});
    EXPECT_EQ(r.status, 0) << r.err;
    // EXPECT_TRUE keeps 70000 characters out of a failure message.
    EXPECT_TRUE(r.out.substr(0, 70000) == stream);
    // The zeros that filled the last record come back too: 98304 bytes for 70000 written.
    EXPECT_EQ(r.out.size(), 3u * 32768u);
}

TEST(TapeUtilities, DeviceWithoutDriveOrFixtureCannotBeOpened) {
    // Registering does not need the device to exist; only opening it fails.
    ASSERT_EQ(utility("vorn.resmgr", {"-update", "tape", "gone", "-dnode", "/dev/nosuchtape"}).status, 0);
    // Status 23 is the failed open, 2 a refused command line. The cases with 2 name the same
    // missing device, so the arguments must be checked before it is opened.
    struct bad_case {
        const char* program;
        std::vector<std::string> args;
        int status;
        const char* out;
    } cases[] = {
        {"vorn.tape", {"-terse", "-t", "gone"}, 23, "VT_RETCODE=\"23\"\n"},
        {"vorn.query", {"-terse", "-i", "gone"}, 23, ""},
        {"vorn.multi", {"-terse", "show", "gone"}, 23, ""},
        {"vorn.multi", {"po", "x", "gone"}, 2, ""},
        {"vorn.multi", {"po", "-1", "gone"}, 2, ""},
        {"vorn.query", {"-t", "gone"}, 2, ""},
    };
    for (const auto& c : cases) {
        run_result r = utility(c.program, c.args);
        // args[1] goes into the message, so each row needs at least two arguments.
        EXPECT_EQ(r.status, c.status) << c.program << " " << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.program << " " << c.args[1];
    }
}
