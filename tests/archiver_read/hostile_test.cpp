// Archives are outside input. A restore never writes, truncates or links
// anything outside the directory it restores into through ".." or through
// a symbolic link it made (plain restores of relative names included; with
// -zWHERE or A no symbolic link is followed at all); such members are
// reported and the run ends with 15. Compressed members with damaged
// streams are reported and the next member restores.
#include <sys/stat.h>
#include <unistd.h>

#include "crafted_archive.h"
#include "read_fixture.h"
#include "tree_snapshot.h"

namespace read_test {
namespace {

using vorntest::read_file;
using vorntest::run_result;
using vorntest::write_file;

crafted_member file(const std::string& name, const std::string& data) {
    crafted_member m;
    m.name = name;
    m.data = data;
    return m;
}

// The data stays empty, so the size field is 0 and no block follows the header. Type '2' gets the
// file mode of a symbolic link, while other types keep that of a regular file, as a hard link has.
crafted_member link_member(char type, const std::string& name, const std::string& target) {
    crafted_member m;
    m.name = name;
    m.type = type;
    m.link = target;
    m.mode = type == '2' ? 0120777 : 0100644;
    return m;
}

crafted_member dos_file(const std::string& name, const std::string& data) {
    crafted_member m = file(name, data);
    m.flags = 1;
    return m;
}

// The values are bits, so a case can name several modes at once: confined is where | relative (3)
// and every_mode adds plain (7). A link that was on disk before is refused in the confined modes
// but followed by a plain restore, so such a case must leave plain out.
enum restore_mode { where = 1, relative = 2, plain = 4, every_mode = 7, confined = 3 };

struct hostile_case {
    const char* what;
    std::vector<crafted_member> members;
    const char* before;   // shell line run in the test directory first
    int modes;            // restore_mode bits the case is run in
    std::vector<std::string> words;   // further -z words
};

class Hostile : public ReadTree {
protected:
    void SetUp() override {
        ReadTree::SetUp();
        // outside/victim is what the escaping members aim at. Its text and its link count show
        // later whether one of them reached it.
        must("mkdir target outside && echo victim > outside/victim");
    }
    // Everything of the test directory but the restore directory itself.
    std::string outside_state() {
        // The state is taken from a copy, so that target can be left out of the snapshot without
        // touching the real one. The old copy is removed first, or files from an earlier call
        // would show up in the new state.
        must("rm -rf /tmp/h9_state && mkdir /tmp/h9_state && cp -a " + dir + "/. /tmp/h9_state/ && rm -rf /tmp/h9_state/target");
        return snapshot("/tmp/h9_state");
    }
    // Restores the archive into target/: with -zWHERE, with A (below the
    // current directory) or plainly (names as archived, from target/).
    run_result restore(restore_mode mode, const std::string& archive, std::vector<std::string> words = {}) {
        // With -zWHERE the run starts in the test directory and the option names the target. The
        // other two modes have to start inside target, which is why the archive is given by its
        // full path in all three.
        if (mode == where) {
            words.insert(words.begin(), {"xvf", dir + "/" + archive, "-zWHERE=" + dir + "/target"});
            return vorn(words);
        }
        words.insert(words.begin(), {mode == relative ? "xvAf" : "xvf", dir + "/" + archive});
        // The change of directory is undone after the run because the tests use paths relative to
        // dir, such as "outside/victim". The checks are EXPECT and not ASSERT, since ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_EQ(chdir("target"), 0);
        run_result r = vorn(words);
        EXPECT_EQ(chdir(dir.c_str()), 0);
        return r;
    }
};

const char* mode_name(restore_mode m) { return m == where ? "where" : m == relative ? "A" : "plain"; }

TEST_F(Hostile, NothingIsWrittenOutsideTheRestoreDirectory) {
    const std::string outside = dir + "/outside";
    // Each case holds at least one member that would land outside target if its name or link were
    // simply followed. For example "a/../../escape" goes down into a, back up to target and then
    // one level above it, so looking at the start of the name is not enough to catch it.
    const std::vector<hostile_case> cases = {
        {"dot-dot name", {file("../escape", "x")}, "", every_mode, {}},
        {"dot-dot inside a name", {file("a/../../escape", "x")}, "", every_mode, {}},
        {"dot-dot hard link", {link_member('1', "hl", "../outside/victim")}, "", every_mode, {}},
        {"DOS name climbing with backslashes", {dos_file("..\\..\\escape", "x")}, "", every_mode, {}},
        {"DOS name in a directory climbing", {dos_file("a\\..\\..\\escape", "x")}, "", every_mode, {}},
        {"FLAT on a name ending in dot-dot", {file("a/..", "x")}, "", every_mode, {"-zFLAT"}},
        {"TRIM keeping the dot-dot", {file("../outside/victim", "overwritten")}, "", every_mode, {"-zTRIM=8"}},
        {"symlink to an absolute directory, then a file below it",
         {link_member('2', "lnk", outside), file("lnk/evil", "x")}, "", every_mode, {}},
        {"symlink to an absolute directory, then a new directory below it",
         {link_member('2', "lnk", outside), file("lnk/sub/evil", "x")}, "", every_mode, {}},
        {"symlink to the parent, then a file below it", {link_member('2', "up", ".."), file("up/evil", "x")}, "",
         every_mode, {}},
        {"symlink on disk before the restore", {file("pre/evil", "x"), file("pre/victim", "overwritten")},
         "ln -s ../outside target/pre", confined, {}},
        {"hard link through a symlink", {link_member('2', "lnk", outside), link_member('1', "hl", "lnk/victim")}, "",
         every_mode, {}},
    };
    for (restore_mode mode : {where, relative, plain}) {
        for (const hostile_case& c : cases) {
            // A confined case (3) has no bit in common with plain (4), so it is passed over in
            // that round.
            if (!(c.modes & mode)) continue;
            SCOPED_TRACE(std::string(mode_name(mode)) + ": " + c.what);
            must("rm -rf target && mkdir target");
            // The shell line puts things into target, so it has to run after target has been made
            // anew.
            if (*c.before) must(c.before);
            write_file("hostile.vorn", craft_archive(c.members));
            // The archive is written before this snapshot. It lies outside target itself, so
            // written later it would count as a change made by the restore.
            std::string before = outside_state();
            run_result r = restore(mode, "hostile.vorn", c.words);
            EXPECT_EQ(r.status, 15) << r.out;
            EXPECT_NE(r.out.find("NOT restored"), std::string::npos) << r.out;
            EXPECT_EQ(outside_state(), before) << r.out;
            EXPECT_EQ(read_file("outside/victim"), "victim\n");
            struct stat st {};
            ASSERT_EQ(stat("outside/victim", &st), 0);
            // A hard link to victim made inside target changes neither victim's text nor the
            // outside state, which leaves target out. It would raise the link count from 1 to 2,
            // and this line catches that.
            EXPECT_EQ(st.st_nlink, 1u);
        }
    }
}

TEST_F(Hostile, PlainRestoreFollowsTheSystemsOwnLinks) {
    // A link that was on disk before (like /lib on a merged system) leads
    // plain names where the system keeps them.
    must("mkdir target/real && ln -s real target/sys");
    write_file("sys.vorn", craft_archive({file("sys/file", "through the link\n")}));
    // The counterpart of the "symlink on disk before the restore" case: there the confined modes
    // refuse such a link, here a plain restore goes through it and ends with 0.
    run_result r = restore(plain, "sys.vorn");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("target/real/file"), "through the link\n");
}

TEST_F(Hostile, NamesAfterAChangedParentAreWalkedAgain) {
    // A member replaces a directory (or the link leading to it) that the
    // names before it went through: the names after it go where the new
    // entry leads, never into the directory it replaced.
    struct walk_case {
        const char* what;
        std::vector<crafted_member> members;
        const char* gone;        // must not exist afterwards (relative to target/)
        const char* kept;        // must hold "first" afterwards
    };
    // The link cannot be made, because its target does not exist, but the restore has made the
    // directory d for it by then. That leaves d empty, so the later file member d can take its
    // place.
    crafted_member missing_target = link_member('1', "d/hl", "no_such_file");
    const std::vector<walk_case> cases = {
        {"system link replaced by a file",
         {file("sys/a", "first"), file("sys", "file now"), file("sys/b", "x")}, "real/b", "real/a"},
        {"system link replaced by a link this restore makes",
         {file("sys/a", "first"), link_member('2', "sys", "other"), file("sys/b", "x")}, "real/b", "real/a"},
        {"system link replaced by a link, then a deeper name",
         {file("sys/a", "first"), link_member('2', "sys", "other"), file("sys/c/b", "x")}, "real/c", "real/a"},
        {"made directory replaced by a file",
         {file("sys/a", "first"), missing_target, file("d", "file now"), file("d/y", "x")}, "d/y", "real/a"},
        // The entry replaced lies on the way to the name resolved last (a
        // hard link's target, or a link to its own directory).
        {"system link replaced by a hard link to a file below it",
         {file("sys/a", "first"), link_member('1', "sys", "sys/a"), file("sys/b", "x")}, "real/b", "real/a"},
        {"link to its own directory replaced through itself",
         {file("sys/a", "first"), file("self/self", "file now"), file("self/c", "x")}, "c", "real/a"},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.what);
        // sys leads to real and self leads back to target, so "self/self" is the link self itself,
        // reached through itself. The tree is made anew for each case because the members replace
        // these very links.
        must("rm -rf target && mkdir -p target/real target/other && ln -s real target/sys && ln -s . target/self");
        write_file("walk.vorn", craft_archive(c.members));
        run_result r = restore(plain, "walk.vorn");
        // In each case the parent of the last member has become a regular file or a link made by
        // this restore. That member cannot be restored, hence 15, although the first one was.
        EXPECT_EQ(r.status, 15) << r.out;
        struct stat st {};
        // lstat does not follow links, so even a dangling link left at this name would count as
        // something written there.
        EXPECT_NE(lstat((std::string("target/") + c.gone).c_str(), &st), 0) << c.gone << "\n" << r.out;
        EXPECT_EQ(read_file(std::string("target/") + c.kept), "first");
        // The last member holds "x", so an empty result means that nothing was written through the
        // new link from sys to other.
        EXPECT_EQ(read_file("target/other/b"), "") << r.out;
    }
}

