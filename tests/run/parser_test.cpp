// The output parsers, line by line as the run hands them over: the events
// the callback sees for the archiver's member, link, compression, volume,
// error and summary lines of a backup, a verify or listing and a restore,
// and the background answers to the archiver's questions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "recorder.h"
#include "test_leaf.h"
#include "testsupport.h"

using namespace runtest;

namespace {

// Feeds lines of archiver output to a parser and compares the events that reach the callback.
// parse() clears the shared recorder, runs the lines through a fresh test_leaf and returns the
// recorded strings; TEST_P compares the whole list, so a missing, extra or reordered event fails
// the case. Three tables supply cases for backup, for verify and listing, and for restore. The
// tests after them look at the summary entry and at background questions, where the recorder also
// gives the user's answer. Since the recorder is shared, it must be reset before each run.
struct parse_case {
    const char* name;
    int kind;
    std::vector<const char*> lines;  // nullptr: the end of the output
    // One string per event. After the file name, k is the kind of member (4 plain file, 1 hard
    // link, 2 symbolic link, 16 directory), b its blocks and z its compressed blocks; "->"
    // precedes a link target. "large" is an early notice for a member still being worked on,
    // "done" closes it.
    std::vector<std::string> events;
};

std::vector<std::string> parse(int kind, const std::vector<const char*>& lines, vorn_summary* summary = nullptr) {
    // The recorder outlives each call, so without this the events of the case before would be
    // returned as well.
    the_recorder() = recorder{};
    test_leaf op(kind, summary);
    op.begin_run(record_event);
    // One object takes all the lines because a member stays open between them: a later line may
    // still add a link target, a compressed size or a volume size to it.
    for (const char* line : lines) op.parse_line(line);
    // The copy is made before op is destroyed, so only events sent while lines were parsed count.
    // That is why a case without a closing nullptr, such as volume_request, does not show its last
    // member.
    return the_recorder().events;
}

// GoogleTest finds this function through the namespace of parse_case, so it must stay in the same
// one. A failing case is then shown by its name and not as raw bytes.
void PrintTo(const parse_case& c, std::ostream* os) { *os << c.name; }

class Parsers : public ::testing::TestWithParam<parse_case> {};

}  // namespace

TEST_P(Parsers, TurnLinesIntoEvents) {
    const parse_case& c = GetParam();
    EXPECT_EQ(parse(c.kind, c.lines), c.events);
}

