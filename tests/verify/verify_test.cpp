// Verifies after a backup, each run a process of its own as the job runner
// runs it: a plain verify and a byte-by-byte verify of an untouched tree
// pass; a byte changed on disk (its time kept) fails the byte-by-byte
// verify with 14, runs the fail script and records nothing in the
// sequence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "archcat/archive_database.h"
#include "archcat/catalog_entry.h"
#include "devstate_fixture.h"
#include "job_fixture.h"

using namespace jobtest;
using namespace vorntest;

namespace {

const std::string TREE = "/tmp/tree";
const std::string DRIVE = "/tmp/drive.vorn";
const std::string SCRIPTS_LOG = "/tmp/scripts.log";

class JobVerify : public ::testing::Test {
protected:
    void SetUp() override {
        set_up_machine();
        devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
        devtest::register_resource("other", "d0", {"-dnode", DRIVE, "-iface", "0"});
        make_tree(TREE);
        store_domain_and_sequence(TREE, ".");
    }

    static void store_job(const std::string& backup, const std::string& verify) {
        store_record("vjob/nightly", {"VJOB_VSEQUENCE=vsequence/daily", "VJOB_BACKUP=" + backup,
                                      "VJOB_VERIFY=" + verify, "VJOB_RESOURCE1=other!d0",
                                      "VJOB_PASS_SCRIPT=echo pass >> " + SCRIPTS_LOG,
                                      "VJOB_FAIL_SCRIPT=echo fail >> " + SCRIPTS_LOG});
    }
};

}  // namespace

TEST_F(JobVerify, BackupAndVerifyOfAnUntouchedTreeBothPass) {
    for (const char* type : {"LEVEL1", "BIT-LEVEL"}) {
        SCOPED_TRACE(type);
        sh("rm -f " + DRIVE + " " + SCRIPTS_LOG);
        store_job("MASTER", type);
        const run_result r = run_job("nightly");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Backup Type [Status]   = Master [PASSED!]"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("Verify Type [Status]   = ") +
                             (std::string(type) == "LEVEL1" ? "Level-1" : "Level-2 (Bit)") + " [PASSED!]"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("BACKUP_PASS/VERIFY_PASS"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(SCRIPTS_LOG), "pass\n");
        EXPECT_NE(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
        EXPECT_EQ(leftovers("nightly"), "");
    }
}

// A byte changed between the backup and its verify, the file's time put
// back (the domain's script does it once the backup has ended): only the
// byte-by-byte comparison can see it. The job fails with the verify's 14,
// its fail script runs, and the sequence does not take the backup.
TEST_F(JobVerify, AChangedByteFailsTheBitLevelVerifyAndRecordsNothing) {
    write_file("/tmp/change.sh", "#!/bin/sh\n[ \"$1\" = -end ] && [ ! -e /tmp/changed ] || exit 0\n"
                                 "printf X | dd of=" + TREE + "/docs/numbers.txt bs=1 seek=3000 conv=notrunc 2>/dev/null\n"
                                 "touch -d '" + OLD_TIME + "' " + TREE + "/docs/numbers.txt && touch /tmp/changed\n");
    sh("chmod 755 /tmp/change.sh");
    store_record("vdomain/site", {"VDOM_ROOTDIR=" + TREE, "VDOM_INCLUDE=.", "VDOM_DOMAIN_SCRIPT=/tmp/change.sh"});
    store_job("MASTER", "BIT-LEVEL");
    const run_result r = run_job("nightly");
    EXPECT_EQ(r.status, 14) << r.out;
    ASSERT_EQ(access("/tmp/changed", F_OK), 0) << r.out;
    EXPECT_NE(r.out.find("Backup Type [Status]   = Master [PASSED!]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Verify Type [Status]   = Level-2 (Bit) [FAILED - Status Is 14]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 file failed verification!!"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(SCRIPTS_LOG), "fail\n");
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_DATE"), "");
    const std::string changed = read_file(LISTS + "/nightly/changedfiles_master.log");
    EXPECT_NE(changed.find("./tree/docs/numbers.txt, "), std::string::npos) << changed;
    EXPECT_NE(changed.find("<!Byte>\n\t==> Bytes differ at kilobyte 3\n"), std::string::npos) << changed;
}

namespace {

// The archived members an archive catalog holds, as absolute paths, from a
// walk of the catalog alone.
std::vector<std::string> catalog_members(const archive_label& label) {
    std::vector<std::string> names;
    database* db = archive_database::open_for_label(label, nullptr);
    if (db == nullptr) return names;
    db_cursor cursor = 0;
    if (db->find("/", &cursor) == 0) {
        std::vector<uint8_t> record(static_cast<size_t>(db->data_size()));
        while (db->next(cursor, 1) == 0) {
            const char* path = nullptr;
            if (db->cursor_path(&path, cursor) == 0 && db->cursor_data(record.data(), cursor) == 0 &&
                catalog_entry::is_member(record.data()))
                names.push_back(path);
        }
        db->free_cursor(cursor);
    }
    db->release();
    std::sort(names.begin(), names.end());
    return names;
}

// The archive's members made absolute against the label's directory.
std::vector<std::string> archive_members(const std::string& archive, const std::string& directory) {
    std::vector<std::string> names;
    for (std::string m : members(archive)) {
        if (m.rfind("./", 0) == 0) m = directory + m.substr(1);
        names.push_back(m);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// An indexed verify: the indexer reads the medium and passes the stream to
// the archiver; afterwards the catalog alone lists what the archive holds.
TEST_F(JobVerify, AnIndexedVerifyFillsTheArchiveCatalog) {
    // A drive that can position: its locate threshold allows indexing.
    devtest::register_resource("other", "d0", {"-dnode", DRIVE, "-iface", "0", "-locth", "0"});
    sh("cd " + TREE + " && mkdir many && cd many && for i in $(seq 1 300); do echo $i > \"file $i\"; done");
    store_record("vjob/nightly", {"VJOB_VSEQUENCE=vsequence/daily", "VJOB_BACKUP=MASTER", "VJOB_VERIFY=LEVEL1",
                                  "VJOB_INDEX=YES", "VJOB_RESOURCE1=other!d0"});
    const run_result r = run_job("nightly", {"-q"}, {"VORN_DEBUG=4"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("vorn.index -pr -f d0 -b 64 |("), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Verify Type [Status]   = Level-1 [PASSED!]"), std::string::npos) << r.out;
    archive_label label;
    ASSERT_TRUE(first_label(DRIVE, label));
    const std::vector<std::string> listed = catalog_members(label);
    EXPECT_EQ(listed.size(), 311u);
    EXPECT_EQ(listed, archive_members(DRIVE, label.directory));
}

// An indexer that cannot write the catalog: the archiver's verify passes,
// but the job fails, since the pipeline's own status would hide it.
TEST_F(JobVerify, AnIndexedVerifyWithoutItsCatalogFails) {
    devtest::register_resource("other", "d0", {"-dnode", DRIVE, "-iface", "0", "-locth", "0"});
    sh("rm -rf /usr/lib/vorn/database && touch /usr/lib/vorn/database");
    store_record("vjob/nightly", {"VJOB_VSEQUENCE=vsequence/daily", "VJOB_BACKUP=MASTER", "VJOB_VERIFY=LEVEL1",
                                  "VJOB_INDEX=YES", "VJOB_RESOURCE1=other!d0"});
    const run_result r = run_job("nightly", {"-q"});
    EXPECT_EQ(r.status, 61) << r.out << r.err;
    EXPECT_NE(r.out.find("Indexing Failed: Archive Catalog Not Written"), std::string::npos) << r.out;
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
}