// The member's mode 0777 and owner 1234 differ from the 0750 and owner 0 of target, so applying
// either of them would show. The expected owner 0 means that the test has to run as root.
TEST_F(Hostile, ADotMemberLeavesTheRestoreDirectorysOwnerAndMode) {
    crafted_member dot;
    dot.name = ".";
    dot.type = '5';
    dot.mode = 040777;
    dot.uid = 1234;
    dot.gid = 1235;
    write_file("dot.vorn", craft_archive({dot, file("inside", "x")}));
    for (restore_mode mode : {where, relative, plain}) {
        SCOPED_TRACE(mode_name(mode));
        must("rm -rf target && mkdir target && chmod 0750 target");
        run_result r = restore(mode, "dot.vorn");
        EXPECT_EQ(r.status, 0) << r.out;
        struct stat st {};
        ASSERT_EQ(stat("target", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0750u);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(read_file("target/inside"), "x");
    }
}

TEST_F(Hostile, MemberOverASymlinkReplacesTheLink) {
    // Both members have the same name, so the link is the last part of the second name and not a
    // directory on the way to it. The link is replaced, nothing is refused and the run ends with
    // 0.
    std::vector<crafted_member> members = {link_member('2', "name", dir + "/outside/victim"),
                                           file("name", "inside\n")};
    write_file("over.vorn", craft_archive(members));
    run_result r = vorn({"xf", "over.vorn", "-zWHERE=target"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("outside/victim"), "victim\n");
    EXPECT_EQ(read_file("target/name"), "inside\n");
    struct stat st {};
    // stat would follow a link that was still there to victim, which is a regular file too, and
    // the check below would pass wrongly.
    ASSERT_EQ(lstat("target/name", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(Hostile, AbsoluteSymlinkTargetsAreRestoredAsTheyAre) {
    write_file("abs.vorn", craft_archive({link_member('2', "etc_link", "/etc/hostname")}));
    run_result r = vorn({"xf", "abs.vorn", "-zWHERE=target"});
    EXPECT_EQ(r.status, 0) << r.out;
    char buf[64] = {};
    // readlink adds no terminating zero. The zeroed buffer and the size less one make sure that
    // there is one for the string comparison.
    ASSERT_GT(readlink("target/etc_link", buf, sizeof buf - 1), 0);
    EXPECT_STREQ(buf, "/etc/hostname");

    // Without this the second check could be looking at the link of the first run. The adjustment
    // is put in front of the stored target: "/mnt/old" and "/etc/hostname" give
    // "/mnt/old/etc/hostname".
    must("rm target/etc_link");
    r = vorn({"xf", "abs.vorn", "-zWHERE=target", "-zSYMLINK_ADJ=/mnt/old"});
    EXPECT_EQ(r.status, 0) << r.out;
    char adjusted[64] = {};
    ASSERT_GT(readlink("target/etc_link", adjusted, sizeof adjusted - 1), 0);
    EXPECT_STREQ(adjusted, "/mnt/old/etc/hostname");
}

TEST_F(Hostile, DamagedCompressedMemberIsReportedAndTheNextOneRestores) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "record " + std::to_string(i * 7) + "\n";
    crafted_member good;
    good.name = "good.txt";
    good.data = compress_stream(text);
    // The size has to be set here, because craft_archive would otherwise take the length of the
    // compressed stream as the full size.
    good.full_size = text.size();
    good.compressed = true;
    crafted_member damaged = good;
    damaged.name = "damaged.txt";
    // The first 2000 bytes stay as they were, so the stream starts out valid and the damage is met
    // in the middle of decompression. The stored length does not change, so the next header is
    // still where the size field says.
    for (std::size_t i = 2000; i < damaged.data.size(); i += 97) damaged.data[i] = static_cast<char>(0xff);
    crafted_member plain_marked = good;
    plain_marked.name = "notastream.txt";
    // This member is marked compressed but holds plain text. Its bytes are expected to arrive
    // unchanged, and still it is one of the two files counted as incomplete below, next to
    // damaged.txt.
    plain_marked.data = "this is no compressed stream\n";
    plain_marked.full_size = plain_marked.data.size();
    write_file("comp.vorn", craft_archive({good, damaged, plain_marked, file("after.txt", "after\n")}));
    run_result r = vorn({"xvf", "comp.vorn", "-zWHERE=target"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_EQ(read_file("target/good.txt"), text);
    EXPECT_NE(r.out.find("damaged.txt, "), std::string::npos);
    EXPECT_NE(r.out.find("...failed!!\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_file("target/notastream.txt"), "this is no compressed stream\n");
    EXPECT_EQ(read_file("target/after.txt"), "after\n");
    EXPECT_NE(r.out.find("\nWARNING: 2 files INCOMPLETELY restored!\a\n"), std::string::npos) << r.out;
    // The stored stream is the one compress(1) reads.
    must("dd if=comp.vorn bs=512 skip=1 count=" + std::to_string((good.data.size() + 511) / 512) +
         " status=none | head -c " + std::to_string(good.data.size()) + " | gzip -dc > via_gzip.txt");
    // good.txt must be the first member for this: dd skips one block, its header, and reads the
    // data rounded up to whole blocks. head then cuts off the zero padding, which is not part of
    // the stream.
    EXPECT_EQ(read_file("via_gzip.txt"), text);
}

}  // namespace
}  // namespace read_test

namespace read_test {
namespace {

TEST_F(Hostile, RawDeviceImageGoesIntoADeviceOnlyInAPlainRestoreAndNeverIntoOneItMade) {
    // Making a device node needs a privilege that the test may not have, so one is tried first.
    // The probe disappears when the loop below removes target.
    if (vorntest::sh("mknod target/probe c 1 3").status != 0) GTEST_SKIP() << "no device nodes in this sandbox";
    crafted_member raw = file("disk", std::string(1024, 'r'));
    raw.type = 'R';
    // The node of a device member: /dev/null's numbers, so that a fault
    // writes nowhere that matters.
    crafted_member node;
    node.name = "disk";
    node.type = '3';
    node.mode = 020600;
    node.dev_major = 1;
    node.dev_minor = 3;
    write_file("raw.vorn", craft_archive({raw}));
    write_file("node_then_raw.vorn", craft_archive({node, raw}));
    struct raw_case {
        restore_mode mode;
        const char* archive;
        bool node_before;    // a device node stands at the name before the restore
        bool into_device;    // the image goes into that node
    };
    // Just the first row lets the image into a node: a plain restore, with the node there before
    // the run. A node that the archive itself made is replaced by a regular file in all three
    // modes, plain included.
    const std::vector<raw_case> cases = {
        {plain, "raw.vorn", true, true},
        {where, "raw.vorn", true, false},
        {relative, "raw.vorn", true, false},
        {plain, "node_then_raw.vorn", false, false},
        {where, "node_then_raw.vorn", false, false},
        {relative, "node_then_raw.vorn", false, false},
    };
    for (const raw_case& c : cases) {
        SCOPED_TRACE(std::string(mode_name(c.mode)) + ": " + c.archive);
        must("rm -rf target && mkdir target");
        if (c.node_before) must("mknod target/disk c 1 3");
        run_result r = restore(c.mode, c.archive);
        EXPECT_EQ(r.status, 0) << r.out;
        struct stat st {};
        // lstat shows the entry itself. In the first row the image leaves no trace to read back,
        // so that the node is still a character device is the whole check; in the others the file
        // must hold all 1024 bytes.
        ASSERT_EQ(lstat("target/disk", &st), 0);
        if (c.into_device) {
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
        } else {
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "the image went into a device";
            EXPECT_EQ(read_file("target/disk"), std::string(1024, 'r'));
        }
    }
}

}  // namespace
}  // namespace read_test

namespace read_test {
namespace {

TEST_F(Hostile, HardLinkToItselfOrRestoredTwiceKeepsTheFile) {
    // The last member links a to itself. Removing the existing a to make room for the link would
    // lose the data, and b would be the one name left for it.
    write_file("self.vorn", craft_archive({file("a", "data\n"), link_member('1', "b", "a"), link_member('1', "a", "a")}));
    // The second pass finds a and b from the first one already in place, so links are restored
    // over names that exist.
    for (int pass = 0; pass < 2; ++pass) {
        run_result r = vorn({"xf", "self.vorn", "-zWHERE=target"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_file("target/a"), "data\n") << "pass " << pass;
        EXPECT_EQ(read_file("target/b"), "data\n") << "pass " << pass;
    }
}

}  // namespace
}  // namespace read_test

namespace read_test {
namespace {

TEST_F(Hostile, VirtualFileGoesThroughVrestoreOrIsRestoredPlain) {
    crafted_member v = file("sparse_file", "virtual stream\n");
    v.type = 'v';
    write_file("virtual.vorn", craft_archive({v}));
    must("mkdir bin && printf '#!/bin/sh\\n{ echo via vrestore; cat; } > \"$1\"\\n' > bin/vrestore && chmod 755 bin/vrestore");
    // The script writes a line of its own and then its standard input to the file named by its
    // first argument. That line in the restored file proves that the data went through vrestore.
    run_result r = vorn({"xvf", "virtual.vorn", "-zWHERE=target"}, "", {"VORNBIN=" + dir + "/bin"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" (Virtual File)\nRevirtualizing===> ...success!!"), std::string::npos) << r.out;
    EXPECT_EQ(read_file("target/sparse_file"), "via vrestore\nvirtual stream\n");

    // No vrestore exists in this directory. The failure is reported and gives 15, but the stored
    // bytes are still written as a plain file, replacing the result of the first run.
    r = vorn({"xvf", "virtual.vorn", "-zWHERE=target"}, "", {"VORNBIN=" + dir + "/none"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_NE(r.out.find("failed!!\a\n'" + dir + "/none/vrestore' not present"), std::string::npos) << r.out;
    EXPECT_EQ(read_file("target/sparse_file"), "virtual stream\n");
}

}  // namespace
}  // namespace read_test
