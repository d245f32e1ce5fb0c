// The install-info record: its byte layout, damaged files, and what the
// next stage applies to the machine variables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/vorn_vars.h"
#include "installer.h"
#include "installer_fixture.h"
#include "local_records.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;

// Assembles four bytes starting at `at`, low byte first, whatever the host's own byte order. The
// bytes fe ff ff ff give 0xfffffffe, returned as -2. Indexing is unchecked, so the caller must
// make sure that at + 4 does not pass the end; the 212-byte size assertion does this for offset
// 208.
int32_t int_at(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// The file form of a record, built by hand at the documented offsets.
std::string record_bytes(int32_t version, const std::string& ossfx, const std::string& track, int32_t volution,
                         int32_t largefile)
{
    // Starting from zeros supplies the NUL that ends each string and the padding behind it, so
    // only the text itself has to be copied in.
    std::string bytes(212, '\0');
    auto put = [&bytes](size_t at, int32_t value) {
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
    };
    put(0, version);
    // Replacing as many bytes as the text has keeps the total at 212. Each text field spans 100
    // bytes, 4 to 103 and 104 to 203, so a text may have at most 99 if its NUL is to survive.
    bytes.replace(4, ossfx.size(), ossfx);
    bytes.replace(104, track.size(), track);
    put(204, volution);
    put(208, largefile);
    return bytes;
}

TEST(InstallInfo, FieldsLieAtTheirOffsets)
{
    install_info record;
    record.version = 1;
    record.ossfx = "osr5";
    record.track = "SCO_CUSTOM";
    record.volution = 1;
    // A negative value shows that the sign survives the trip through bytes.
    record.largefile = -2;
    const std::string bytes = encode_install_info(record);
    ASSERT_EQ(bytes.size(), 212u);
    // Comparing with bytes built independently catches a wrong offset that encoder and decoder
    // share, which the round trip below would let through.
    EXPECT_EQ(bytes, record_bytes(1, "osr5", "SCO_CUSTOM", 1, -2));
    EXPECT_EQ(int_at(bytes, 208), -2);

    install_info back;
    ASSERT_TRUE(decode_install_info(bytes, back));
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.ossfx, "osr5");
    EXPECT_EQ(back.track, "SCO_CUSTOM");
    EXPECT_EQ(back.volution, 1);
    EXPECT_EQ(back.largefile, -2);
}

TEST(InstallInfo, DamagedFormsAreRefused)
{
    const std::string good = record_bytes(1, "x", "RPM", 0, 1);
    std::string no_nul_ossfx = good;
    // Fills bytes 4 to 103 completely, leaving no terminator inside the field, while the length
    // stays 212 and the track field is untouched.
    no_nul_ossfx.replace(4, 100, std::string(100, 'a'));
    std::string no_nul_track = good;
    no_nul_track.replace(104, 100, std::string(100, 'b'));
    struct {
        std::string bytes;
        bool accepted;
        const char* what;
    } cases[] = {
        {good, true, "whole record"},
        {good.substr(0, 211), false, "one byte short"},
        {good + '\0', false, "one byte long"},
        {"", false, "empty"},
        {no_nul_ossfx, false, "ossfx without NUL"},
        {no_nul_track, false, "track without NUL"},
    };
    for (const auto& c : cases) {
        install_info record;
        // A marker value: a refused decode must leave the caller's record as it was, not half
        // filled.
        record.track = "untouched";
        EXPECT_EQ(decode_install_info(c.bytes, record), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(record.track, "untouched") << c.what;
        }
    }
}

class InstallInfoFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"defaults"});
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/tmp").status, 0);
    }
    // Reads the file anew on each call, so it sees what a child process has just written.
    static std::string machine_vars() { return vorntest::read_file(vorntest::user_record_file("defaults/default")); }
};

TEST_F(InstallInfoFile, StageTwoWritesWhatTheNextStageApplies)
{
    ASSERT_EQ(in_child([] {
                  install_state state;
                  state.stage2 = 1;
                  state.info.version = 1;
                  state.info.ossfx = "osr507";
                  state.info.track = "RPM";
                  state.info.volution = 1;
                  state.info.largefile = 1;
                  maybe_write_ii(state);
                  return 0;
              }),
              0);
    struct stat st;
    ASSERT_EQ(stat(INSTALL_INFO_FILE, &st), 0);
    EXPECT_EQ(st.st_size, 212);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second process with a fresh state: the values written above can reach it only through the
    // file.
    ASSERT_EQ(in_child([] {
                  install_state state;
                  load_install_info(state);
                  return state.tracking == "RPM" && state.volution == 1 && state.largefile == 1 ? 0 : 1;
              }),
              0);
    EXPECT_NE(stat(INSTALL_INFO_FILE, &st), 0) << "the file is read once";
    const std::string vars = machine_vars();
    // The numeric flags of the record appear as YES in the machine variables, while the two
    // strings are copied as they are.
    for (const char* line : {"INSTALL_OSSFX=osr507\n", "INSTALL_TRACK=RPM\n", "INSTALL_VOLUTION=YES\n",
                             "INSTALL_LARGEFILE=YES\n"})
        EXPECT_NE(vars.find(line), std::string::npos) << line << " in\n" << vars;
}

TEST_F(InstallInfoFile, NothingWrittenUnlessACleanStageTwo)
{
    struct {
        int stage2, exit_status, version;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {1, 0, 0}};
    // Each row spoils one condition and keeps the other two good: not stage two, a failed exit
    // status, then version 0.
    for (const auto& c : cases) {
        in_child([&] {
            install_state state;
            state.stage2 = c.stage2;
            state.exit_status = c.exit_status;
            state.info.version = c.version;
            maybe_write_ii(state);
            return 0;
        });
        struct stat st;
        EXPECT_NE(stat(INSTALL_INFO_FILE, &st), 0) << c.stage2 << " " << c.exit_status << " " << c.version;
    }
}

TEST_F(InstallInfoFile, UnusableFilesAreRemovedUnapplied)
{
    // The version rows below keep the right length and both terminators, so their rejection rests
    // on the version number alone.
    const std::string good = record_bytes(1, "sfx", "RPM", 1, 1);
    std::string no_nul = good;
    no_nul.replace(104, 100, std::string(100, 'R'));
    struct {
        std::string bytes;
        const char* what;
    } cases[] = {
        {record_bytes(0, "sfx", "RPM", 1, 1), "version 0"},
        {record_bytes(2, "sfx", "RPM", 1, 1), "version 2"},
        {good.substr(0, 100), "short"},
        {good + "trailing", "long"},
        {no_nul, "track without NUL"},
    };
    for (const auto& c : cases) {
        // Written again for every case, because loading is expected to remove the file even when
        // it is unusable.
        vorntest::write_file(INSTALL_INFO_FILE, c.bytes, 0600);
        const int status = in_child([] {
            install_state state;
            load_install_info(state);
            // The damaged files carry RPM, 1 and 1, so a single field applied from them would
            // differ from these values and make the child return 1.
            return state.tracking == "UNTRACKED" && state.volution == 0 && state.largefile == -1 ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << c.what;
        struct stat st;
        EXPECT_NE(stat(INSTALL_INFO_FILE, &st), 0) << c.what << ": removed";
        // Searching for the shared prefix covers all the variables that a successful load writes,
        // so a partly applied record is noticed too.
        EXPECT_EQ(machine_vars().find("INSTALL_"), std::string::npos) << c.what << ": nothing applied";
    }
}

}  // namespace