// A volume report belongs to the member still open: "VOL=3Mb a t/x, 5 blocks" gives t/w 3*1024 =
// 3072 kb and then starts t/x, and 1.50Gb is 1.5*1024*1024 = 1572864. At 391 blocks a file is
// announced as large, at 390 it is not, and a hard link never is, even with 500. The last block
// count on a line ends the name, so "a t/second, 1 blocks copy, 1 blocks" is the file "t/second, 1
// blocks copy". Percentages lose their fraction, 12.5 becoming 12, and a virtual file with 0.0%
// real data is reported as kind 4.
INSTANTIATE_TEST_SUITE_P(
    Backup, Parsers,
    ::testing::Values(
        parse_case{"members_are_done_when_the_next_starts", OP_KIND_BACKUP,
                   {"a t/x, 1 blocks", "a t/y, 2 blocks", nullptr},
                   {"1 file:t/x k4 b1 done", "1 file:t/y k4 b2 done"}},
        parse_case{"volume_report_then_member", OP_KIND_BACKUP,
                   {"a t/w, 1 blocks", "VOL=3Mb a t/x, 5 blocks", nullptr},
                   {"1 kb3072 file:t/w k4 b1 done", "1 file:t/x k4 b5 done"}},
        parse_case{"volume_report_alone", OP_KIND_BACKUP,
                   {"a t/w, 1 blocks", "VOL=1.50Gb", "a t/x, 5 blocks", nullptr},
                   {"1 kb1572864 file:t/w k4 b1 done", "1 file:t/x k4 b5 done"}},
        parse_case{"a_large_file_is_announced_then_done", OP_KIND_BACKUP,
                   {"a t/big, 391 blocks", "a t/small, 390 blocks", nullptr},
                   {"1 file:t/big k4 b391 large", "1 file:t/big k4 b391 done", "1 file:t/small k4 b390 done"}},
        parse_case{"a_hard_link_is_never_large", OP_KIND_BACKUP,
                   {"a t/a, 500 blocks linked to t/hl ", nullptr}, {"1 file:t/a k1 b500 ->t/hl done"}},
        parse_case{"symbolic_link", OP_KIND_BACKUP, {"a t/sl, 0 blocks", "Symbolic link to ===> a", nullptr},
                   {"1 file:t/sl k2 b0 ->a done"}},
        parse_case{"compressed_on_the_member_line", OP_KIND_BACKUP,
                   {"a t/c, 196 blocks...compressing===> 3 blocks!!  (98.90%)", "", nullptr},
                   {"1 file:t/c k4 b196 z3 done"}},
        parse_case{"compressed_on_lines_of_their_own", OP_KIND_BACKUP,
                   {"a t/c, 800 blocks", "...compressing===>", " 12 blocks!!  (98.50%)", nullptr},
                   {"1 file:t/c k4 b800 large", "1 file:t/c k4 b800 z12 done"}},
        parse_case{"virtual_files", OP_KIND_BACKUP,
                   {"a t/v, 2048 blocks <Virtual file:  12.5% real data>",
                    "a t/v0, 0 blocks <Virtual file:   0.0% real data>", nullptr},
                   {"1 file:t/v k8 b2048 v12 large", "1 file:t/v k8 b2048 v12 done", "1 file:t/v0 k4 b0 v0 done"}},
        parse_case{"names_are_whole_whatever_words_they_hold", OP_KIND_BACKUP,
                   {"a t/report, final.txt, 1 blocks", "a t/second, 1 blocks copy, 1 blocks",
                    "a t/Virtual file linked to x, 6 blocks", "a t/sl, 2 blocks, 0 blocks",
                    "Symbolic link to ===> a, b",
                    "a t/report, final.txt, 1 blocks linked to t/second, 1 blocks copy ",
                    "a t/big, 80 blocks...compressing===> 9 blocks!!.dat, 79 blocks...compressing===> 1 blocks!!  "
                    "(99.19%)",
                    "a t/sparse, Virtual file.img, 200 blocks <Virtual file:  12.5% real data>",
                    "a t/Compressing>7 Virtual file 9, 3 blocks", "a u/because...x, done, 1 blocks",
                    "a t/==========> Vornsafe Backup Summary <==========, 1 blocks", nullptr},
                   {"1 file:t/report, final.txt k4 b1 done", "1 file:t/second, 1 blocks copy k4 b1 done",
                    "1 file:t/Virtual file linked to x k4 b6 done", "1 file:t/sl, 2 blocks k2 b0 ->a, b done",
                    "1 file:t/report, final.txt k1 b1 ->t/second, 1 blocks copy done",
                    "1 file:t/big, 80 blocks...compressing===> 9 blocks!!.dat k4 b79 z1 done",
                    "1 file:t/sparse, Virtual file.img k8 b200 v12 done", "1 file:t/Compressing>7 Virtual file 9 k4 b3 done",
                    "1 file:u/because...x, done k4 b1 done",
                    "1 file:t/==========> Vornsafe Backup Summary <========== k4 b1 done"}},
        parse_case{"summary_block", OP_KIND_BACKUP,
                   {"a t/x, 1 blocks", "==========> Vornsafe Backup Summary <==========",
                    "                        Sat Dec 26 17:58:39 2026", "", " FILES: 8  TAPE VOLUMES: 2",
                    " Total DATA: 1.5K (Kilobytes)", " Actual Tape Data Written: 2.00Mb (Megabytes)",
                    " ROOM LEFT on this Volume: 1.2Mb (Megabytes)", nullptr},
                   {"1 file:t/x k4 b1 done", "1 totals f8 d1536 t2097152 x0"}},
        parse_case{"volume_request", OP_KIND_BACKUP,
                   {"a t/x, 1 blocks", "PLEASE REMOVE VOLUME: 1", "INSERT VOLUME: 2 AND TYPE \"y\" WHEN READY! __"},
                   {"8 volume"}},
        parse_case{"nothing_but_the_end", OP_KIND_BACKUP, {nullptr}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The kind comes from the remark after the block count, and a remark inside the name must not
// count: "t/Socket <!Date>, 1 blocks" is a plain file without differences. Differences add up as
// bits: date and size together give 3, byte 4 and not checked 8. A line with only ", 200 blocks"
// continues the open member, 300 + 200 = 500. A compressed member has no size of its own here and
// gets z0. In a listing the name begins after the year, also for one-digit days. The summary takes
// the 8 files encountered, not the 3 verified.
INSTANTIATE_TEST_SUITE_P(
    VerifyAndListing, Parsers,
    ::testing::Values(
        parse_case{"kinds_of_members", OP_KIND_VERIFY,
                   {"t/fifo, 0 blocks  (FIFO Pipe device )", "t/d, 0 blocks  (Directory)",
                    "dev/tty, 0 blocks  (Character device 4:5)", "dev/sda, 0 blocks  (Block device 8:0)",
                    "t/s, 0 blocks  (Socket)", "t/v, 100 blocks (Virtual file) ", nullptr},
                   {"2 file:t/fifo k128 b0 done", "2 file:t/d k16 b0 done", "2 file:dev/tty k64 b0 dev4:5 done",
                    "2 file:dev/sda k32 b0 dev8:0 done", "2 file:t/s k256 b0 done", "2 file:t/v k8 b100 done"}},
        parse_case{"differences", OP_KIND_VERIFY,
                   {"t/hl, 1 blocks  <!Date> <!Size>", "t/b, 2 blocks  <!Byte>", "t/n, 2 blocks <!Not checked>",
                    "t/ok, 3 blocks (compressed) <V>", nullptr},
                   {"2 file:t/hl k4 b1 d3 done", "2 file:t/b k4 b2 d4 done", "2 file:t/n k4 b2 d8 done",
                    "2 file:t/ok k4 b3 z0 done"}},
        parse_case{"links", OP_KIND_VERIFY,
                   {"t/sl, 0 blocks ", "Symbolic link to ===> a <V>", "t/a, 1 blocks  linked to t/hl", nullptr},
                   {"2 file:t/sl k2 b0 ->a done", "2 file:t/a k1 b1 ->t/hl done"}},
        parse_case{"continuation_adds_blocks", OP_KIND_VERIFY,
                   {"t/big, 300 blocks ", ", 200 blocks", nullptr}, {"2 file:t/big k4 b500 done"}},
        parse_case{"a_large_file_is_announced_then_done", OP_KIND_VERIFY,
                   {"t/big, 849 blocks (compressed) <V>", nullptr},
                   {"2 file:t/big k4 b849 z0 large", "2 file:t/big k4 b849 z0 done"}},
        parse_case{"listing_names_follow_the_columns", OP_KIND_LISTING,
                   {"rw-r--r--  0/0        6 Dec 26 17:58 2026 t/hl, 1 blocks ",
                    "rwxr-xr-x  0/0        0 Dec 26 17:58 2026 t, 0 blocks  (Directory)", nullptr},
                   {"34 file:t/hl k4 b1 done", "34 file:t k16 b0 done"}},
        parse_case{"names_are_whole_whatever_words_they_hold", OP_KIND_LISTING,
                   {"rw-r--r--  0/0        3 Dec  7 11:31 2026 t/Report copy.txt, 1 blocks ",
                    "rwxr-xr-x  0/0        0 Dec 27 11:31 2026 t/old (Directory), 0 blocks \b\b\b\b\b\b\b\b\b\b\b"
                    " (Directory)",
                    "rw-r--r--  0/0        3 Dec 27 11:31 2026 t/second, 1 blocks copy, 1 blocks  linked to t/Report "
                    "copy.txt",
                    "rw-r--r--  0/0        2 Dec 27 11:31 2026 t/a, 2 blocks, 1 blocks ",
                    "rw-r--r--  0/0        0 Dec 27 11:31 2026 t/p linked to x, 0 blocks \b\b\b\b\b\b\b\b\b\b\b"
                    " (FIFO Pipe device )",
                    "rw-r--r--  0/0        6 Dec 27 11:31 2026 t/Socket <!Date>, 1 blocks ", nullptr},
                   {"34 file:t/Report copy.txt k4 b1 done", "34 file:t/old (Directory) k16 b0 done",
                    "34 file:t/second, 1 blocks copy k1 b1 ->t/Report copy.txt done", "34 file:t/a, 2 blocks k4 b1 done",
                    "34 file:t/p linked to x k128 b0 done", "34 file:t/Socket <!Date> k4 b1 done"}},
        parse_case{"verify_names_are_whole", OP_KIND_VERIFY,
                   {"t/Report copy.txt, 1 blocks  <!Byte>", "t/Directory, 2 blocks, 1 blocks  <V>", nullptr},
                   {"2 file:t/Report copy.txt k4 b1 d4 done", "2 file:t/Directory, 2 blocks k4 b1 done"}},
        parse_case{"a_member_without_comma", OP_KIND_LISTING, {"x 5 blocks", nullptr},
                   {"34 file:(unnamed) k4 b5 done"}},
        parse_case{"summary_block", OP_KIND_VERIFY,
                   {"t/a, 1 blocks ", "", "SUMMARY: Byte by Byte Verification", "  8 files were encountered",
                    "  3 files verified successfully", nullptr},
                   {"2 file:t/a k4 b1 done", "2 totals f8 d0 t0 x0"}},
        parse_case{"volume_request", OP_KIND_VERIFY, {"PLEASE REMOVE VOLUME: 1", "INSERT VOLUME: 2 AND TYPE"},
                   {"8 volume"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The permission letters become an octal mode, rw-r--r-- giving 644. For a compressed member the
// count on the line is the compressed size, so 3 blocks become z3 with b0. A link that failed
// keeps its target and gets d16. The end of the output adds a totals event that counts the
// members, f3 after three, unless the archiver printed its own number: one member and "restored:
// 8" give f8. With no members there is no totals event. The line that repeats "t/big, 5 more
// blocks" starts no second file, so five members stay f5.
INSTANTIATE_TEST_SUITE_P(
    Restore, Parsers,
    ::testing::Values(
        parse_case{"members_with_mode_and_kind", OP_KIND_RESTORE,
                   {"rw-r--r--  0/0        6 Dec 26 17:58 2026 t/hl, 1 blocks ",
                    "rwxr-xr-x  0/0        0 Dec 26 17:58 2026 t/d, 0 blocks  (Directory)",
                    "rw-rw-rw-  0/0        0 Dec 26 17:58 2026 dev/null, 0 blocks  (Character device 1:3)", nullptr},
                   {"4 file:t/hl k4 b1 m644 done", "4 file:t/d k16 b0 m755 done",
                    "4 file:dev/null k64 b0 dev1:3 m666 done", "4 totals f3 d0 t0 x0"}},
        parse_case{"compressed_member", OP_KIND_RESTORE,
                   {"rw-r--r--  0/0     1103 Dec 26 17:58 2026 t/c.txt, 3 blocks (compressed) ",
                    "Expanding===> ...success!!", nullptr},
                   {"4 file:t/c.txt k4 b0 z3 m644 done", "4 totals f1 d0 t0 x0"}},
        parse_case{"links", OP_KIND_RESTORE,
                   {"rw-r--r--  0/0 6 Dec 26 17:58 2026 t/a, 1 blocks ", "Will link to --> t/hl ... <---done!!",
                    "rw-r--r--  0/0 6 Dec 26 17:58 2026 t/b, 1 blocks ", "Will link to --> t/x ... failed!",
                    "rwxrwxrwx  0/0 0 Dec 26 17:58 2026 t/sl, 0 blocks ", "Symbolic link to ===> a", nullptr},
                   {"4 file:t/a k1 b1 ->t/hl m644 done", "4 file:t/b k1 b1 ->t/x d16 m644 done",
                    "4 file:t/sl k2 b0 ->a m777 done", "4 totals f3 d0 t0 x0"}},
        parse_case{"summary_counts_what_was_restored", OP_KIND_RESTORE,
                   {"rw-r--r--  0/0 6 Dec 26 17:58 2026 t/a, 1 blocks ", "", "FILES successfully restored: 8",
                    nullptr},
                   {"4 file:t/a k4 b1 m644 done", "4 totals f8 d0 t0 x0"}},
        parse_case{"names_are_whole_whatever_words_they_hold", OP_KIND_RESTORE,
                   {"rw-r--r--  0/0        3 Dec  7 11:31 2026 t/Report copy.txt, 1 blocks ",
                    "rw-r--r--  0/0        3 Dec 27 11:31 2026 t/second, 1 blocks copy, 1 blocks ",
                    "Will link to --> t/Report copy.txt ... <---done!!",
                    "rw-r--r--  0/0        2 Dec 27 11:31 2026 t/a, 2 blocks, 1 blocks ",
                    "rwxr-xr-x  0/0        0 Dec 27 11:31 2026 t/old Directory (compressed), 0 blocks ",
                    "rw-r--r--  0/0        0 Dec 27 11:31 2026 t/big, 5 more blocks, 0 blocks ",
                    "\nt/big, 5 more blocks ", nullptr},
                   {"4 file:t/Report copy.txt k4 b1 m644 done",
                    "4 file:t/second, 1 blocks copy k1 b1 ->t/Report copy.txt m644 done",
                    "4 file:t/a, 2 blocks k4 b1 m644 done", "4 file:t/old Directory (compressed) k4 b0 m755 done",
                    "4 file:t/big, 5 more blocks k4 b0 m644 done", "4 totals f5 d0 t0 x0"}},
        parse_case{"volume_request", OP_KIND_RESTORE, {"PLEASE REMOVE VOLUME: 1"}, {"8 volume"}},
        parse_case{"nothing_restored", OP_KIND_RESTORE, {nullptr}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The archiver's error lines reach the summary with the file they are
// about; the eleventh says that more follow.
TEST(ParserErrors, ErrorLinesGoToTheSummaryWithTheFileName) {
    vorn_summary summary;
    // t/x is the open member when the error arrives. The error text itself names t/y, so the two
    // can be told apart in the result.
    std::vector<const char*> lines = {"a t/x, 1 blocks", "vorn: cannot open t/y because...No such file "};
    // With the error above this makes twelve messages, enough to pass the limit after which only
    // the note is added.
    for (int i = 0; i < 11; ++i) lines.push_back("Read error because...I/O error ");
    // The end of the output must be passed on here too, as the run does when the archiver has
    // finished.
    lines.push_back(nullptr);
    parse(OP_KIND_BACKUP, lines, &summary);
    const std::string details = summary.get_entry(0).details;
    // The line is kept word for word, including its trailing blank, and the open member follows in
    // brackets. That is why two blanks stand before "(t/x)".
    EXPECT_NE(details.find("vorn: cannot open t/y because...No such file  (t/x)"), std::string::npos) << details;
    // Only the presence of the note is checked, not how many of the equal read errors stand before
    // it.
    EXPECT_NE(details.find("(More Messages Follow)"), std::string::npos) << details;
}

// The summary block becomes a detail of the operation's summary entry and
// its file count the entry's files.
TEST(ParserSummary, TheSummaryBlockGoesToTheSummary) {
    vorn_summary summary;
    // No member line comes first: the summary block has to be recognised even when it is the first
    // output.
    parse(OP_KIND_BACKUP, {"==========> Vornsafe Backup Summary <==========", " FILES: 12", nullptr}, &summary);
    // The count is taken from the " FILES: 12" line, since no members were parsed that could have
    // been counted.
    EXPECT_EQ(summary.get_entry(0).files, 12);
    // The search text starts inside the heading and runs over the line break, so it shows that
    // both lines were kept, in order and each with its newline.
    EXPECT_NE(summary.get_entry(0).details.find("Vornsafe Backup Summary <==========\n FILES: 12\n"),
              std::string::npos)
        << summary.get_entry(0).details;
}

// A background question after "Many short reads": the answer goes into
// /dev/vorn_listen through vorn.uci; without the warning the answer is no.
TEST(ParserQuestions, ShortReadsAskAndTheAnswerReachesTheArchiver) {
    // One row per run. answer is what the callback puts into the question and reply the byte
    // expected in the pipe: 0 leads to 'y' and 1 to 'n'. In the last row the callback would say
    // yes, but without the warning it is not asked and the reply is 'n'.
    struct question_case {
        int kind;
        bool warned;
        int answer;
        char reply;
        // The word expected in the question's text, which is "listing" for a verify too; null
        // means that no question may be asked.
        const char* listing_or_restore;
    } cases[] = {
        {OP_KIND_VERIFY, true, 0, 'y', "listing"},
        {OP_KIND_VERIFY, true, 1, 'n', "listing"},
        {OP_KIND_RESTORE, true, 0, 'y', "restore"},
        {OP_KIND_RESTORE, false, 0, 'n', nullptr},
    };
    // mkfifo fails if the path already exists, so a pipe left by an earlier run has to go first.
    // The result is ignored because there may be none.
    unlink("/dev/vorn_listen");
    ASSERT_EQ(mkfifo("/dev/vorn_listen", 0600), 0);
    for (const auto& c : cases) {
        char got = 0;
        // Opening a pipe for reading waits until someone opens it for writing, and a plain open
        // for writing waits for a reader. The reader therefore needs its own thread while this one
        // parses the lines.
        std::thread reader([&] {
            const int fd = open("/dev/vorn_listen", O_RDONLY);
            // '?' means that the pipe was opened but closed again without a byte; got stays 0 if
            // it could not be opened. Either differs from 'y' and 'n' and shows where the reply
            // was lost.
            if (fd >= 0 && read(fd, &got, 1) != 1) got = '?';
            if (fd >= 0) close(fd);
        });
        // This must come before the callback is set, since assigning a fresh recorder also
        // discards the answer function. It drops the one from the row before as well, which refers
        // to that pass of the loop.
        the_recorder() = recorder{};
        the_recorder().answer = [&](op_event* e) {
            // Events without a question arrive through the same function, so the pointer is tested
            // before the answer is written.
            if (e->question != nullptr) e->question->answer = c.answer;
            return 0;
        };
        test_leaf op(c.kind);
        op.begin_run(record_event);
        // The warning comes before the prompt, and the parser has to remember it between the two
        // calls. The prompt line alone does not say what is being asked.
        if (c.warned)
            op.parse_line("vorn: WARNING - Many short reads [count=12] of tape drive were encountered.");
        // This line makes the parser reply. With the warning seen it asks through the callback
        // first; otherwise it answers no by itself.
        op.parse_line("(Put your reply in \"/dev/vorn_listen\"    )");
        // got is written by the other thread, so it may be read only after the join. The join also
        // waits for the reply, which may arrive after parse_line has returned; if nobody ever
        // opened the pipe for writing, the test would wait here.
        reader.join();
        EXPECT_EQ(got, c.reply) << c.kind << c.warned << c.answer;
        if (c.listing_or_restore != nullptr) {
            // ASSERT stops the test before events[0] is read from an empty list. It may return
            // from here because the thread has been joined; destroying one that is still joinable
            // would end the program.
            ASSERT_EQ(the_recorder().events.size(), 1u);
            EXPECT_NE(the_recorder().events[0].find(std::string("cause the ") + c.listing_or_restore +
                                                    " to run slowly.  Continue anyway?"),
                      std::string::npos)
                << the_recorder().events[0];
        } else {
            // The default answer must not reach the user: neither a question nor another event is
            // recorded.
            EXPECT_TRUE(the_recorder().events.empty());
        }
    }
}
