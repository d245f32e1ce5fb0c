// Listing (t, tv) and plain verification (T): the exact lines the job
// model parses.
#include <unistd.h>

#include <ctime>

#include "crafted_archive.h"
#include "read_fixture.h"
#include "tree_snapshot.h"

namespace read_test {
namespace {

using vorntest::run_result;

class Listing : public ReadTree {
protected:
    void SetUp() override {
        ReadTree::SetUp();
        // This goes through sh and not must, so a user or group that is there already from an
        // earlier test does not fail the setup.
        vorntest::sh("groupadd -g 1235 vgroup; useradd -u 1234 -g 1235 -M vuser");
        vorntest::write_file("one", std::string(600, 'o'));
        // chmod comes after chown because a change of owner clears the set-user-ID bit, which the
        // long listing has to show.
        must("ln one h && ln -s one s && mkdir d && mkfifo p && chown 1234:1235 one && chmod 4755 one");
        must("touch -d @1600000000 one d p");
        // one is archived before h, which is why h is the name listed as linked to the other.
        run_result r = vorn({"cvf", "l.vorn", "one", "h", "s", "d", "p"});
        ASSERT_EQ(r.status, 0) << r.out;
    }
};

// Eleven is the length of ", 0 blocks ", so on a terminal the note that follows is written over it
// and the line reads "d (Directory)".
const std::string backspaces(11, '\b');

TEST_F(Listing, TableOfContentsLines) {
    run_result r = vorn({"tf", "l.vorn"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The 600 bytes of one take two blocks of 512, and h shows the same count.
    EXPECT_EQ(r.out, "one, 2 blocks \n"
                     "h, 2 blocks  linked to one\n"
                     "s, 0 blocks \nSymbolic link to ===> one\n"
                     "d, 0 blocks " + backspaces + " (Directory)\n"
                     "p, 0 blocks " + backspaces + " (FIFO Pipe device )\n");
}

TEST_F(Listing, LongFormAndSelectedNames) {
    run_result r = vorn({"tvf", "l.vorn", "one", "d"});
    EXPECT_EQ(r.status, 0) << r.out;
    time_t when = 1600000000;
    std::string stamp = std::ctime(&when);
    // ctime gives a line such as "Sun Sep 13 12:26:40 2020"; the two pieces are "Sep 13 12:26" and
    // "2020", without weekday and seconds. Using local time here keeps the expected text free of a
    // fixed time zone.
    std::string date = stamp.substr(4, 12) + " " + stamp.substr(20, 4) + " ";
    EXPECT_EQ(r.out, "rwsr-xr-x1234/1235     600 " + date + "one, 2 blocks \n"
                     "rwxr-xr-x  0/0        0 " + date + "d, 0 blocks " + backspaces + " (Directory)\n");
}

// An archive read from the middle of a medium begins with blocks that are no
// header: -zALIGN steps over the first run of them without a question.
TEST_F(Listing, AlignSkipsTheBlocksBeforeTheFirstHeader) {
    // The second block is data whose checksum field holds no digit and whose
    // signed bytes add up to 0: no header either.
    std::string sly(512, '\0');
    // Each 0x80 is -128 as a signed byte, together -256. The checksum field counted as eight
    // blanks, as tar does, adds 256 and gives 0, which is also what a field without digits may be
    // read as.
    sly[0] = sly[1] = '\x80';
    vorntest::write_file("shifted.vorn", pseudo_random(512, 7) + sly + pseudo_random(512, 8) +
                                             vorntest::read_file("l.vorn"));
    run_result plain = vorn({"tf", "shifted.vorn"}, "n\n");
    EXPECT_NE(plain.out.find("vorn: directory not in proper format\n"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.status, 10) << plain.out;
    run_result aligned = vorn({"tf", "shifted.vorn", "-zALIGN"}, "n\n");
    EXPECT_EQ(aligned.status, 0) << aligned.out;
    EXPECT_EQ(aligned.out.find("not in proper format"), std::string::npos) << aligned.out;
    // The block's first bytes stand where a name would, so a 0x80 in the output would mean that it
    // was listed as a member.
    EXPECT_EQ(aligned.out.find('\x80'), std::string::npos) << aligned.out;
    EXPECT_NE(aligned.out.find("one, 2 blocks \nh, 2 blocks  linked to one\n"), std::string::npos) << aligned.out;
    EXPECT_NE(aligned.out.find("p, 0 blocks "), std::string::npos) << aligned.out;
}

TEST_F(Listing, PlainVerificationReadsEveryMember) {
    run_result r = vorn({"Tf", "l.vorn"});
    EXPECT_EQ(r.status, 0) << r.out;
    // rfind with position 0 can match just at the start, so this checks how the output begins.
    EXPECT_EQ(r.out.rfind("VERIFYING  FILES...\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("one, 2 blocks \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ALL OKAY\a!!\n"), std::string::npos) << r.out;
}

TEST_F(Listing, DamagedHeaderIsReportedAndVerificationFails) {
    std::string a = vorntest::read_file("l.vorn");
    // The stored checksum stays as it was, so changing a single byte is enough to make the header
    // fail.
    a[512 * 3 + 10] ^= 0x55;   // inside the header of h, after one and its two blocks
    vorntest::write_file("bad.vorn", a);
    run_result r = vorn({"Tf", "bad.vorn"}, "n\n");
    EXPECT_NE(r.out.find("vorn: directory not in proper format\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR DURING VERIFICATION!!\a\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 10) << r.out;
}

TEST_F(Listing, CutOffOrRandomArchivesEndWithAnErrorNotACrash) {
    std::string a = vorntest::read_file("l.vorn");
    // The cut leaves one whole and ends 100 bytes into the header of h.
    vorntest::write_file("cut.vorn", a.substr(0, 512 * 3 + 100));
    vorntest::write_file("random.vorn", pseudo_random(30 * 512 * 2, 99));
    crafted_member huge;
    huge.name = "huge";
    huge.data = "short";
    // The header promises 4 GiB while five bytes of data are stored, so the archive ends long
    // before the member does.
    huge.declared_size = 1ULL << 32;
    vorntest::write_file("size.vorn", craft_archive({huge}));
    for (const char* name : {"cut.vorn", "random.vorn", "size.vorn"}) {
        run_result r = vorn({"tf", name}, "n\n");
        EXPECT_GT(r.status, 0) << name << "\n" << r.out;
        // By the shell's convention a status of 128 or more means death by a signal. The range 1
        // to 127 accepts whichever error the archiver ends with, as the three archives fail in
        // different ways.
        EXPECT_LT(r.status, 128) << name << "\n" << r.out;
        must("mkdir -p out_" + std::string(name));
        r = vorn({"xf", name, "-zWHERE=out_" + std::string(name)}, "n\n");
        EXPECT_GT(r.status, 0) << name << "\n" << r.out;
        EXPECT_LT(r.status, 128) << name << "\n" << r.out;
    }
}

}  // namespace
}  // namespace read_test
