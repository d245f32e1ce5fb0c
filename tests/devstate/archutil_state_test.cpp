// The drive's state through the device object: read from the tape utility,
// set for the operation, given back afterwards, and the reasons of a
// utility that misbehaves.
#include <gtest/gtest.h>

#include <memory>

#include "devstate_fixture.h"
#include "virtual_tape.h"

using namespace devtest;
using namespace vorntest;

namespace {

// Checks that archutil asks the tape utility for the drive's state, sends only the settings that
// differ from what the resource wants, and later sends the old values back. setup_state does the
// first two; rest_state or the destructor does the last, which is why many of the objects live in
// inner blocks with the final checks after the closing brace. The evidence is the device log,
// compared word for word and in order, and the values held by the virtual tape or the fixture
// file. Other tests cover unusable replies, absent resources and a drive on another host.
std::unique_ptr<vtape::virtual_tape> drive_with(unsigned block_size, bool compression) {
    vtape::tape_setup setup;
    setup.block_size = block_size;
    auto tape = std::make_unique<vtape::virtual_tape>(setup);
    if (compression) {
        // Compression is switched on through the tape utility itself; a failure throws, since a
        // test starting from the wrong state would prove nothing.
        run_result r = run({BIN + "vorn.tape", "-terse", "-arg", "1", "-C", tape->norewind_device()});
        if (r.status != 0) throw std::runtime_error("cannot switch compression on: " + r.err);
    }
    return tape;
}

// A row pairs the drive's starting values with the resource's wishes and the exact commands
// expected. With drive_block 0 and tblk 1024, setting up sends -arg 1024 -B and giving back sends
// -arg 0 -B; where both sides agree, nothing is sent.
struct settings_case {
    const char* name;
    unsigned drive_block;
    bool drive_compression;
    // Becomes the -tblk word; -1 leaves the drive's block size as it is.
    const char* tblk;
    // Becomes the -compr word: 1 expects a compressing drive, 2 one that does not compress. The
    // command that switches compression on for the run carries 3, while giving it back carries 1.
    const char* comp;
    const char* setup_commands;    // what setting up sends after the state request
    const char* restore_commands;  // what giving the state back sends
};

class TapeSettings : public ::testing::TestWithParam<settings_case> {};

}  // namespace

TEST_P(TapeSettings, AreSetForTheRunAndGivenBack) {
    const settings_case& c = GetParam();
    auto tape = drive_with(c.drive_block, c.drive_compression);
    // The device log is kept in this directory, and no device_fixture call creates it here.
    sh("mkdir -p " + DEVICES);
    resource* r = register_resource("tape", "vt0",
                                    {"-dnode", tape->device(), "-nrnode", tape->norewind_device(), "-tblk",
                                     c.tblk, "-compr", c.comp});
    {
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        ASSERT_EQ(u.setup_state(e), 0) << detail_of(e);
        EXPECT_EQ(device_log("vt0"), std::string("-terse -t vt0\n") + c.setup_commands);
        const vtape::medium_state during = tape->medium();
        // std::stoul turns -1 into the largest unsigned long, so without this guard the comparison
        // would fail.
        if (std::string(c.tblk) != "-1") {
            EXPECT_EQ(during.block_size, std::stoul(c.tblk));
        }
        EXPECT_EQ(during.compression, std::string(c.comp) == "1");
        // Emptied so that the next comparison sees the restoring commands alone; they come without
        // a new state request.
        clear_device_log("vt0");
        EXPECT_EQ(u.rest_state(e), 0) << detail_of(e);
        EXPECT_EQ(device_log("vt0"), c.restore_commands);
        EXPECT_EQ(u.rest_state(e), 0);  // once only
        EXPECT_EQ(device_log("vt0"), c.restore_commands);
    }
    const vtape::medium_state after = tape->medium();
    EXPECT_EQ(after.block_size, c.drive_block);
    EXPECT_EQ(after.compression, c.drive_compression);
}

