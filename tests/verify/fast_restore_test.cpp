// Fast restores on the virtual tape: after an indexed verify has filled the
// archive catalog, three files out of 10,000 are restored by reading only
// the tape records that hold them (the tape counts the records it hands
// out); a catalog that is damaged or missing makes the restore read the
// whole tape instead, and say so.
#include <gtest/gtest.h>

#include "devstate_fixture.h"
#include "job_fixture.h"
#include "label/label.h"
#include "virtual_tape.h"

using namespace jobtest;
using namespace vorntest;

namespace {

const std::string TREE = "/tmp/tree";
const std::string ROOT = "/tmp/restored";
constexpr int FILES = 10000;

std::string restore_program() { return binary_dir() + "/tests/verify/vorn-run-restore"; }

// The three files asked for: the first, one in the middle, the last.
const std::vector<std::string> WANTED{TREE + "/d00/f00000", TREE + "/d50/f05000", TREE + "/d99/f09999"};

class FastRestore : public ::testing::Test {
protected:
    void SetUp() override {
        set_up_machine();
        tape_ = std::make_unique<vtape::virtual_tape>();
        devtest::register_resource("tape", "vt0", {"-dnode", tape_->device(), "-nrnode", tape_->norewind_device(),
                                                   "-tblk", "0", "-locth", "0"});
        // 10,000 files of about a kilobyte each, in 100 directories.
        ASSERT_EQ(sh("mkdir -p " + TREE + " && cd " + TREE + " && for d in $(seq -w 0 99); do mkdir d$d; done && "
                     "seq -w 0 9999 | while read i; do printf 'file %s\\n%01000d\\n' $i 0 > d${i%??}/f0$i; done")
                      .status,
                  0);
        store_domain_and_sequence(TREE, ".");
        store_record("vjob/nightly", {"VJOB_VSEQUENCE=vsequence/daily", "VJOB_BACKUP=MASTER", "VJOB_VERIFY=LISTING",
                                      "VJOB_INDEX=YES", "VJOB_RESOURCE1=tape!vt0"});
        const run_result r = run_job("nightly", {"-q"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    run_result restore(const std::vector<std::string>& names) {
        std::vector<std::string> argv{restore_program(), "-ffr", "-root", ROOT, "vjob/nightly"};
        argv.insert(argv.end(), names.begin(), names.end());
        sh("rm -rf " + ROOT + " && mkdir " + ROOT);
        return run(argv, "", {"VORN_DEBUG=4"});
    }

    uint64_t records_read() const { return tape_->medium().records_read; }
    size_t records() const { return tape_->medium().entries.size(); }

    std::unique_ptr<vtape::virtual_tape> tape_;
};

std::string restored(const std::string& name) { return read_file(ROOT + name.substr(4)); }

}  // namespace

TEST_F(FastRestore, ThreeFilesOfTenThousandReadOnlyTheirRecords) {
    ASSERT_GT(records(), 300u) << "the archive spans the tape";
    const uint64_t before = records_read();
    const run_result r = restore(WANTED);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("vorn.ffr -J /usr/lib/vorn/lists/nightly/ffr_list.dat -f vt0 -b 64 | "), std::string::npos)
        << r.err;
    // Each file lies in one record or across two; the label is read once
    // more before the restore.
    const uint64_t read = records_read() - before;
    EXPECT_LE(read, 8u) << r.out;
    EXPECT_GE(read, 3u);
    for (const std::string& name : WANTED) {
        const std::string number = name.substr(name.size() - 4);
        EXPECT_EQ(restored(name).substr(0, 10), "file " + number + "\n") << name;
    }
    EXPECT_EQ(sh("cd " + ROOT + " && find . -type f | wc -l").out, "3\n");
}

// A catalog that is missing or cut short, or whose header is intact but
// whose inside is damaged, cannot say where the files lie, nor that they
// are missing: the restore reads the whole tape and says why.
TEST_F(FastRestore, WithoutAUsableCatalogTheWholeTapeIsRead) {
    const std::string catalog = "/usr/lib/vorn/database/";
    const std::string file = sh("ls " + catalog).out;
    ASSERT_FALSE(file.empty());
    const std::string path = catalog + file.substr(0, file.size() - 1);
    sh("cp " + path + " /tmp/catalog.good");
    const struct {
        const char* name;
        const char* damage;   // shell line over $c, the catalog file
        const char* reason;
    } cases[] = {
        {"CutShort", "truncate -s 100 $c", "Database Not Found"},
        {"Missing", "rm -f $c", "Database Not Found"},
        // The clusters of the first entries, just after the root.
        {"ZerosAfterTheRoot", "dd if=/dev/zero of=$c bs=1 seek=100 count=4096 conv=notrunc status=none",
         "Database Damaged"},
        {"OnesAfterTheRoot",
         "head -c 4096 /dev/zero | tr '\\000' '\\377' | dd of=$c bs=1 seek=100 conv=notrunc status=none",
         "Database Damaged"},
        // The root's first child lies outside the file.
        {"RootChildOutside", "printf '\\377\\377\\377\\177' | dd of=$c bs=1 seek=14 conv=notrunc status=none",
         "Database Damaged"},
        // The root lists no entry: the archive's own directory is gone.
        {"RootListsNothing", "dd if=/dev/zero of=$c bs=1 seek=14 count=28 conv=notrunc status=none", "Database Damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sh("cp /tmp/catalog.good " + path + " && c=" + path + " && " + c.damage);
        const uint64_t before = records_read();
        const run_result r = restore({WANTED[2]});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(std::string("Disabling FFR (") + c.reason + ") -- Will Restore Normally!"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.err.find("vorn.ffr"), std::string::npos);
        EXPECT_GE(records_read() - before, records() - 2) << r.out;
        EXPECT_EQ(restored(WANTED[2]).substr(0, 10), "file 9999\n");
    }
}

// The reader finds the medium it is given as the pipeline names it: a
// path, or a resource of this machine whose device node the resource
// manager knows (here a disk file of four blocks).
TEST(FastRestoreReader, FindsTheMediumByPathOrResourceName) {
    set_up_machine();
    std::string disk;
    for (char c : std::string("abcd")) disk += std::string(512, c);
    write_file("/tmp/disk", disk);
    devtest::register_resource("tape", "vt9", {"-dnode", "/tmp/disk", "-nrnode", "/tmp/disk", "-tblk", "0"});
    write_file("/tmp/blocks", "512 1\n1 0 2 0\n");
    const struct {
        const char* medium;
        int status;
        const char* error;  // empty: block 1 and the end of the archive
    } cases[] = {
        {"/tmp/disk", 0, ""},
        {"vt9", 0, ""},
        {"tape!vt9", 0, ""},
        {"vt8", 2, "no device node for the resource 'vt8'"},
        {"beta:vt9", 2, "the medium 'beta:vt9' lies on another machine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.medium);
        const run_result r = run({"/usr/lib/vorn/bin/vorn.ffr", "-J", "/tmp/blocks", "-f", c.medium, "-b", "1"});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            continue;
        }
        ASSERT_EQ(r.out.size(), 1024u);
        EXPECT_EQ(r.out.substr(0, 512), std::string(512, 'b'));
    }
}
