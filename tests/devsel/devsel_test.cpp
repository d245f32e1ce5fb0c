// The installer's device-selection file, written and read on real files.
#include <gtest/gtest.h>

#include "base/base.h"
#include "devsel/devsel.h"
#include "testsupport.h"

using namespace vorntest;

// Writes an install_cfg of three "machine:resource" fields to a file of shell assignments and
// reads it back, comparing the exact text and the fields. Each test gets a fresh directory, and
// its file exists only once the test or write_install_cfg creates it. The failure cases check what
// is left behind: an untouched file after a refused write, and "NONE:" in each field after a
// failed read. The last test covers where the path of the file comes from.
class DeviceSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_base_config();
        dir = make_temp_dir();
        path = dir + "/cfg.root";
    }
    std::string dir, path;
};

TEST_F(DeviceSelection, WritesSixLinesWithLocalMachineAsLocalhost)
{
    // alpha is this machine, so it is written as localhost. Of "tape!/dev/rct0" only the part
    // after the exclamation mark is kept.
    install_cfg record{"alpha:tape!/dev/rct0", "NONE:", "Beta:changer!/dev/sg1"};
    ASSERT_EQ(write_install_cfg(record, path), 0);
    EXPECT_EQ(read_file(path),
              "CF_RESMACH1=\"localhost\"\n"
              "CF_RESOURCE1=\"/dev/rct0\"\n"
              "CF_RESMACH2=\"NONE\"\n"
              "CF_RESOURCE2=\"\"\n"
              "CF_CHGMACH=\"Beta\"\n"
              "CF_CHGRESOURCE=\"/dev/sg1\"\n");

    install_cfg back;
    ASSERT_EQ(read_install_cfg(back, path), 0);
    // The round trip is not exact: the machine stays localhost and the "tape!" prefix is gone.
    EXPECT_EQ(back.resource1, "localhost:/dev/rct0");
    EXPECT_EQ(back.resource2, "NONE:");
    EXPECT_EQ(back.changer, "Beta:/dev/sg1");
}

TEST_F(DeviceSelection, FieldWithoutMachineIsWrittenAsNone)
{
    // Without a colon the whole text is dropped. The full name alpha.vorntest also counts as this
    // machine, and "dlt" has no exclamation mark, so it is kept whole.
    install_cfg record{"justtext", "alpha.vorntest:dlt", ""};
    ASSERT_EQ(write_install_cfg(record, path), 0);
    EXPECT_EQ(read_file(path),
              "CF_RESMACH1=\"NONE\"\nCF_RESOURCE1=\"\"\n"
              "CF_RESMACH2=\"localhost\"\nCF_RESOURCE2=\"dlt\"\n"
              "CF_CHGMACH=\"NONE\"\nCF_CHGRESOURCE=\"\"\n");
}

TEST_F(DeviceSelection, ReadingKeepsOnlyKnownKeysAndFillsNone)
{
    // Covers a comment, a carriage return before the line end, an unknown key, a machine without
    // its resource and a changer that is absent altogether.
    write_file(path,
               "# chosen by the installer\n"
               "CF_RESMACH1=\"beta\"\n"
               "CF_RESOURCE1=\"/dev/nst0\"\r\n"
               "OTHER=\"x\"\n"
               "CF_RESMACH2=\"gamma\"\n");
    // Old values in the fields show that reading replaces all three, including those the file does
    // not mention.
    install_cfg record{"stale", "stale", "stale"};
    ASSERT_EQ(read_install_cfg(record, path), 0);
    EXPECT_EQ(record.resource1, "beta:/dev/nst0");
    EXPECT_EQ(record.resource2, "gamma:");
    EXPECT_EQ(record.changer, "NONE:");
}

TEST_F(DeviceSelection, MissingFileGivesNoneThreeTimes)
{
    install_cfg record{"stale", "stale", "stale"};
    EXPECT_EQ(read_install_cfg(record, dir + "/missing"), 1);
    EXPECT_EQ(record.resource1, "NONE:");
    EXPECT_EQ(record.resource2, "NONE:");
    EXPECT_EQ(record.changer, "NONE:");
    // An empty path is answered like a missing file.
    EXPECT_EQ(read_install_cfg(record, ""), 1);
}

// A value the file cannot hold inside double quotes would come back cut or
// changed; the file keeps its last good content instead.
TEST_F(DeviceSelection, ValueThatCannotBeQuotedLeavesFileAlone)
{
    write_file(path, "previous\n");
    // One value for each character that is special inside double quotes, plus a line break. The
    // backquote sits in the machine part, so both halves of a field are checked.
    for (const char* bad : {"beta:/dev/\"x", "beta:/dev/$(id)", "be`ta:/dev/x", "beta:a\\b", "beta:a\nb"}) {
        install_cfg record{"NONE:", bad, "NONE:"};
        EXPECT_EQ(write_install_cfg(record, path), 1) << bad;
        EXPECT_EQ(read_file(path), "previous\n");
    }
}

TEST_F(DeviceSelection, UnwritablePathFails)
{
    install_cfg record{"NONE:", "NONE:", "NONE:"};
    EXPECT_EQ(write_install_cfg(record, dir + "/no/such/dir/cfg"), 1);
}

TEST_F(DeviceSelection, PathComesFromTheBaseConfigurationThroughTheShell)
{
    // The command substitution must be carried out: cfg.$(echo root) becomes cfg.root, below the
    // config directory of VORNHOME.
    write_file("/etc/default/vorn.cfg", "VORNHOME=/opt/vorn\nCFGFILE=cfg.$(echo root)\n");
    EXPECT_EQ(get_install_cfg_path(), "/opt/vorn/config/cfg.root");
    // Without the configuration file the path is empty, which read_install_cfg answers with 1.
    unlink("/etc/default/vorn.cfg");
    EXPECT_EQ(get_install_cfg_path(), "");
}
