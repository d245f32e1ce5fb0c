// Restores of a job's medium through the real archiver and its front
// program, started as the configuration dialogs start them: everything into
// an empty root comes back as it was backed up (contents, modes, owners,
// times, hard and symbolic links); a restore that is not destructive keeps
// the files that exist; names that are not in the archive end with 15 and
// restore the rest, unless the operator aborts.
#include <gtest/gtest.h>

#include <unistd.h>

#include "devstate_fixture.h"
#include "job_fixture.h"

using namespace jobtest;
using namespace vorntest;

namespace {

const std::string TREE = "/tmp/tree";
const std::string DRIVE = "/tmp/drive.vorn";
const std::string ROOT = "/tmp/restored";

std::string restore_program() { return binary_dir() + "/tests/verify/vorn-run-restore"; }

run_result run_restore(const std::vector<std::string>& options, const std::vector<std::string>& names = {}) {
    std::vector<std::string> argv{restore_program()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("vjob/nightly");
    argv.insert(argv.end(), names.begin(), names.end());
    return run(argv);
}

// Every entry below dir with what a restore must give back: type, mode,
// owner, group, size, modification time, link count, link target; and the
// contents of the plain files.
std::string tree_state(const std::string& dir) {
    return sh("cd '" + dir + "' && find . -printf '%P %y %m %U %G %s %T@ %n %l\\n' | sort && "
              "find . -type f -print0 | sort -z | xargs -0 md5sum")
        .out;
}

class Restore : public ::testing::Test {
protected:
    void SetUp() override {
        set_up_machine();
        devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
        devtest::register_resource("other", "d0", {"-dnode", DRIVE, "-iface", "0"});
        make_tree(TREE);
        // An owner and a group other than the test's, and a mode of each kind.
        sh("chown 1234:2345 " + TREE + "/docs/numbers.txt && chmod 4750 " + TREE + "/docs/deep && touch -h -d '" +
           OLD_TIME + "' " + TREE + "/docs/numbers.txt " + TREE + "/docs/deep");
        store_domain_and_sequence(TREE, ".");
        store_job_record("nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!d0"});
        const run_result r = run_job("nightly");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
};

}  // namespace

TEST_F(Restore, EverythingIntoAnEmptyRootIsIdenticalToTheSource) {
    sh("rm -rf " + ROOT + " && mkdir " + ROOT);
    const run_result r = run_restore({"-root", ROOT});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Restore Type [Status]"), std::string::npos) << r.out;
    EXPECT_EQ(tree_state(ROOT + "/tree"), tree_state(TREE));
    EXPECT_EQ(sh("stat -c %i " + ROOT + "/tree/a.txt").out, sh("stat -c %i " + ROOT + "/tree/docs/a-link").out);
    EXPECT_EQ(access((ROOT + LISTS + "/nightly/Vornsafe.lbl").c_str(), F_OK), -1) << "the label member is left out";
    EXPECT_EQ(leftovers("nightly"), "");
}

TEST_F(Restore, ANonDestructiveRestoreKeepsWhatExists) {
    write_file(TREE + "/a.txt", "changed since the backup\n");
    sh("rm " + TREE + "/docs/numbers.txt");
    const run_result r = run_restore({"-keep"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(TREE + "/a.txt"), "changed since the backup\n");
    EXPECT_EQ(sh("seq 1 5000 | cmp - " + TREE + "/docs/numbers.txt").status, 0);

    const run_result destructive = run_restore({}, {TREE + "/a.txt"});
    EXPECT_EQ(destructive.status, 0) << destructive.out;
    EXPECT_EQ(read_file(TREE + "/a.txt"), "first file\n");
}

// Names the archive does not hold: inside the archive's directory the
// archiver reports them NOT restored; outside it the operator is asked
// first, and aborting restores nothing.
TEST_F(Restore, NamesNotInTheArchive) {
    sh("rm -rf " + ROOT + " && mkdir " + ROOT);
    run_result r = run_restore({"-root", ROOT}, {TREE + "/a.txt", TREE + "/no such file"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_EQ(read_file(ROOT + "/tree/a.txt"), "first file\n");
    EXPECT_NE(r.out.find("Some Requested Files Not Found (Error 15)"), std::string::npos) << r.out;

    sh("rm -rf " + ROOT + " && mkdir " + ROOT);
    r = run_restore({"-root", ROOT}, {TREE + "/a.txt", "/etc/passwd"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_NE(r.out.find("? Some requested files were not found.  Continue? -> Continue"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(ROOT + "/tree/a.txt"), "first file\n");

    sh("rm -rf " + ROOT + " && mkdir " + ROOT);
    r = run_restore({"-root", ROOT, "-abort"}, {TREE + "/a.txt", "/etc/passwd"});
    EXPECT_EQ(r.status, 53) << r.out;
    EXPECT_NE(r.out.find("Operation Cancelled: Some Files Not Found"), std::string::npos) << r.out;
    EXPECT_EQ(sh("ls -A " + ROOT).out, "");
}

// The root is one word of the command line, whatever it holds.
TEST_F(Restore, ARootWithShellCharactersIsOneWord) {
    const std::string root = "/tmp/re stored $(touch /tmp/ran) 'q\" `touch /tmp/ran`";
    sh("rm -rf /tmp/ran && mkdir -p \"" + std::string("/tmp/re stored \\$(touch /tmp/ran) 'q\\\" \\`touch /tmp/ran\\`") +
       "\"");
    ASSERT_EQ(access(root.c_str(), F_OK), 0);
    const run_result r = run_restore({"-root", root}, {TREE + "/a.txt"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(root + "/tree/a.txt"), "first file\n");
    EXPECT_NE(access("/tmp/ran", F_OK), 0);
}
