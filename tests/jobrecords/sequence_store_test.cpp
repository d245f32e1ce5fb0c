// A sequence's history on disk: damaged records and saves cut short.
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <sstream>

#include "jobrecords_fixture.h"
#include "records/vsequence.h"

namespace {

using jobrecords_test::JobRecords;

const char SEQUENCE_ID[] = "alpha:vsequence/daily";

archive_label incremental(int n)
{
    archive_label label;
    label.kind = LABEL_INCREMENTAL;
    label.catalog_id = "alpha:inc" + std::to_string(n);
    label.date = 100000 + n;
    return label;
}

// NAME=value assignments of a record file (quotes as the writer puts them
// are not needed by these values).
std::map<std::string, std::string> assignments(const std::string& text)
{
    std::map<std::string, std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (!line.empty() && line[0] != '#' && eq != std::string::npos)
            found[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return found;
}

TEST_F(JobRecords, DamagedRecordIsNamedAndLosesNothing)
{
    const std::string file = record_file("vsequence/daily");
    vorntest::write_file(file,
                         "# the daily sequence\n"
                         "VSEQ_VDOMAIN=vdomain/system\n"
                         "VSEQ_NINCREM=three\n"
                         "this line is not an assignment\n"
                         "VSEQ_BKP_MASTER_ARCHID=alpha:m1\n"
                         "VSEQ_BKP_MASTER_DATE=1000\n"
                         "VSEQ_BKP_DIFFER_ARCHID=alpha:d1\n"
                         "VSEQ_BKP_DIFFER_DATE=2000\n"
                         "VSEQ_BKP_INCREM1_ARCHID=alpha:i1\n"
                         "VSEQ_BKP_INCREM1_DATE=3000\n");
    testing::internal::CaptureStderr();
    vsequence* seq = vsequence::get_vsequence(SEQUENCE_ID);
    // A count that is no count: the next incremental covers everything
    // since the differential rather than missing files.
    EXPECT_EQ(seq->get_nincrem(), 0);
    EXPECT_EQ(seq->get_incr_time(), 2000);
    EXPECT_EQ(seq->record_backup(incremental(1)), 0);
    EXPECT_EQ(seq->save(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VSEQ_NINCREM 'three' is not a count of incrementals"), std::string::npos) << err;

    const std::string after = vorntest::read_file(file);
    EXPECT_NE(after.find("# the daily sequence\n"), std::string::npos) << after;
    EXPECT_NE(after.find("this line is not an assignment\n"), std::string::npos) << after;
    auto values = assignments(after);
    EXPECT_EQ(values["VSEQ_NINCREM"], "1");
    EXPECT_EQ(values["VSEQ_BKP_MASTER_ARCHID"], "alpha:m1");
    EXPECT_EQ(values["VSEQ_BKP_DIFFER_ARCHID"], "alpha:d1");
    EXPECT_EQ(values["VSEQ_BKP_INCREM1_ARCHID"], "alpha:inc1");
    EXPECT_EQ(values["VSEQ_VDOMAIN"], "vdomain/system");
}

TEST_F(JobRecords, CountsOutOfRangeAreTakenAsZero)
{
    struct {
        const char* value;
        int count;
    } cases[] = {
        {"", 0}, {"0", 0}, {"7", 7}, {"007", 7}, {"12 ", 12}, {"-2", 0}, {"1000001", 0},
        {"99999999999999999999", 0}, {"4x", 0}, {" ", 0},
    };
    for (const auto& c : cases) {
        vsequence seq;
        seq.set_value(vsequence::KEY_NINCREM, c.value);
        testing::internal::CaptureStderr();
        EXPECT_EQ(seq.get_nincrem(), c.count) << "'" << c.value << "'";
        EXPECT_EQ(seq.next_incremental_number(BACKUP_INCREMENTAL), c.count + 1) << "'" << c.value << "'";
        testing::internal::GetCapturedStderr();
    }
    // A huge count costs no more than the entries the record holds.
    vsequence seq;
    seq.set_value(vsequence::KEY_NINCREM, "1000000");
    archive_label far;
    far.catalog_id = "alpha:far";
    seq.set_value("VSEQ_BKP_INCREM999999_ARCHID", "alpha:far");
    std::string title;
    EXPECT_EQ(seq.label_title(far, title), 1);
    EXPECT_EQ(title.find("Archive Is 999999th Incremental Backup"), 0u) << title;
    seq.forget_archive(far);
    EXPECT_EQ(seq.get_nincrem(), 999998);
}

// True when a byte arrives on fd within a few minutes.
bool byte_arrives(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, 240000) == 1 && read(fd, &byte, 1) == 1;
}

// A save killed at any moment leaves the old or the new record whole: the
// file is written aside and then moved over the old one. Every other round
// is killed only once the child has saved (however slow a loaded machine
// makes its start), the others perhaps before or during the first save.
TEST_F(JobRecords, SaveKilledMidwayLeavesAWholeRecord)
{
    const std::string file = record_file("vsequence/daily");
    std::mt19937 random(12345);
    int saved_before = 0;
    for (int round = 0; round < 25; ++round) {
        int saved[2];
        ASSERT_EQ(pipe(saved), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(saved[0]);
            vsequence* seq = vsequence::get_vsequence(SEQUENCE_ID);
            for (int n = seq->get_nincrem() + 1;; ++n) {
                seq->record_backup(incremental(n));
                if (seq->save() != 0)
                    _exit(3);
                if (saved[1] >= 0) {
                    (void)!write(saved[1], "s", 1);
                    close(saved[1]);
                    saved[1] = -1;
                }
            }
        }
        close(saved[1]);
        if (round % 2 == 0) {
            EXPECT_TRUE(byte_arrives(saved[0])) << "round " << round << ": no save";
        }
        usleep(20000 + random() % 150000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(saved[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "saving failed, status " << status;

        auto values = assignments(vorntest::read_file(file));
        if (values.empty())
            continue;  // killed before the first save
        const int count = std::stoi(values["VSEQ_NINCREM"]);
        EXPECT_GE(count, saved_before) << "round " << round;
        for (int n = 1; n <= count; ++n) {
            EXPECT_EQ(values["VSEQ_BKP_INCREM" + std::to_string(n) + "_ARCHID"], "alpha:inc" + std::to_string(n))
                << "round " << round << ", entry " << n << " of " << count;
            EXPECT_EQ(values["VSEQ_BKP_INCREM" + std::to_string(n) + "_DATE"], std::to_string(100000 + n))
                << "round " << round << ", entry " << n << " of " << count;
        }
        saved_before = count;
    }
    EXPECT_GT(saved_before, 0);
}

// A save that cannot be written (the file system is full) reports it and
// leaves the record as it was.
TEST_F(JobRecords, SaveOnAFullFileSystemKeepsTheOldRecord)
{
    const std::string dir = record_file("vsequence");
    ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k"), 0) << strerror(errno);
    vsequence* seq = vsequence::get_vsequence(SEQUENCE_ID);
    seq->record_backup(incremental(1));
    ASSERT_EQ(seq->save(), 0);
    const std::string before = vorntest::read_file(dir + "/daily");
    ASSERT_NE(before.find("alpha:inc1"), std::string::npos);

    vorntest::sh("dd if=/dev/zero of=" + dir + "/filler bs=4k 2>/dev/null");
    for (int n = 2; n < 200; ++n)
        seq->record_backup(incremental(n));
    testing::internal::CaptureStderr();
    EXPECT_NE(seq->save(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(vorntest::read_file(dir + "/daily"), before);
    EXPECT_EQ(access((dir + "/daily.tmp").c_str(), F_OK), -1) << "the copy written aside is left behind";
    umount2(dir.c_str(), MNT_DETACH);
}

}  // namespace
