// The tape label member: written first, on the virtual tape and in a file,
// with the lines a medium is later recognised by; the label file itself is
// made safely and removed after the backup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"
#include "virtual_tape.h"

namespace {

const std::string vorn = "/usr/lib/vorn/bin/vorn";

// The label's text as the first member of an archive holds it: the data
// after the first header, of the size the header gives.
std::string label_of(const std::string& archive) {
    std::size_t size = std::stoul(archive.substr(124, 11), nullptr, 8);
    return archive.substr(512, size);
}

class TapeLabel : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        vorntest::sh("mkdir src && echo one > src/a && head -c 30000 /dev/urandom > src/b");
    }
    std::string dir_;
};

TEST_F(TapeLabel, OnTheTapeItIsTheFirstMemberWithTheDriveLines) {
    vtape::virtual_tape tape;
    vorntest::run_result r = vorntest::run({vorn, "cvbfk", "20", tape.device(), "4G", "src"}, "", {"TAPE_LABEL=YES"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("a /tmp/TAPE_LABEL, 2 blocks"), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("/tmp/TAPE_LABEL"), r.out.find("src/a")) << r.out;
    vtape::medium_state m = tape.medium();
    ASSERT_FALSE(m.entries.empty());
    const std::string& first = m.entries[0].data;
    EXPECT_EQ(first.substr(0, 16), std::string("/tmp/TAPE_LABEL") + '\0');
    EXPECT_EQ(first.substr(100, 7), "0100644") << "the label file is not writable by others";
    std::string label = label_of(first);
    const std::string separator = [] { std::string s; for (int i = 0; i < 39; ++i) s += "=*"; return s + "=\n"; }();
    EXPECT_EQ(label.substr(0, 80), separator);
    EXPECT_EQ(label.substr(label.size() - 80), separator);
    for (const char* line : {"\tBackup_Type....:  Selective\n", "\tVORN_BlockSize.:  20\n",
                             "\tCapacity.......:  4.000 ", " (4194300 Kilobytes)\n", "\tVORN_version...:  02.03.01\n",
                             "\tSCSI_Drive ID..:  VORNTEST VIRTUAL TAPE (Rev: 0001)\n",
                             "\tSCSI_Blocksize.:  0 (Variable)\n", "\tHardware_Compression....:  NO\n",
                             "\tSoftware_Compression....:  NO\n"})
        EXPECT_NE(label.find(line), std::string::npos) << line << "\nin\n" << label;
    EXPECT_NE(label.find("\tDevice_Name....:  " + tape.device() + "\n"), std::string::npos) << label;
    EXPECT_NE(label.find("\tStarting Dir...:  " + dir_ + "\n"), std::string::npos) << label;
    EXPECT_NE(access("/tmp/TAPE_LABEL", F_OK), 0) << "the label file is removed after the backup";

    // Read back: the quick listing names the label as the first member.
    vorntest::run_result q = vorntest::run({vorn, "qbf", "20", tape.device()});
    EXPECT_EQ(q.status, 0) << q.out;
    EXPECT_NE(q.out.find("/tmp/TAPE_LABEL\n"), std::string::npos) << q.out;
}

// A file is no tape: no drive lines; the label file is the one TAPE_LABEL
// names and its missing directories are made; a long command line wraps
// within 79 columns.
TEST_F(TapeLabel, InAFileWithANamedLabelAndALongCommandLine) {
    std::vector<std::string> words = {vorn, "cbf", "20", dir_ + "/arch.tar"};
    for (int i = 0; i < 12; ++i) {
        std::string name = "src/a_rather_long_file_name_number_" + std::to_string(i);
        vorntest::write_file(name, "x");
        words.push_back(name);
    }
    vorntest::run_result r = vorntest::run(words, "", {"TAPE_LABEL=" + dir_ + "/new/dir/label"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string archive = vorntest::read_file("arch.tar");
    EXPECT_EQ(archive.substr(0, (dir_ + "/new/dir/label").size()), dir_ + "/new/dir/label");
    std::string label = label_of(archive);
    EXPECT_EQ(label.find("SCSI_"), std::string::npos) << label;
    EXPECT_NE(label.find("\tSoftware_Compression....:  NO\n"), std::string::npos) << label;
    EXPECT_EQ(label.find("Capacity"), std::string::npos) << label;
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "/new/dir").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_NE(access((dir_ + "/new/dir/label").c_str(), F_OK), 0);

    // Every word of the command line, wrapped so that no line passes column
    // 79 (a tab counts 8 columns).
    std::istringstream lines(label);
    std::string line, words_seen;
    int continued = 0;
    bool in_command = false;
    while (std::getline(lines, line)) {
        std::size_t columns = line.size() + (line[0] == '\t' ? 7 : 0);
        EXPECT_LE(columns, 79u) << line;
        if (line.compare(0, 19, "\tCommand_Used...:  ") == 0) in_command = true;
        else if (line.compare(0, 19, "\t(continued)....:  ") == 0) ++continued;
        else in_command = false;
        if (in_command) words_seen += line.substr(19);
    }
    EXPECT_GE(continued, 3);
    std::string expected;
    for (std::size_t i = 0; i < words.size(); ++i) expected += words[i] + " ";
    EXPECT_EQ(words_seen, expected);
}

// Whatever stands at the label's name — here a symbolic link planted to
// make the archiver write elsewhere — is replaced, never followed.
TEST_F(TapeLabel, APlantedLinkIsNotFollowed) {
    vorntest::write_file("victim", "keep me\n");
    ASSERT_EQ(symlink((dir_ + "/victim").c_str(), "/tmp/TAPE_LABEL"), 0);
    vorntest::run_result r = vorntest::run({vorn, "cbf", "20", dir_ + "/arch.tar", "src"}, "", {"TAPE_LABEL=YES"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(vorntest::read_file("victim"), "keep me\n");
    std::string archive = vorntest::read_file("arch.tar");
    EXPECT_EQ(archive[156], '\0') << "the label member is a regular file, not a link";
    EXPECT_NE(label_of(archive).find("\tVORN_BlockSize.:  20\n"), std::string::npos);
}

// The carbon copy (V) carries the label's text too; a master backup says so.
TEST_F(TapeLabel, TheCarbonCopyHoldsTheLabel) {
    vorntest::sh("mkdir etc");
    vorntest::run_result r = vorntest::run({vorn, "cMVbf", "20", dir_ + "/arch.tar", "src"}, "",
                                           {"TAPE_LABEL=YES", "VORNFILE=" + dir_ + "/catalog"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string catalog = vorntest::read_file("catalog");
    std::string label = label_of(vorntest::read_file("arch.tar"));
    EXPECT_NE(label.find("\tBackup_Type....:  Master\n"), std::string::npos) << label;
    EXPECT_NE(catalog.find("Contents of the TAPE LABEL (/tmp/TAPE_LABEL): \n" + label + "\n"), std::string::npos)
        << catalog;
}

}  // namespace
