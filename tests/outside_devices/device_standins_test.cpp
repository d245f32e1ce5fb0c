// The stand-ins of the resource manager, the tape utility and the changer
// utility, run as the library runs them: installed programs, one process per
// command, state kept in files between them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport.h"

using namespace vorntest;

namespace {

const std::string BIN = "/usr/lib/vorn/bin/";

// The arguments go over as separate words, so blanks, quotes and dollar signs in them need no
// quoting here.
run_result resmgr(const std::vector<std::string>& args) {
    std::vector<std::string> argv{BIN + "vorn.resmgr"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

// The input becomes the program's standard input, which the write command stores on the medium.
run_result tape(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv{BIN + "vorn.tape"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input);
}

run_result changer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{BIN + "vorn.changer"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

// Matches a whole line only. The newline put in front lets the first line match too, and the one
// behind keeps a longer line from passing.
bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// One file describes one device. A slash in the device name is written %2F in the file name, so
// /dev/rStp0 is found as %2Fdev%2FrStp0.
void device(const std::string& file_name, const std::string& content) {
    sh("mkdir -p /etc/vorntest/devices");
    write_file("/etc/vorntest/devices/" + file_name, content);
}

}  // namespace

TEST(ResmgrStandin, UpdateThenTerseInAnotherProcess) {
    // -wcmd takes two words, a number and a command; 3 and "cat >%r" come back as VM_WRITE_CMD3.
    ASSERT_EQ(resmgr({"-update", "tape", "t1", "-eblk", "128", "-dnode", "/dev/rStp0", "-desc",
                      "Drive with $(touch /tmp/ran) and 'quotes'", "-wcmd", "3", "cat >%r"})
                  .status,
              0);
    // This is a new process, so what it prints can only come from the stored state.
    run_result r = resmgr({"-terse", "t1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "VM_VERSION=\"1\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_RETCODE=\"0\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_RNAME=\"t1\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_RTYPE=\"tape\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_EBLK=\"128\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_DNODE=\"/dev/rStp0\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_RDESC=\"Drive with $(touch /tmp/ran) and 'quotes'\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_WRITE_CMD3=\"cat >%r\"")) << r.out;
    EXPECT_EQ(read_file("/tmp/ran"), "");

    // An empty value clears the setting; other settings stay.
    ASSERT_EQ(resmgr({"-update", "tape", "t1", "-dnode", ""}).status, 0);
    r = resmgr({"-terse", "t1"});
    EXPECT_EQ(r.out.find("VM_DNODE"), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_EBLK=\"128\"")) << r.out;
}

TEST(ResmgrStandin, UnknownResourceGivesNoReply) {
    // The answer is status 2 with no output at all, not even a VM_RETCODE line.
    run_result r = resmgr({"-terse", "nosuch"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

TEST(ResmgrStandin, BadSettingsChangeNothing) {
    // The stored 64 is the mark: most bad commands below put a valid -eblk 32 before their
    // mistake, so settings applied one by one would leave 32 behind.
    ASSERT_EQ(resmgr({"-update", "tape", "t1", "-eblk", "64"}).status, 0);
    // The mistakes are a number with a letter, a double quote in a value, a command number that is
    // not accepted, an unknown option, an unknown type, a name with a blank and an option without
    // its value.
    struct bad_case {
        std::vector<std::string> args;
    } cases[] = {
        {{"-update", "tape", "t1", "-eblk", "12x"}},
        {{"-update", "tape", "t1", "-eblk", "32", "-desc", "a \"quoted\" word"}},
        {{"-update", "tape", "t1", "-eblk", "32", "-wcmd", "15", "x"}},
        {{"-update", "tape", "t1", "-eblk", "32", "-bogus", "1"}},
        {{"-update", "jukebox", "t1", "-eblk", "32"}},
        {{"-update", "tape", "t 1", "-eblk", "32"}},
        {{"-update", "tape", "t1", "-eblk"}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(resmgr(c.args).status, 1) << line;
    }
    EXPECT_TRUE(has_line(resmgr({"-terse", "t1"}).out, "VM_EBLK=\"64\""));
}

TEST(ResmgrStandin, NamesThatArePathsStayInTheStore) {
    ASSERT_EQ(resmgr({"-update", "tape", "/dev/rStp0", "-eblk", "64"}).status, 0);
    ASSERT_EQ(resmgr({"-update", "other", "../../../../etc/evil", "-eblk", "64"}).status, 0);
    // These are places where the name would end up if it were used as a path as it stands.
    EXPECT_EQ(sh("ls /etc/evil /usr/lib/evil 2>/dev/null").out, "");
    EXPECT_TRUE(has_line(resmgr({"-terse", "/dev/rStp0"}).out, "VM_RNAME=\"/dev/rStp0\""));
    run_result r = resmgr({"-list"});
    // The names come back unchanged and sorted by character, and the dot sorts before the slash.
    EXPECT_EQ(r.out, "../../../../etc/evil other\n/dev/rStp0 tape\n");
}

TEST(ResmgrStandin, ListsWithFilterAndDescriptions) {
    ASSERT_EQ(resmgr({"-update", "tape", "t1", "-desc", "First drive"}).status, 0);
    ASSERT_EQ(resmgr({"-update", "changer", "c1", "-desc", "Jukebox"}).status, 0);
    ASSERT_EQ(resmgr({"-update", "cdrom", "cd1"}).status, 0);
    EXPECT_EQ(resmgr({"-list"}).out, "c1 changer\ncd1 cdrom\nt1 tape\n");
    // archive is a group, not a type: it takes in tape and cdrom but leaves out the changer.
    EXPECT_EQ(resmgr({"-list", "archive"}).out, "cd1 cdrom\nt1 tape\n");
    EXPECT_EQ(resmgr({"-list", "changer"}).out, "c1 changer\n");
    // Each name is followed by a line for its description, which is empty for cd1, so a reader can
    // take the lines in pairs.
    EXPECT_EQ(resmgr({"-listdesc", "archive"}).out, "cd1 cdrom\n\nt1 tape\nFirst drive\n");
    EXPECT_EQ(resmgr({"-list", "floppy"}).status, 1);
}

TEST(ResmgrStandin, UniqueNamesSkipTakenOnes) {
    run_result r = resmgr({"-unique", "tape", "0"});
    EXPECT_EQ(r.out, "VM_NEWNAME=\"tape0\"\n");
    ASSERT_EQ(resmgr({"-update", "tape", "tape0"}).status, 0);
    ASSERT_EQ(resmgr({"-update", "tape", "tape1"}).status, 0);
    // Counting starts at the given number and goes up to the first free name: tape0 and tape1 are
    // taken, so tape2.
    EXPECT_EQ(resmgr({"-unique", "tape", "0"}).out, "VM_NEWNAME=\"tape2\"\n");
    EXPECT_EQ(resmgr({"-unique", "dvd", "4"}).out, "VM_NEWNAME=\"dvd4\"\n");
    EXPECT_EQ(resmgr({"-unique", "floppy", "0"}).status, 1);
}

TEST(ResmgrStandin, RenameAndDelete) {
    ASSERT_EQ(resmgr({"-update", "tape", "t1", "-eblk", "20"}).status, 0);
    ASSERT_EQ(resmgr({"-update", "tape", "t2"}).status, 0);
    // The two failures differ: 3 when the new name is taken, 2 when the old one does not exist.
    EXPECT_EQ(resmgr({"-update", "tape", "t1", "-rename", "t2"}).status, 3);
    EXPECT_EQ(resmgr({"-update", "tape", "gone", "-rename", "t9"}).status, 2);
    // The rename and the new setting come in one command. The record under t3 must have the new
    // volume size and still the old block size.
    ASSERT_EQ(resmgr({"-update", "tape", "t1", "-rename", "t3", "-volsz", "100"}).status, 0);
    EXPECT_EQ(resmgr({"-terse", "t1"}).status, 2);
    run_result r = resmgr({"-terse", "t3"});
    EXPECT_TRUE(has_line(r.out, "VM_RNAME=\"t3\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_EBLK=\"20\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_VOLSZ=\"100\"")) << r.out;
    ASSERT_EQ(resmgr({"-update", "tape", "t3", "-delete"}).status, 0);
    EXPECT_EQ(resmgr({"-terse", "t3"}).status, 2);
    EXPECT_EQ(resmgr({"-update", "tape", "t3", "-delete"}).status, 2);
}

TEST(ResmgrStandin, ChangerKnowsItsAssociatedDrives) {
    ASSERT_EQ(resmgr({"-update", "changer", "c1"}).status, 0);
    // The link is stored by updating the drive alone, yet the changer's reply must show it. The
    // element dt1 becomes part of the key VM_DT1RESOURCE.
    ASSERT_EQ(resmgr({"-update", "tape", "t1", "-assoc", "alpha:c1", "dt1"}).status, 0);
    run_result r = resmgr({"-terse", "c1"});
    EXPECT_TRUE(has_line(r.out, "VM_DT1RESOURCE=\"t1\"")) << r.out;
    r = resmgr({"-terse", "t1"});
    EXPECT_TRUE(has_line(r.out, "VM_CHGRESC=\"alpha:c1\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VM_CHGDTE=\"dt1\"")) << r.out;
    // NONE takes no element after it and ends the link on both sides. The search for "VM_CHG"
    // covers the changer and the element key together.
    ASSERT_EQ(resmgr({"-update", "tape", "t1", "-assoc", "NONE"}).status, 0);
    EXPECT_EQ(resmgr({"-terse", "t1"}).out.find("VM_CHG"), std::string::npos);
    EXPECT_EQ(resmgr({"-terse", "c1"}).out.find("RESOURCE"), std::string::npos);
}

TEST(ResmgrStandin, StoreIsRootsOnly) {
    ASSERT_EQ(resmgr({"-update", "tape", "t1"}).status, 0);
    // A user left from an earlier run is no failure, hence the "|| true".
    ASSERT_EQ(sh("useradd -M nobody2 2>/dev/null || true").status, 0);
    // The program runs with another user and group and no further groups. Changing the store is
    // refused with status 4, while reading it still works.
    run_result r = sh("setpriv --reuid=nobody2 --regid=nogroup --clear-groups " + BIN +
                      "vorn.resmgr -update tape t1 -eblk 8");
    EXPECT_EQ(r.status, 4) << r.err;
    r = sh("setpriv --reuid=nobody2 --regid=nogroup --clear-groups " + BIN +
           "vorn.resmgr -terse t1");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(TapeStandin, AnswersFromItsFixture) {
    device("%2Fdev%2FrStp0",
           "VT_SCSILEV=3\nVT_VENDOR=ACME\nVT_BLOCKSIZE=0\nVT_MEDIA=1\n"
           "VT_MEDIATYPE=1\nVT_TAPEALERT_FLAGS=5\n");
    // Each query prints its own part of the fixture: -i what identifies the drive, -t the state
    // after a return code, -V the tape alerts. A host before the device leads to the same fixture.
    run_result r = tape({"-terse", "-i", "/dev/rStp0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "VT_SCSILEV=\"3\"\nVT_VENDOR=\"ACME\"\n");
    r = tape({"-terse", "-t", "alpha:/dev/rStp0"});
    EXPECT_EQ(r.out, "VT_RETCODE=\"0\"\nVT_BLOCKSIZE=\"0\"\nVT_MEDIA=\"1\"\nVT_MEDIATYPE=\"1\"\n");
    EXPECT_EQ(tape({"-terse", "-V", "/dev/rStp0"}).out, "VT_TAPEALERT=\"1\"\nVT_TAPEALERT_FLAGS=\"5\"\n");

    // -arg has to come with -B as the new block size. It is kept between processes, as the next
    // query shows; without it the command is refused with 2.
    EXPECT_EQ(tape({"-terse", "-arg", "512", "-B", "/dev/rStp0"}).status, 0);
    EXPECT_TRUE(has_line(tape({"-terse", "-t", "/dev/rStp0"}).out, "VT_BLOCKSIZE=\"512\""));
    EXPECT_EQ(tape({"-terse", "-B", "/dev/rStp0"}).status, 2);
    // Unloading is kept as well: the medium is gone in the next state reply.
    EXPECT_EQ(tape({"-U", "/dev/rStp0"}).status, 0);
    EXPECT_TRUE(has_line(tape({"-terse", "-t", "/dev/rStp0"}).out, "VT_MEDIA=\"0\""));
    // The log has each command as it was given, with the host part and including the refused -B,
    // so tests can check exactly what the library called.
    EXPECT_EQ(read_file("/etc/vorntest/devices/%2Fdev%2FrStp0.log"),
              "-terse -i /dev/rStp0\n-terse -t alpha:/dev/rStp0\n-terse -V /dev/rStp0\n"
              "-terse -arg 512 -B /dev/rStp0\n-terse -t /dev/rStp0\n-terse -B /dev/rStp0\n"
              "-U /dev/rStp0\n-terse -t /dev/rStp0\n");
}

TEST(TapeStandin, MissingDeviceCannotBeOpened) {
    run_result r = tape({"-terse", "-t", "nodev"});
    // Only the state query has a return code to print; the other one tells of the failure by its
    // status alone.
    EXPECT_EQ(r.status, 23);
    EXPECT_EQ(r.out, "VT_RETCODE=\"23\"\n");
    r = tape({"-terse", "-i", "nodev"});
    EXPECT_EQ(r.status, 23);
    EXPECT_EQ(r.out, "");
}

TEST(TapeStandin, WritesAndReadsTheMedium) {
    // REFUSE=C makes the -C command below fail although the device is otherwise usable.
    device("cdw1", "VT_MEDIA=1\nREFUSE=C\n");
    // The length is given because the data holds a zero byte, which would end the string early: 7
    // + 1 + 4 = 12.
    EXPECT_EQ(tape({"-arg", "64", "-w", "alpha:cdw1"}, std::string("archive\0data", 12)).status, 0);
    EXPECT_EQ(tape({"-arg", "64", "-r", "alpha:cdw1"}).out, std::string("archive\0data", 12));
    EXPECT_EQ(tape({"-terse", "-arg", "1", "-C", "cdw1"}).status, 1);
    EXPECT_EQ(tape({"-E", "cdw1"}).status, 0);
    // An erased medium can still be read and is simply empty, unlike the missing medium below,
    // which is an error.
    EXPECT_EQ(tape({"-r", "cdw1"}).out, "");
    device("cdw1", "VT_MEDIA=1\nVT_WPROT=1\n");
    EXPECT_EQ(tape({"-w", "cdw1"}, "x").status, 1);
    device("cdw1", "VT_MEDIA=0\n");
    EXPECT_EQ(tape({"-r", "cdw1"}).status, 1);
}

TEST(ChangerStandin, ShowsAndMovesMedia) {
    // An empty value is an empty place. The question mark is a medium without a readable label, so
    // st3 shows as full with an empty label.
    device("c1", "VC_BCSUPPORT=Y\ndt0=VOL001\ndt1=\nst1=\nst2=VOL002\nst3=?\n");
    run_result r = changer({"-terse", "show", "alpha:c1"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(has_line(r.out, "VC_BCSUPPORT=\"Y\"")) << r.out;
    // This is the number of drives in the fixture, dt0 and dt1.
    EXPECT_TRUE(has_line(r.out, "VC_DT=\"2\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VC_DT0_PVT=\"VOL001\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VC_DT1_PVT=\"\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VC_ST3_PVT=\"\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VC_ST3_FULL=\"1\"")) << r.out;

    // The moves build on each other. The refused one must change nothing, then VOL001 goes to st1
    // and frees the drive for VOL002.
    EXPECT_EQ(changer({"mv", "st2", "dt0", "c1"}).status, 1);  // drive is full
    EXPECT_EQ(changer({"un", "DT0", "c1"}).status, 0);         // to the first empty slot, st1
    EXPECT_EQ(changer({"mv", "st2", "dt0", "c1"}).status, 0);
    EXPECT_EQ(changer({"mv", "st9", "dt0", "c1"}).status, 2);
    EXPECT_EQ(changer({"un", "dt1", "c1"}).status, 0);  // drive is empty: nothing to unload
    r = changer({"-terse", "show", "c1"});
    EXPECT_TRUE(has_line(r.out, "VC_DT0_PVT=\"VOL002\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VC_ST1_PVT=\"VOL001\"")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VC_ST2_FULL=\"0\"")) << r.out;
    // Status 23 means that the device cannot be opened, as with the tape utility; 2 stands for a
    // bad slot or command.
    EXPECT_EQ(changer({"-terse", "show", "nochanger"}).status, 23);
    EXPECT_EQ(changer({"spin", "c1"}).status, 2);
}

// Drives bound to a medium file or a virtual tape's control file get the
// medium's contents with the move; a slot number names a storage slot.
TEST(ChangerStandin, BoundDrivesTakeTheMediumWithThem) {
    sh("rm -rf /tmp/media && mkdir -p /tmp/media");
    write_file("/tmp/media/VOL1", "first volume");
    // VOL1 has a file in the media directory and VOL2 has none. dt0 is bound to a file that holds
    // the medium, dt1 to a control file that gets commands.
    device("c2", "MEDIA_DIR=/tmp/media\ndt0=\ndt0_FILE=/tmp/drive.img\ndt1=\ndt1_VTAPE=/tmp/control\n"
                 "st1=VOL1\nst2=VOL2\n");
    ASSERT_EQ(changer({"mv", "1", "dt0", "c2"}).status, 0);
    EXPECT_EQ(read_file("/tmp/drive.img"), "first volume");
    // The contents are moved, not copied, so there is one current copy of a medium at a time.
    EXPECT_EQ(access("/tmp/media/VOL1", F_OK), -1);
    // This plays the part of a program writing to the loaded drive; the change has to go back with
    // the medium.
    write_file("/tmp/drive.img", "first volume, written");
    ASSERT_EQ(changer({"mv", "dt0", "st1", "c2"}).status, 0);
    EXPECT_EQ(read_file("/tmp/media/VOL1"), "first volume, written");
    EXPECT_EQ(access("/tmp/drive.img", F_OK), -1);
    ASSERT_EQ(changer({"mv", "st2", "dt0", "c2"}).status, 0);  // a new medium: an empty file
    // access() shows that the file was made, and the read below that it is empty.
    EXPECT_EQ(access("/tmp/drive.img", F_OK), 0);
    EXPECT_EQ(read_file("/tmp/drive.img"), "");

    ASSERT_EQ(changer({"mv", "st1", "dt1", "c2"}).status, 0);
    // For this drive the changer leaves the volume's file in place and passes its path on as a
    // load command. The unload writes a save command with the same path.
    EXPECT_EQ(read_file("/tmp/control"), "load /tmp/media/VOL1");
    ASSERT_EQ(changer({"un", "dt1", "c2"}).status, 0);
    EXPECT_EQ(read_file("/tmp/control"), "save /tmp/media/VOL1");
}

TEST(TapeStandin, TellsWhetherTheDriveSupportsTapeAlert) {
    // Support is assumed unless the fixture says 0: t2 does not set it and is reported with 1.
    // Missing flags count as 0. The text has a backslash and an n, not a newline, so it stays on
    // one line.
    device("t1", "VT_TAPEALERT=0\n");
    EXPECT_EQ(tape({"-terse", "-V", "alpha:t1"}).out, "VT_TAPEALERT=\"0\"\nVT_TAPEALERT_FLAGS=\"0\"\n");
    device("t2", "VT_TAPEALERT_TEXT=Clean now\\nReplace the tape\n");
    EXPECT_EQ(tape({"-terse", "-V", "t2"}).out,
              "VT_TAPEALERT=\"1\"\nVT_TAPEALERT_FLAGS=\"0\"\nVT_TAPEALERT_TEXT=\"Clean now\\nReplace the tape\"\n");
    run_result r = tape({"-terse", "-t", "t1"});
    EXPECT_FALSE(has_line(r.out, "VT_TAPEALERT=\"0\"")) << "not a state reply: " << r.out;
}

TEST(CheckffrStandin, WritesItsFixturesProtocolOrAnErrorForADeviceWithout) {
    const std::string program = BIN + "vorn.checkffr";
    // The device is left off so that each use can add its own.
    const std::vector<std::string> good = {program, "-t", "-y", "-b", "64", "-k", "100", "-f"};
    // The options are read in a fixed order, so even swapping -y and -t is a usage error, as are a
    // block size that is no number and a missing device.
    const struct {
        std::vector<std::string> args;
        int status;
    } bad_lines[] = {
        {{program}, 2},
        {{program, "-t", "-y", "-b", "x", "-k", "100", "-f", "d"}, 2},
        {{program, "-t", "-y", "-b", "64", "-k", "100", "-f"}, 2},
        {{program, "-y", "-t", "-b", "64", "-k", "100", "-f", "d"}, 2},
    };
    for (const auto& c : bad_lines) EXPECT_EQ(run(c.args).status, c.status);

    std::vector<std::string> argv = good;
    argv.push_back("alpha:/dev/nst9");
    run_result r = run(argv);
    // The failure is told in the program's own protocol, a B line and then the text, with the host
    // part taken off the device name.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "B\nCannot test the device /dev/nst9\n");

    // The commas separate the lines to print, one field each, and the exit status comes from the
    // fixture too.
    device("%2Fdev%2Fnst0", "CHECKFFR_LINES=A,90,A,B,no tape\nCHECKFFR_STATUS=3\n");
    argv = good;
    argv.push_back("/dev/nst0");
    r = run(argv);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "A\n90\nA\nB\nno tape\n");
    EXPECT_EQ(read_file("/etc/vorntest/devices/%2Fdev%2Fnst0.log"), "-t -y -b 64 -k 100 -f /dev/nst0\n");
}
