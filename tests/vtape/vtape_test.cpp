// The virtual tape behaves like a tape on the st driver: one record per
// write() and read(), file marks, end of medium, positions and spacing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mtio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tape_io.h"
#include "virtual_tape.h"

namespace vtape {
namespace {

// Drives a virtual tape through real descriptors and checks both what the calls return and what
// ends up on the medium. A test usually prepares a tape_setup, opens a device of the tape, works
// on it with put, get, mt and tell, and then compares medium() with an expected layout. The layout
// text lists entries in tape order, so "R3 M " is a record of 3 bytes followed by a file mark.
// Closing can itself write a mark or rewind, so tests close the descriptor before checking those
// effects. Failures come back as a negative errno from put, a positive one from mt, "<errno N>"
// from get and -1 from tell.
std::string layout(const medium_state& m) {
    std::string s;
    for (const auto& e : m.entries) s += e.file_mark ? "M " : "R" + std::to_string(e.data.size()) + " ";
    return s;
}

// The capacity counts bytes of record data, so a small value lets a test fill the tape with a few
// writes.
tape_setup with_entries(std::vector<tape_entry> entries, std::uint64_t capacity = 64ull << 20) {
    tape_setup s;
    s.entries = std::move(entries);
    s.capacity = capacity;
    return s;
}

tape_setup with_capacity(std::uint64_t capacity) { return with_entries({}, capacity); }

// Owns one descriptor. A failed open may be passed in: the destructor skips -1.
class fd_guard {
public:
    explicit fd_guard(int fd) : fd_(fd) {}
    ~fd_guard() { if (fd_ >= 0) ::close(fd_); }
    int get() const { return fd_; }
    // Closes early, for tests that look at the medium afterwards; the -1 keeps the destructor from
    // closing the number again.
    void close() { ::close(fd_); fd_ = -1; }
private:
    int fd_;
};

TEST(VirtualTape, KeepsRecordBoundariesOfEverySize) {
    const std::size_t sizes[] = {1, 511, 512, 10240, 65536, 300000, max_record};
    virtual_tape tape;
    fd_guard fd(open(tape.norewind_device().c_str(), O_RDWR));
    ASSERT_GE(fd.get(), 0);
    std::vector<std::string> written;
    for (std::size_t n : sizes) {
        // The fill letter follows the index ('a' for the first record, 'g' for the seventh), so
        // swapped records show up.
        written.push_back(std::string(n, static_cast<char>('a' + written.size())));
        // A distinct first byte reveals a record that was cut or joined at the wrong place.
        written.back()[0] = '<';
        ASSERT_EQ(put(fd.get(), written.back()), static_cast<long>(n));
    }
    ASSERT_EQ(mt(fd.get(), MTREW), 0);
    for (const std::string& w : written) {
        const std::string r = get(fd.get());
        // Comparing inside EXPECT_TRUE makes a failure print the two sizes instead of the whole
        // records.
        EXPECT_TRUE(r == w) << "read " << r.size() << " bytes for a record of " << w.size();
    }
    fd.close();
    const medium_state m = tape.medium();
    ASSERT_EQ(m.entries.size(), written.size()) << layout(m);  // reading last: no mark at close
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_TRUE(m.entries[i].data == written[i]) << "record " << i;
}

TEST(VirtualTape, RecordsAboveTheLimitAreRefusedWhole) {
    virtual_tape tape;
    fd_guard fd(open(tape.norewind_device().c_str(), O_WRONLY));
    EXPECT_EQ(put(fd.get(), std::string(max_record + 1, 'x')), -EINVAL);
    EXPECT_EQ(put(fd.get(), std::string(3 << 20, 'y')), -EINVAL);
    // Still at 0: neither refused write left a partial record behind.
    EXPECT_EQ(tell(fd.get()), 0);
}

TEST(VirtualTape, ReadSmallerThanRecordFailsAndSkipsIt) {
    virtual_tape tape(with_entries({virtual_tape::record(std::string(1024, 'x')),
                                    virtual_tape::record("next")}));
    fd_guard fd(open(tape.device().c_str(), O_RDONLY));
    // The 1024-byte record does not fit into 512 bytes. The read fails, yet the tape moves past
    // the record, so the following read returns "next".
    EXPECT_EQ(get(fd.get(), 512), "<errno " + std::to_string(ENOMEM) + ">");
    EXPECT_EQ(get(fd.get()), "next");
}

TEST(VirtualTape, FileMarksReadAsZeroAndEndOfDataThenFails) {
    virtual_tape tape;
    {
        fd_guard fd(open(tape.norewind_device().c_str(), O_WRONLY));
        put(fd.get(), "one");
        EXPECT_EQ(mt(fd.get(), MTWEOF, 2), 0);
        put(fd.get(), "two");
    }  // closing after a write ends the file with a mark
    // The two marks in the middle come from MTWEOF, the last one from the close.
    EXPECT_EQ(layout(tape.medium()), "R3 M M R3 M ");
    fd_guard fd(open(tape.device().c_str(), O_RDONLY));
    EXPECT_EQ(tell(fd.get()), 5);  // the no-rewind device left the tape at the end
    ASSERT_EQ(mt(fd.get(), MTREW), 0);
    // The medium has five entries but six reads succeed: the fifth read passes the final mark, the
    // sixth reports end of data as 0 bytes, and the one after that fails.
    const char* expected[] = {"one", "", "", "two", "", ""};
    for (const char* e : expected) EXPECT_EQ(get(fd.get()), e);
    EXPECT_EQ(get(fd.get()), "<errno " + std::to_string(EIO) + ">");
}

TEST(VirtualTape, RewindingDeviceRewindsAtCloseNoRewindDeviceStays) {
    virtual_tape tape;
    {
        fd_guard fd(open(tape.device().c_str(), O_WRONLY));
        put(fd.get(), "first");
    }
    // The close wrote its mark first and then rewound, so the position is 0 although the medium
    // holds two entries.
    EXPECT_EQ(tape.medium().position, 0u);
    {
        fd_guard fd(open(tape.norewind_device().c_str(), O_RDONLY));
        EXPECT_EQ(get(fd.get()), "first");
        EXPECT_EQ(get(fd.get()), "");
    }
    // One record and one mark were read, and the no-rewind device stays behind them.
    EXPECT_EQ(tape.medium().position, 2u);
    EXPECT_EQ(layout(tape.medium()), "R5 M ");  // reading wrote no mark
}

TEST(VirtualTape, EndOfMediumAtCapacityFailsWithEnospc) {
    virtual_tape tape(with_capacity(10000));
    fd_guard fd(open(tape.norewind_device().c_str(), O_WRONLY));
    EXPECT_EQ(put(fd.get(), std::string(4096, 'a')), 4096);
    EXPECT_EQ(put(fd.get(), std::string(4096, 'b')), 4096);
    // 8192 of the 10000 bytes are used, so another 4096 would exceed the capacity. The record is
    // refused whole, and as 1808 bytes remain, end of tape is not reported yet.
    EXPECT_EQ(put(fd.get(), std::string(4096, 'c')), -ENOSPC);
    EXPECT_EQ(tell(fd.get()), 2);
    mtget st{};
    ASSERT_EQ(ioctl(fd.get(), MTIOCGET, &st), 0);
    EXPECT_FALSE(GMT_EOT(st.mt_gstat));
    EXPECT_EQ(put(fd.get(), std::string(1808, 'd')), 1808);  // the room that is left
    ASSERT_EQ(ioctl(fd.get(), MTIOCGET, &st), 0);
    EXPECT_TRUE(GMT_EOT(st.mt_gstat));
    EXPECT_EQ(put(fd.get(), "x"), -ENOSPC);
    EXPECT_EQ(mt(fd.get(), MTWEOF), 0);  // marks still fit, as past the early warning
    fd.close();
    // A single mark: after the explicit MTWEOF the close adds none.
    EXPECT_EQ(layout(tape.medium()), "R4096 R4096 R1808 M ");
}

TEST(VirtualTape, OverwritingInTheMiddleDropsWhatFollows) {
    // 60 + 40 bytes fill the capacity of 100 exactly, so the later write fits only if the old tail
    // is dropped before the room is counted.
    virtual_tape tape(with_entries({virtual_tape::record(std::string(60, 'a')), virtual_tape::file_mark(),
                                    virtual_tape::record(std::string(40, 'b'))},
                                   100));
    fd_guard fd(open(tape.norewind_device().c_str(), O_RDWR));
    // Stops behind the mark at entry 1, which puts the next write on entry 2.
    ASSERT_EQ(mt(fd.get(), MTFSF), 0);
    EXPECT_EQ(put(fd.get(), std::string(40, 'c')), 40);  // the old 40 bytes are free again
    fd.close();
    EXPECT_EQ(layout(tape.medium()), "R60 M R40 M ");
    EXPECT_EQ(tape.medium().entries[2].data, std::string(40, 'c'));
}

// A prepared medium: files of records separated by marks.
//   0:A 1:B 2:M 3:C 4:D 5:E 6:M 7:F  (end of data at 8)
std::vector<tape_entry> three_files() {
    auto r = virtual_tape::record;
    auto m = virtual_tape::file_mark;
    // Different letters let a single read show where the tape stands.
    return {r("A"), r("B"), m(), r("C"), r("D"), r("E"), m(), r("F")};
}

// One row of the spacing table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct space_case {
    const char* name;
    long start;
    int op, count;
    int error;           // errno of the request, 0 for success
    long position;       // MTIOCPOS afterwards
    // "" stands for a file mark as well as for end of data; the expected position tells them
    // apart.
    const char* next;    // what the next read returns
};

class Spacing : public ::testing::TestWithParam<space_case> {};

TEST_P(Spacing, MovesLikeTheStDriver) {
    const space_case& c = GetParam();
    virtual_tape tape(with_entries(three_files()));
    fd_guard fd(open(tape.device().c_str(), O_RDONLY));
    // Asserted, because the expected values hold only from this starting position.
    ASSERT_EQ(mt(fd.get(), MTSEEK, static_cast<int>(c.start)), 0);
    EXPECT_EQ(mt(fd.get(), c.op, c.count), c.error);
    // Checked after failed moves too, since a tape that hits an obstacle has still moved. It must
    // precede the read, which moves the tape again.
    EXPECT_EQ(tell(fd.get()), c.position);
    EXPECT_EQ(get(fd.get()), c.next);
}

// Positions refer to the entries of three_files(). Spacing over records stops at a mark but
// crosses it: from 4, MTFSR 5 passes D, E and the mark at 6 and fails at 7; from 4, MTBSR 3 passes
// C and the mark and fails at 2. MTFSFM 2 ends before the second mark, at 6, where MTFSF 2 ends
// behind it, at 7. MTBSFM 1 from 7 goes back over the mark at 6 and then forward over it, so it
// ends at 7 again.
INSTANTIATE_TEST_SUITE_P(
    Tape, Spacing,
    ::testing::Values(space_case{"fsf_one", 0, MTFSF, 1, 0, 3, "C"},
                      space_case{"fsf_two", 1, MTFSF, 2, 0, 7, "F"},
                      space_case{"fsf_past_end", 0, MTFSF, 3, EIO, 8, ""},
                      space_case{"bsf_to_mark", 5, MTBSF, 1, 0, 2, ""},
                      space_case{"bsf_past_start", 5, MTBSF, 2, EIO, 0, "A"},
                      space_case{"fsr_within_file", 3, MTFSR, 2, 0, 5, "E"},
                      space_case{"fsr_stops_after_mark", 4, MTFSR, 5, EIO, 7, "F"},
                      space_case{"bsr_within_file", 5, MTBSR, 2, 0, 3, "C"},
                      space_case{"bsr_stops_before_mark", 4, MTBSR, 3, EIO, 2, ""},
                      space_case{"fsfm_before_mark", 0, MTFSFM, 2, 0, 6, ""},
                      space_case{"bsfm_after_mark", 7, MTBSFM, 1, 0, 7, "F"},
                      space_case{"eom", 1, MTEOM, 1, 0, 8, ""},
                      space_case{"rewind", 6, MTREW, 1, 0, 0, "A"},
                      space_case{"seek", 0, MTSEEK, 4, 0, 4, "D"},
                      space_case{"seek_past_end", 0, MTSEEK, 20, EIO, 8, ""},
                      space_case{"nop", 3, MTNOP, 1, 0, 3, "C"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualTape, StatusCountsFilesAndBlocks) {
    virtual_tape tape(with_entries(three_files()));
    fd_guard fd(open(tape.device().c_str(), O_RDONLY));
    mtget st{};
    ASSERT_EQ(ioctl(fd.get(), MTIOCGET, &st), 0);
    EXPECT_EQ(st.mt_type, MT_ISSCSI2);
    EXPECT_TRUE(GMT_BOT(st.mt_gstat));
    EXPECT_TRUE(GMT_ONLINE(st.mt_gstat));
    ASSERT_EQ(mt(fd.get(), MTSEEK, 5), 0);
    ASSERT_EQ(ioctl(fd.get(), MTIOCGET, &st), 0);
    // Files and blocks count from 0: entry 5 is E, the third record of the second file.
    EXPECT_EQ(st.mt_fileno, 1);
    EXPECT_EQ(st.mt_blkno, 2);
    EXPECT_FALSE(GMT_BOT(st.mt_gstat));
    ASSERT_EQ(mt(fd.get(), MTFSF), 0);
    ASSERT_EQ(ioctl(fd.get(), MTIOCGET, &st), 0);
    // The tape now stands just behind the mark at 6, where a new file begins and the block count
    // restarts.
    EXPECT_TRUE(GMT_EOF(st.mt_gstat));
    EXPECT_EQ(st.mt_fileno, 2);
    EXPECT_EQ(st.mt_blkno, 0);
    ASSERT_EQ(mt(fd.get(), MTEOM), 0);
    ASSERT_EQ(ioctl(fd.get(), MTIOCGET, &st), 0);
    EXPECT_TRUE(GMT_EOD(st.mt_gstat));
}

TEST(VirtualTape, FixedBlockSizeSplitsWritesIntoBlocks) {
    virtual_tape tape;
    fd_guard fd(open(tape.norewind_device().c_str(), O_RDWR));
    ASSERT_EQ(mt(fd.get(), MTSETBLK, 512), 0);
    mtget st{};
    ASSERT_EQ(ioctl(fd.get(), MTIOCGET, &st), 0);
    // mt_dsreg packs the block size together with the density, hence the mask and shift.
    EXPECT_EQ((st.mt_dsreg & MT_ST_BLKSIZE_MASK) >> MT_ST_BLKSIZE_SHIFT, 512);
    EXPECT_EQ(put(fd.get(), std::string(1536, 'f')), 1536);
    EXPECT_EQ(put(fd.get(), std::string(100, 'g')), -EINVAL);  // not a whole block
    // The 1536 bytes became three blocks, and the refused write added nothing.
    EXPECT_EQ(tell(fd.get()), 3);
    ASSERT_EQ(mt(fd.get(), MTWEOF), 0);
    ASSERT_EQ(mt(fd.get(), MTREW), 0);
    EXPECT_EQ(get(fd.get(), 1024).size(), 1024u);  // two blocks in one read
    EXPECT_EQ(get(fd.get(), 1024).size(), 512u);   // the last one before the mark
    // The short read before it stopped in front of the mark without consuming it, so the mark
    // still gets its own empty read.
    EXPECT_EQ(get(fd.get(), 1024), "");
    fd.close();
    EXPECT_EQ(layout(tape.medium()), "R512 R512 R512 M ");
}

TEST(VirtualTape, OfflineTapeRefusesWorkUntilLoaded) {
    virtual_tape tape(with_entries(three_files()));
    fd_guard fd(open(tape.norewind_device().c_str(), O_RDWR));
    // Moves away from the start, so that reading "A" after MTLOAD proves that loading begins at
    // the first entry.
    ASSERT_EQ(mt(fd.get(), MTFSF), 0);
    ASSERT_EQ(mt(fd.get(), MTOFFL), 0);
    EXPECT_EQ(get(fd.get()), "<errno " + std::to_string(EIO) + ">");
    EXPECT_EQ(put(fd.get(), "x"), -EIO);
    EXPECT_EQ(mt(fd.get(), MTFSR), EIO);
    EXPECT_EQ(tell(fd.get()), -1);
    EXPECT_EQ(mt(fd.get(), MTLOAD), 0);
    EXPECT_EQ(get(fd.get()), "A");
}

TEST(VirtualTape, OpenFailsWithoutMediumAndForWritingOnAProtectedOne) {
    tape_setup s = with_entries(three_files());
    s.write_protected = true;
    virtual_tape tape(s);
    EXPECT_EQ(open(tape.device().c_str(), O_WRONLY), -1);
    EXPECT_EQ(errno, EROFS);
    {
        fd_guard fd(open(tape.norewind_device().c_str(), O_RDONLY));
        ASSERT_GE(fd.get(), 0);
        mtget st{};
        ASSERT_EQ(ioctl(fd.get(), MTIOCGET, &st), 0);
        EXPECT_TRUE(GMT_WR_PROT(st.mt_gstat));
        ASSERT_EQ(mt(fd.get(), MTOFFL), 0);
    }
    EXPECT_EQ(open(tape.device().c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOMEDIUM);
    fd_guard fd(open(tape.device().c_str(), O_RDONLY | O_NONBLOCK));  // as mt load does
    ASSERT_GE(fd.get(), 0);
    EXPECT_EQ(mt(fd.get(), MTLOAD), 0);
    EXPECT_EQ(get(fd.get()), "A");
}

TEST(VirtualTape, OneOpenAtATime) {
    virtual_tape tape;
    fd_guard first(open(tape.device().c_str(), O_RDONLY));
    ASSERT_GE(first.get(), 0);
    // Both device names lead to the same drive, so holding one blocks the other.
    EXPECT_EQ(open(tape.norewind_device().c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, EBUSY);
    first.close();
    fd_guard again(open(tape.norewind_device().c_str(), O_RDONLY));
    EXPECT_GE(again.get(), 0);
}

TEST(VirtualTape, ChangingTheMediumStartsAtTheNewOnesBeginning) {
    virtual_tape tape;
    {
        // These are the flags a shell uses for ">" redirection; the open has to accept them.
        fd_guard fd(open(tape.norewind_device().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
        ASSERT_GE(fd.get(), 0);
        put(fd.get(), "volume 1");
    }
    tape.change_medium({virtual_tape::record("volume 2")});
    fd_guard fd(open(tape.norewind_device().c_str(), O_RDONLY));
    // The old volume was left behind its record and mark, and that position must not carry over.
    EXPECT_EQ(tell(fd.get()), 0);
    EXPECT_EQ(get(fd.get()), "volume 2");
}

TEST(VirtualTape, ControlFileChangesTheMediumForScripts) {
    virtual_tape tape;
    {
        fd_guard fd(open(tape.norewind_device().c_str(), O_WRONLY));
        put(fd.get(), "volume 1");
    }
    const std::string saved = "/tmp/volume1.medium";
    // Opens the control file afresh for each command and returns the result of the write: the
    // bytes taken, or a negative errno.
    auto command = [&](const std::string& line) {
        fd_guard c(open(tape.control_file().c_str(), O_WRONLY));
        return put(c.get(), line);
    };
    // "save " and "load " are five characters long, so success returns the path's length plus 5.
    EXPECT_EQ(command("save " + saved), static_cast<long>(saved.size() + 5));
    // The newline that echo would append is accepted and counted among the 5 bytes.
    EXPECT_EQ(command("load\n"), 5);
    EXPECT_EQ(layout(tape.medium()), "");
    EXPECT_EQ(command("load /tmp/no-such-medium"), -ENOENT);
    EXPECT_EQ(command("rewind"), -EINVAL);
    EXPECT_EQ(command("load " + saved), static_cast<long>(saved.size() + 5));
    fd_guard fd(open(tape.norewind_device().c_str(), O_RDONLY));
    EXPECT_EQ(get(fd.get()), "volume 1");
}

TEST(VirtualTape, SharedDescriptorClosesOnceAndCannotSeek) {
    virtual_tape tape;
    fd_guard fd(open(tape.norewind_device().c_str(), O_WRONLY));
    EXPECT_EQ(lseek(fd.get(), 0, SEEK_SET), -1);
    EXPECT_EQ(errno, ESPIPE);
    const pid_t child = fork();
    // _exit leaves the child without running destructors, so the child does not tear down the
    // parent's tape object.
    if (child == 0) _exit(put(fd.get(), "from the writer process") > 0 ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    // The child's exit closed its copy; the tape is still open here.
    EXPECT_EQ(layout(tape.medium()), "R23 ");
    put(fd.get(), "last");
    fd.close();
    // The mark appears only now, with the last descriptor closed, and both processes' records
    // share one file.
    EXPECT_EQ(layout(tape.medium()), "R23 R4 M ");
}

}  // namespace
}  // namespace vtape
