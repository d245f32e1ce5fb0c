// The built archiver on the virtual tape: what it writes there is record
// for record the archive it writes into a file, closed by one file mark.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "testsupport.h"
#include "virtual_tape.h"

namespace vtape {
namespace {

const char archiver[] = "/usr/lib/vorn/bin/vorn";

// One run of the archiver. The blocking factor counts blocks of 512 bytes, so factor 20 means
// records of 10240 bytes.
struct archive_case {
    const char* name;
    int blocking_factor;
    bool rewinding;
};

class ArchiverOnTape : public ::testing::TestWithParam<archive_case> {};

TEST_P(ArchiverOnTape, WritesTheArchiveAsRecordsOfTheBlockingFactor) {
    const archive_case& c = GetParam();
    const std::string dir = vorntest::make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // 70000 bytes are more than the largest record used here, 128 * 512 = 65536, so the archive
    // takes at least two records in every case.
    vorntest::sh("mkdir -p src/sub && echo hello > src/a && head -c 70000 /dev/urandom > src/sub/b");
    virtual_tape tape;
    const std::string device = c.rewinding ? tape.device() : tape.norewind_device();
    const std::string factor = std::to_string(c.blocking_factor);

    const vorntest::run_result on_tape = vorntest::run({archiver, "cbf", factor, device, "src"});
    ASSERT_EQ(on_tape.status, 0) << on_tape.out << on_tape.err;
    // The same tree and the same factor written to a plain file give the bytes that the tape's
    // records must add up to.
    const vorntest::run_result on_file = vorntest::run({archiver, "cbf", factor, dir + "/plain", "src"});
    ASSERT_EQ(on_file.status, 0) << on_file.out << on_file.err;

    const medium_state m = tape.medium();
    const std::string plain = vorntest::read_file(dir + "/plain");
    const std::size_t record = static_cast<std::size_t>(c.blocking_factor) * 512;
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.size() % record, 0u);
    // The one entry more than there are records is the closing file mark.
    ASSERT_EQ(m.entries.size(), plain.size() / record + 1);
    std::string joined;
    // Stops before the last entry, which is checked as the file mark after the loop.
    for (std::size_t i = 0; i + 1 < m.entries.size(); ++i) {
        ASSERT_FALSE(m.entries[i].file_mark) << "entry " << i;
        ASSERT_EQ(m.entries[i].data.size(), record) << "entry " << i;
        joined += m.entries[i].data;
    }
    EXPECT_TRUE(m.entries.back().file_mark);
    // Compared inside EXPECT_TRUE so that a difference does not print the whole binary archive.
    EXPECT_TRUE(joined == plain) << "the tape's records differ from the file archive";
    // The position counts entries. The rewinding device goes back to 0 when it is closed; the
    // other one stays behind the file mark.
    EXPECT_EQ(m.position, c.rewinding ? 0u : m.entries.size());
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiverOnTape,
                         ::testing::Values(archive_case{"factor20_rewinding", 20, true},
                                           archive_case{"factor128_norewind", 128, false},
                                           archive_case{"factor64_norewind", 64, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full tape makes the archiver change the volume: the switch command (here
// a script standing in for the operator) puts the full medium aside and a
// blank one in the drive through the tape's control file.
TEST(ArchiverOnTapeEnd, EndOfMediumLeadsToAVolumeChange) {
    const std::string dir = vorntest::make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    vorntest::sh("mkdir -p src vols && head -c 70000 /dev/urandom > src/b");
    // Two records take 20480 bytes; a third would make 30720 and go over the capacity.
    tape_setup small;
    small.capacity = 30000;  // two records of 10240 bytes fit
    virtual_tape tape(small);
    // The script names each full medium by the number of files already in vols, so they become 0,
    // 1, 2 and so on. The save has to come before the load, which puts the blank medium in the
    // drive.
    vorntest::write_file(dir + "/switch.sh",
                         "#!/bin/sh\n"
                         "n=$(ls " + dir + "/vols | wc -l)\n"
                         "printf 'save " + dir + "/vols/%s' $n > " + tape.control_file() +
                             " && printf load > " + tape.control_file() + "\n",
                         0755);
    const vorntest::run_result r = vorntest::run({archiver, "cbf", "20", tape.norewind_device(), "src"},
                                                 "", {"SWITCH_VOL_CMD=" + dir + "/switch.sh"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(vorntest::run({archiver, "cbf", "20", dir + "/plain", "src"}).status, 0);

    std::vector<medium_state> volumes;
    // The names have no gaps, so the first number that cannot be loaded ends the list.
    for (int n = 0;; ++n) {
        medium_state m;
        if (!load_medium(dir + "/vols/" + std::to_string(n), m)) break;
        volumes.push_back(m);
    }
    // The last volume was never put aside by the script; it is still in the drive.
    volumes.push_back(tape.medium());
    ASSERT_GE(volumes.size(), 2u) << r.out;
    std::size_t records = 0;
    for (std::size_t v = 0; v < volumes.size(); ++v) {
        const auto& e = volumes[v].entries;
        ASSERT_FALSE(e.empty());
        EXPECT_TRUE(e.back().file_mark) << "volume " << v + 1;
        if (v + 1 < volumes.size()) {
            // Two records and the file mark that closes the volume.
            EXPECT_EQ(e.size(), 3u) << "volume " << v + 1 << " is full";
        }
        for (const auto& entry : e) {
            if (entry.file_mark) continue;
            EXPECT_EQ(entry.data.size(), 10240u);
            ++records;
        }
    }
    // No record may be lost or written twice at a change: all volumes together hold as many bytes
    // as the same archive in a file.
    EXPECT_EQ(records * 10240, vorntest::read_file(dir + "/plain").size());
}

}  // namespace
}  // namespace vtape