INSTANTIATE_TEST_SUITE_P(
    Drive, TapeSettings,
    ::testing::Values(
        settings_case{"both_differ", 0, false, "1024", "1", "-terse -arg 1024 -B vt0\n-terse -arg 3 -C vt0\n",
                      "-terse -arg 0 -B vt0\n-terse -arg 0 -C vt0\n"},
        settings_case{"both_match", 1024, true, "1024", "1", "", ""},
        // A drive compressing (1) and a resource wanting 3 agree in the lowest bit.
        settings_case{"compression_low_bit_agrees", 0, true, "-1", "1", "", ""},
        // Software compression (2) switches the drive's off; the drive default
        // block size (-1) is left alone.
        settings_case{"software_compression", 512, true, "-1", "2", "-terse -arg 0 -C vt0\n",
                      "-terse -arg 1 -C vt0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// rest_state is not called here, so the destructor alone has to bring the block size from 2048
// back to 0 and switch compression off. Being a plain TEST, it does not use the parameterized
// class of the same name.
TEST(TapeSettings, DeletingTheObjectGivesTheStateBack) {
    auto tape = drive_with(0, false);
    resource* r = register_resource("tape", "vt0",
                                    {"-dnode", tape->device(), "-nrnode", tape->norewind_device(), "-tblk",
                                     "2048", "-compr", "1"});
    {
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        ASSERT_EQ(u.setup_state(e), 0) << detail_of(e);
        EXPECT_EQ(tape->medium().block_size, 2048u);
    }
    EXPECT_EQ(tape->medium().block_size, 0u);
    EXPECT_FALSE(tape->medium().compression);
}

TEST(TapePartition, OnlyAskedAndSetWhenTheResourceWantsOne) {
    // The fixture drive has no VT_CPART: a resource without partition never
    // needs it.
    device_fixture("p0", "VT_BLOCKSIZE=0\nVT_COMPRESSION=0\n");
    // The wanted compression equals the drive's, so the log holds the state request and nothing
    // else, even after rest_state.
    resource* r = register_resource("tape", "p0", {"-compr", "0"});
    {
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        EXPECT_EQ(u.setup_state(e), 0) << detail_of(e);
        EXPECT_EQ(u.rest_state(e), 0);
    }
    EXPECT_EQ(device_log("p0"), "-terse -t p0\n");

    r = register_resource("tape", "p0", {"-part", "1"});
    {
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        EXPECT_EQ(u.setup_state(e), 1);
        // setup_state puts its own prefix before the reason that reading the state gave.
        EXPECT_EQ(detail_of(e), "Save State Failed: , Read Partition Failed");
    }
    device_fixture("p0", "VT_BLOCKSIZE=0\nVT_COMPRESSION=0\nVT_CPART=0\n");
    // The failed attempt above may have logged its request too, and the comparison below needs the
    // log of one object only.
    clear_device_log("p0");
    {
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        EXPECT_EQ(u.setup_state(e), 0) << detail_of(e);
        EXPECT_EQ(read_file(DEVICES + "p0"), "VT_BLOCKSIZE=0\nVT_COMPRESSION=0\nVT_CPART=1\n");
    }
    // The third command comes from the destructor: partition 0 was read, 1 was set, and 0 is sent
    // back.
    EXPECT_EQ(device_log("p0"), "-terse -t p0\n-terse -arg 1 -S p0\n-terse -arg 0 -S p0\n");
    EXPECT_EQ(read_file(DEVICES + "p0"), "VT_BLOCKSIZE=0\nVT_COMPRESSION=0\nVT_CPART=0\n");
}

TEST(TapeSettings, AFailedSettingIsReportedAndStillGivenBack) {
    // The drive takes the block size but refuses compression.
    device_fixture("f0", "VT_BLOCKSIZE=0\nVT_COMPRESSION=0\nREFUSE=C\n");
    resource* r = register_resource("tape", "f0", {"-tblk", "1024", "-compr", "1"});
    {
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        EXPECT_EQ(u.setup_state(e), 1);
        EXPECT_EQ(detail_of(e), "Set Compression Failed");
        // The block size goes first, so the refusal of compression leaves it at 1024: setup_state
        // does not undo its partial work, and the destructor does.
        EXPECT_EQ(read_file(DEVICES + "f0"), "VT_BLOCKSIZE=1024\nVT_COMPRESSION=0\nREFUSE=C\n");
    }
    EXPECT_EQ(read_file(DEVICES + "f0"), "VT_BLOCKSIZE=0\nVT_COMPRESSION=0\nREFUSE=C\n");
}

namespace {

// The type matters because the same VT_RETCODE of 23 gives a tape its number as the reason, but a
// cdrom a hint about the medium.
struct bad_utility_case {
    const char* name;
    const char* type;
    // Body of the shell script that stands in for the utility. Both the exit status and the
    // printed VT_RETCODE count: exit 3 with a printed 0 fails without a number, as the number in
    // the reason is the printed one.
    const char* script;
    const char* reason;
};

class BadTapeUtility : public ::testing::TestWithParam<bad_utility_case> {};

}  // namespace

TEST_P(BadTapeUtility, GivesAClearReason) {
    const bad_utility_case& c = GetParam();
    resource* r = register_resource(c.type, "bad0", {"-dnode", "/dev/bad0"});
    replace_tape_utility(c.script);
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    EXPECT_EQ(u.cache_state(e), 1);
    EXPECT_EQ(detail_of(e), c.reason);
    // The failed cache_state must not count as a cached state, so setting up fails for the same
    // reason.
    EXPECT_EQ(u.setup_state(e), 1);
    EXPECT_EQ(detail_of(e), std::string("Save State Failed: , ") + c.reason);
    EXPECT_EQ(message_of(e), "");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BadTapeUtility,
    ::testing::Values(
        bad_utility_case{"prints_nothing", "tape", "exit 0", "Read Blocksize Failed"},
        bad_utility_case{"garbage", "tape", "echo 'no such lines'; echo 'VT_BLOCKSIZE=\"abc\"'",
                         "Read Blocksize Failed"},
        bad_utility_case{"no_compression", "tape", "echo 'VT_BLOCKSIZE=\"0\"'", "Read Compression Failed"},
        bad_utility_case{"exit_status", "tape",
                         "echo 'VT_RETCODE=\"0\"'; echo 'VT_BLOCKSIZE=\"0\"'; echo 'VT_COMPRESSION=\"0\"'; exit 3",
                         "vorn.tape Failed"},
        bad_utility_case{"return_code", "tape", "echo 'VT_RETCODE=\"5\"'; exit 5",
                         "vorn.tape Failed, Exit Code 5"},
        bad_utility_case{"cannot_open_tape", "tape", "echo 'VT_RETCODE=\"23\"'; exit 23",
                         "vorn.tape Failed, Exit Code 23"},
        bad_utility_case{"cannot_open_cd", "cdrom",
                         "echo 'VT_RETCODE=\"23\"'; echo 'VT_BLOCKSIZE=\"2048\"'; echo 'VT_COMPRESSION=\"0\"'",
                         "Can't Open Resource -- Check Media?"},
        bad_utility_case{"missing_program", "tape", "exec /nonexistent/vorn.tape", "vorn.tape Failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissingResource, NeitherAskedNorSet) {
    {
        archutil none(nullptr, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        EXPECT_EQ(none.cache_state(e), 1);
        EXPECT_EQ(detail_of(e), "No Resource");
        EXPECT_EQ(none.check_media(e), 1);
        EXPECT_EQ(none.prep_access(e), 1);
        device_info info;
        // On failure the caller's device_info keeps an empty device name.
        EXPECT_EQ(none.get_devinfo(info), 1);
        EXPECT_EQ(info.device, "");
    }
    // A resource the resource manager does not know: nothing runs, nothing fails.
    device_fixture("ghost", "VT_BLOCKSIZE=0\nVT_COMPRESSION=0\n");
    // An unknown name still yields an object; exists() tells it apart from a registered one.
    // Unlike the null resource above, setting up then returns 0.
    resource* ghost = resource::get_resource("tape!ghost");
    ASSERT_FALSE(ghost->exists());
    {
        archutil u(ghost, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        EXPECT_EQ(u.setup_state(e), 0);
        EXPECT_EQ(u.rest_state(e), 0);
    }
    // The fixture was put in place so that a command, had one been sent, would have found a device
    // and left a log.
    EXPECT_EQ(device_log("ghost"), "");

    // Without a device to open it is no medium to write to.
    archutil u(ghost, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    EXPECT_EQ(u.check_media(e), 1);
    EXPECT_EQ(detail_of(e), "Resource ghost Is Not Defined");
    // A device named by its path needs no description.
    resource* by_path = resource::get_resource("tape!/tmp/plain.vorn");
    ASSERT_FALSE(by_path->exists());
    archutil p(by_path, ARCHUTIL_WRITE, nullptr, 0);
    EXPECT_EQ(p.check_media(e), 0) << detail_of(e);
}

// The resource, fixture and log are all on beta, so each check of them runs through on_host.
// Setting up takes the drive from 512 with compression to 4096 without, and the destructor
// reverses both.
TEST(RemoteDrive, IsAskedAndSetOnItsMachine) {
    start_host("beta");
    ASSERT_EQ(on_host("beta", BIN + "vorn.resmgr -update tape bt0 -tblk 4096 -compr 0").status, 0);
    ASSERT_EQ(on_host("beta", "mkdir -p " + DEVICES + " && printf 'VT_BLOCKSIZE=512\\nVT_COMPRESSION=1\\nVT_MEDIA=1\\nVT_WPROT=0\\n' > " +
                                  DEVICES + "bt0")
                  .status,
              0);
    resource* r = resource::get_resource("beta:tape!bt0");
    ASSERT_TRUE(r->exists());
    {
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        ASSERT_EQ(u.setup_state(e), 0) << detail_of(e);
        EXPECT_EQ(on_host("beta", "cat " + DEVICES + "bt0").out, "VT_BLOCKSIZE=4096\nVT_COMPRESSION=0\nVT_MEDIA=1\nVT_WPROT=0\n");
        device_info info;
        ASSERT_EQ(u.get_devinfo(info), 0);
        // rfind with position 0 matches only at the start, so the device name has to begin with
        // the host.
        EXPECT_EQ(info.device.rfind("beta", 0), 0u) << info.device;
    }
    EXPECT_EQ(on_host("beta", "cat " + DEVICES + "bt0").out, "VT_BLOCKSIZE=512\nVT_COMPRESSION=1\nVT_MEDIA=1\nVT_WPROT=0\n");
    // A second state request stands before the restoring pair, which the local drives' logs do not
    // show.
    EXPECT_EQ(on_host("beta", "cat " + DEVICES + "bt0.log").out,
              "-terse -t bt0\n-terse -arg 4096 -B bt0\n-terse -arg 0 -C bt0\n"
              "-terse -t bt0\n-terse -arg 512 -B bt0\n-terse -arg 1 -C bt0\n");
    // The local log of the same device name stays empty, which shows that no command ran on this
    // machine instead.
    EXPECT_EQ(device_log("bt0"), "");
}
