// The rules of the operation classes: the job's and the domain's settings
// of a backup, the promotion rules, what accepting media forgets and
// removes, the reference time, the new label; the verify types and the
// label check of reading operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include "backup_fixture.h"
#include "base/base.h"
#include "job/vjob.h"
#include "records/backup_types.h"
#include "records/vdomain.h"
#include "records/vsequence.h"

using namespace bkptest;
using namespace vorntest;

namespace {

// A sequence in memory with entries of the levels given (archive ids N1 for
// the master, N2 for the differential, N3 for the first incremental).
void fill_sequence(vsequence& s, bool master, bool differential, bool incremental) {
    // The archive ids are what the tests match against the labels on the media; the dates rise
    // from master to incremental, as in a real chain.
    archive_label m = label_of(LABEL_MASTER, "N1"), d = label_of(LABEL_DIFFERENTIAL, "N2"),
                  i = label_of(LABEL_INCREMENTAL, "N3");
    // Dates in the past, as the backups recorded them.
    m.date = 1500000000;
    d.date = 1600000000;
    i.date = 1650000000;
    if (master) s.set_entry("MASTER", &m);
    if (differential) s.set_entry("DIFFER", &d);
    // With no incremental stored before, this entry becomes the first, which is why TheNewLabel
    // expects its own label to be number 2.
    if (incremental) s.set_entry("INCREM", &i, -1);
}

}  // namespace

TEST(BackupClass, JobAndDomainSettings) {
    struct job_case {
        const char* backup;  // nullptr: unset
        int result;
        int mode;
    } jobs[] = {
        {"MASTER", 0, archop_bkp::MODE_MASTER},
        {"DIFFERENTIAL", 0, archop_bkp::MODE_DIFFERENTIAL},
        {"INCREMENTAL", 0, archop_bkp::MODE_INCREMENTAL},
        {"master", 1, archop_bkp::MODE_MASTER},
        {"NONE", 1, archop_bkp::MODE_MASTER},
        {nullptr, 0, archop_bkp::MODE_MASTER},
    };
    for (const auto& c : jobs) {
        SCOPED_TRACE(c.backup != nullptr ? c.backup : "(unset)");
        vjob job;
        // The unset case skips this call and so tests what a job without the setting gives: a
        // master backup and no error.
        if (c.backup != nullptr) job.set_value("VJOB_BACKUP", c.backup);
        probe_bkp op;
        // The words match by exact case: "master" is refused with 1 like the unknown "NONE", and
        // the mode then reads MODE_MASTER.
        EXPECT_EQ(op.load_job(&job), c.result);
        EXPECT_EQ(op.get_mode(), c.mode);
        EXPECT_EQ(op.get_extents_with_file(), 1);
    }

    // The blank line in the middle must not turn into a device; two words are expected from these
    // three lines.
    write_file("/tmp/raw.list", "/dev/rdsk/a\n\n/dev/rdsk/b\n");
    struct domain_case {
        std::vector<std::pair<const char*, const char*>> values;
        int result, read_lock, limit, compress_executables, mounts;
        std::vector<std::string> raw;
    } domains[] = {
        {{}, 0, archop_bkp::LOCK_UNENFORCED, 15, 1, 0, {}},
        {{{"VDOM_READLOCK", "ENFORCED"}, {"VDOM_COMPLIM", "40"}, {"VDOM_COMPBIN", "NO"}}, 0,
         archop_bkp::LOCK_ENFORCED, 40, 0, 0, {}},
        {{{"VDOM_READLOCK", "NONE"}, {"VDOM_NETMOUNTS", "YES"}, {"VDOM_ALLMOUNTS", "on"}}, 0, archop_bkp::LOCK_NONE,
         15, 1, 5, {}},
        {{{"VDOM_READLOCK", "enforced"}}, 1, archop_bkp::LOCK_UNENFORCED, 15, 1, 0, {}},
        {{{"VDOM_RAW_LIST", "/tmp/raw.list /tmp/missing.list"}}, 0, archop_bkp::LOCK_UNENFORCED, 15, 1, 0,
         {"/dev/rdsk/a", "/dev/rdsk/b"}},
    };
    for (const auto& c : domains) {
        vdomain domain;
        // Both values are cleared before the case's own are set, so that a case that does not name
        // them tests the unset setting. Clearing after the loop below would wipe what the case
        // asks for.
        domain.set_value("VDOM_READLOCK", nullptr);
        domain.set_value("VDOM_RAW_LIST", nullptr);
        for (const auto& [k, v] : c.values) domain.set_value(k, v);
        vjob job;
        job.set_value("VJOB_BACKUP", "MASTER");
        probe_bkp op;
        ASSERT_EQ(op.load_job(&job), 0);
        // A lower-case "enforced" makes the load return 1 and leaves the lock at LOCK_UNENFORCED,
        // the same value an unset setting gives.
        EXPECT_EQ(op.load_domain(&domain), c.result);
        EXPECT_EQ(op.get_read_lock(), c.read_lock);
        EXPECT_EQ(op.get_compress_limit(), c.limit);
        EXPECT_EQ(op.get_compress_executables(), c.compress_executables);
        EXPECT_EQ(op.get_mount_exclusions(), c.mounts);
        // /tmp/missing.list does not exist, yet the load succeeds and keeps the two devices read
        // from the file named before it.
        EXPECT_EQ(op.get_words(WORDS_RAW_DEVICES), c.raw);
    }
}

TEST(BackupClass, PromotionRules) {
    struct promotion_case {
        const char* name;
        int mode;
        bool master, differential, incremental;
        std::vector<std::string> on_media;  // archive ids of the media to be overwritten
        bool accepted;
        int result, type, overwrite;
    } cases[] = {
        {"a master always runs", archop_bkp::MODE_MASTER, false, false, false, {}, false, 0, -1, 0},
        {"a differential without master", archop_bkp::MODE_DIFFERENTIAL, false, false, false, {}, false, -1,
         BACKUP_MASTER, 0},
        {"a differential over its master", archop_bkp::MODE_DIFFERENTIAL, true, false, false, {"N1"}, false, -1,
         BACKUP_MASTER, 1},
        {"a differential over an old one", archop_bkp::MODE_DIFFERENTIAL, true, true, false, {"N2"}, false, 0, -1,
         0},
        {"an incremental without differential", archop_bkp::MODE_INCREMENTAL, true, false, false, {}, false, -1,
         BACKUP_DIFFERENTIAL, 0},
        {"an incremental over its differential", archop_bkp::MODE_INCREMENTAL, true, true, false, {"N2"}, false, -1,
         BACKUP_DIFFERENTIAL, 1},
        {"an incremental over an incremental", archop_bkp::MODE_INCREMENTAL, true, true, true, {"N3"}, false, 0, -1,
         0},
        {"the same, media of this run given over", archop_bkp::MODE_INCREMENTAL, true, true, true, {"N3"}, true, 1,
         -1, 0},
        {"missing bases and a medium to overwrite", archop_bkp::MODE_INCREMENTAL, true, false, false, {"N1"}, false,
         -1, BACKUP_MASTER, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vsequence sequence;
        fill_sequence(sequence, c.master, c.differential, c.incremental);
        probe_bkp op;
        ASSERT_EQ(op.set_mode(c.mode), 0);
        op.set_sequence(&sequence);
        std::vector<archive_label> labels;
        // The labels are made as masters whatever they stand for; the archive id decides. N2 is
        // taken as the sequence's differential although its label says LABEL_MASTER.
        for (const std::string& id : c.on_media) labels.push_back(label_of(LABEL_MASTER, id));
        // Sets validated_count_ along with the labels, so the operation knows how many media to
        // compare with the sequence.
        op.set_old_labels(labels);
        // The same incremental over N3 passes with 0 before the media are accepted, but is refused
        // with 1 once they are, since the medium then belongs to this run.
        op.media_accepted_ = c.accepted;
        // The result is 0 to go on, -1 when another type is needed, and 1 for a refusal. In the
        // last case the missing differential alone would ask for BACKUP_DIFFERENTIAL, but the
        // medium holds N1, the master, so the answer is BACKUP_MASTER with overwrite 1.
        EXPECT_EQ(op.check_promotion(), c.result) << op.error_text();
        // Preset to what the cases without a promotion expect, so those hold whether or not
        // get_promotion writes to them.
        int type = -1, overwrite = 0;
        op.get_promotion(&type, &overwrite);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(overwrite, c.overwrite);
    }
}

// The old catalog of an overwritten archive goes only when the medium's
// label names a catalog file; nothing in the name reaches a shell.
TEST(BackupClass, AcceptingMediaRemovesOnlyCatalogFiles) {
    set_up_directories();
    const std::string here = get_local_host_name();
    // no_database and the victim file are bystanders: they must outlive every case below.
    sh("cd /usr/lib/vorn/database && touch N20200101 no_database && echo keep > /tmp/victim");
    struct catalog_case {
        std::string catalog_id;
        const char* removed;  // the file that must be gone, or nullptr
    } cases[] = {
        {here + ":N20200101", "/usr/lib/vorn/database/N20200101"},
        {here + ":../../../../tmp/victim", nullptr},
        {here + ":$(touch /tmp/ran)", nullptr},
        {"`touch /tmp/ran`:N20200101", nullptr},
        {here + ":", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.catalog_id);
        // Made again for each case, because the first one removes it and the later ones check that
        // it is still there.
        sh("touch /usr/lib/vorn/database/N20200101");
        probe_bkp op;
        op.set_old_labels({label_of(LABEL_MASTER, c.catalog_id)});
        // Accepting the media only prepares the removal. The catalog has to survive until
        // forget_overwritten, so that a run that stops before writing still has the catalog of the
        // archive on the medium.
        op.accept_media();
        EXPECT_EQ(access("/usr/lib/vorn/database/N20200101", F_OK), 0) << "removed before the archiver writes";
        op.forget_overwritten();
        if (c.removed != nullptr) {
            EXPECT_NE(access(c.removed, F_OK), 0);
        }
        if (c.removed == nullptr) {
            // A name that is refused must not take the real catalog with it. The backquoted case
            // does end in N20200101, but the part before the colon is not this machine.
            EXPECT_EQ(access("/usr/lib/vorn/database/N20200101", F_OK), 0);
        }
        // From /usr/lib/vorn/database the four "../" lead up to the root, so the second case would
        // reach exactly this file if the name were used as a path.
        EXPECT_EQ(read_file("/tmp/victim"), "keep\n");
        EXPECT_EQ(access("/usr/lib/vorn/database/no_database", F_OK), 0);
        // Two of the cases carry a touch command, one in the file part and one in the host part;
        // either would leave this file if a shell saw the name.
        EXPECT_NE(access("/tmp/ran", F_OK), 0);
    }
}

// Accepting the media sets the reference time of the type from the
// sequence; a sequence that lacks the base refuses the backup instead of
// ending the process or guessing a time.
TEST(BackupClass, TheReferenceTimeComesFromTheSequence) {
    struct reference_case {
        int mode;
        bool differential, incremental;
        int refused;
        time_t reference;
    } cases[] = {
        {archop_bkp::MODE_DIFFERENTIAL, true, true, 0, 100},
        {archop_bkp::MODE_INCREMENTAL, true, false, 0, 200},
        {archop_bkp::MODE_INCREMENTAL, true, true, 0, 300},
        {archop_bkp::MODE_INCREMENTAL, false, false, 1, 0},
    };
    for (const auto& c : cases) {
        vsequence sequence;
        // One label is reused with a new date for each entry, so the sequence has to keep the date
        // as it was at each set_entry call; the expected 100, 200 and 300 depend on that.
        archive_label l = label_of(LABEL_MASTER, "N1");
        l.date = 100;
        sequence.set_entry("MASTER", &l);
        l.date = 200;
        if (c.differential) sequence.set_entry("DIFFER", &l);
        l.date = 300;
        if (c.incremental) sequence.set_entry("INCREM", &l, -1);
        probe_bkp op;
        ASSERT_EQ(op.set_mode(c.mode), 0);
        op.set_sequence(&sequence);
        // No archive is being overwritten here, so the sequence counts as it stands.
        op.set_old_labels({});
        // A differential takes the master's 100 even though newer entries exist. An incremental
        // takes 300 from the last incremental, or 200 from the differential if there is none;
        // without a differential it is refused.
        EXPECT_EQ(op.accept_media(), c.refused);
        EXPECT_EQ(op.reference_refused(), c.refused);
        // A refused backup leaves the time at 0 and does not fall back to the master's 100.
        EXPECT_EQ(op.reference_time_, c.reference);
        if (c.refused) {
            EXPECT_NE(op.error_text().find("Internal Error -- Promotion 2/1 Missed!"), std::string::npos);
        }
    }
}

// An incremental over the medium of an incremental of its own sequence
// takes the reference time the sequence gives without that archive (and
// the later ones); the stored sequence forgets it only when the archiver is
// about to write the medium.
TEST(BackupClass, OverwritingAnArchiveOfTheSequenceIsForgottenWhenWritten) {
    set_up_directories();
    vorntest::set_up_local_records({"vsequence"});
    const std::string record = vorntest::user_record_file("vsequence/chain");
    // A full chain: N1 at 100, N2 at 200, and the incrementals N3 at 300 and N4 at 400.
    vorntest::write_file(record, "VSEQ_BKP_MASTER_ARCHID=N1\nVSEQ_BKP_MASTER_DATE=100\nVSEQ_BKP_DIFFER_ARCHID=N2\n"
                                 "VSEQ_BKP_DIFFER_DATE=200\nVSEQ_BKP_INCREM1_ARCHID=N3\nVSEQ_BKP_INCREM1_DATE=300\n"
                                 "VSEQ_BKP_INCREM2_ARCHID=N4\nVSEQ_BKP_INCREM2_DATE=400\nVSEQ_NINCREM=2\n");
    vsequence* sequence = vsequence::get_vsequence("vsequence/chain");
    ASSERT_NE(sequence, nullptr);
    probe_bkp op;
    ASSERT_EQ(op.set_mode(archop_bkp::MODE_INCREMENTAL), 0);
    op.set_sequence(sequence);
    // N4 is the second incremental, so the medium to be overwritten holds the newest archive of
    // the chain.
    op.set_old_labels({label_of(LABEL_INCREMENTAL, "N4")});
    // Asks for the sequence a second time because the operation gives back the use it holds here;
    // the test keeps its own for the checks and releases it at the end.
    op.set_old_sequence(0, vsequence::get_vsequence("vsequence/chain"));
    EXPECT_EQ(op.accept_media(), 0) << op.error_text();
    // Without N4 the newest archive left is N3, hence 300 and not 400. Using 400 would skip files
    // changed between the two, which no remaining archive would hold.
    EXPECT_EQ(op.reference_time_, 300);
    // Up to here the sequence in memory and the record on disk both still count two incrementals;
    // accept_media worked out the time without changing either.
    EXPECT_EQ(sequence->get_nincrem(), 2);
    EXPECT_NE(vorntest::read_file(record).find("VSEQ_NINCREM=2"), std::string::npos);
    op.forget_overwritten();
    // Now N4 is dropped, the count goes from 2 to 1, and the record file is rewritten to match.
    EXPECT_EQ(sequence->get_nincrem(), 1);
    EXPECT_EQ(vorntest::read_file(record).find("VSEQ_NINCREM=2"), std::string::npos) << vorntest::read_file(record);
    // Ends the test's own use, taken by the first get_vsequence call.
    pconfig::free_pconfig(sequence);
}

TEST(BackupClass, TheNewLabel) {
    set_up_directories();
    sh("mkdir -p /tmp/site/data");
    unixlist include("/tmp/site");
    include.add("data");
    vorn_summary summary;
    probe_bkp op(&summary);
    ASSERT_EQ(op.set_resource(file_drive(), 0), 0);
    op.set_include_list(&include);
    op.domain_id_ = "alpha:site";
    ASSERT_EQ(op.set_mode(archop_bkp::MODE_INCREMENTAL), 0);
    vsequence sequence;
    fill_sequence(sequence, true, true, true);
    op.set_sequence(&sequence);
    // Gives the base date directly, without accept_media, so the label must show 12345 and not a
    // date from the sequence.
    op.set_reference_time(12345, 1);
    // The label found on the medium: its media id must carry over to the new label, while its
    // usage count goes up by one, from 4 to 5.
    op.medium_labels_[0] = label_of(LABEL_MASTER, "N0", 77);
    op.medium_labels_[0].media_usage = 4;
    // Builds the new label from the mode, sequence, include list, resource and old medium label
    // set above, so those have to be in place first.
    ASSERT_EQ(op.pma(0), 0);
    archive_label label;
    op.get_label(label);
    EXPECT_EQ(label.kind, LABEL_INCREMENTAL);
    EXPECT_EQ(label.directory, "/tmp/site");
    EXPECT_EQ(label.media_usage, 5);
    EXPECT_EQ(label.media_id, 77u);
    EXPECT_EQ(label.base_date, 12345);
    // The sequence already holds one incremental, so the new one is number 2.
    EXPECT_EQ(label.incremental_number, 2);
    EXPECT_EQ(label.domain_name, "alpha:site");
    EXPECT_EQ(label.resource, "alpha:other!d0");
    // An N and fourteen more characters, the shape of N20200102030405. The size is asserted first
    // because the next line indexes into the string.
    ASSERT_EQ(label.catalog_id.size(), 15u);
    EXPECT_EQ(label.catalog_id[0], 'N');
    ASSERT_TRUE(summary.get_entry(0).has_label);
    // The summary and the operation must name the same catalog id; one made anew for the summary
    // could differ.
    EXPECT_EQ(summary.get_entry(0).label.catalog_id, label.catalog_id);
}

TEST(ListingClass, VerifyTypesAndTheFirstLabel) {
    struct type_case {
        const char* key;
        const char* word;
        int result, list_mode, kind;
    } cases[] = {
        {"VJOB_VERIFY", "LEVEL1", 0, archop_lst::VERIFY, OP_KIND_VERIFY},
        {"VJOB_VERIFY", "BIT-LEVEL", 0, archop_lst::BIT_VERIFY, OP_KIND_VERIFY},
        {"VJOB_LISTING", "LISTING", 0, archop_lst::LIST, OP_KIND_LISTING},
        {"VJOB_VERIFY", "level1", 1, archop_lst::LIST, OP_KIND_LISTING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        vjob job;
        job.set_value(c.key, c.word);
        probe_lst op;
        // A refused word such as "level1" leaves the operation a plain listing, in both list mode
        // and kind, instead of a half-set verify.
        EXPECT_EQ(op.load_job(&job), c.result);
        EXPECT_EQ(op.get_list_mode(), c.list_mode);
        EXPECT_EQ(op.get_op_kind(), c.kind);
    }

    set_up_directories();
    // Clears an older medium, so that the label checked below can only come from the archive
    // written next.
    sh("rm -f " + DRIVE);
    write_labelled_medium(label_of(LABEL_MASTER, "N5", 555));
    struct first_case {
        uint64_t given;  // 0: no first label
        int result;
    } firsts[] = {{555, 0}, {0, 0}, {556, 1}};
    for (const auto& c : firsts) {
        vorn_summary summary;
        probe_lst op(&summary);
        ASSERT_EQ(op.set_resource(file_drive(), 0), 0);
        const archive_label first = label_of(LABEL_MASTER, "N5", c.given);
        // With 0 no first label is given and the medium's label is accepted as it is; 555 matches
        // the medium and 556 must be refused.
        if (c.given != 0) op.set_first_label(&first);
        // The probe's go does nothing, so the test itself sets first_volume_ before the medium is
        // validated.
        op.start_run();
        EXPECT_EQ(op.validate_medium(0), c.result) << op.error_text();
        if (c.result != 0) {
            EXPECT_EQ(op.error_text(), "Wrong Volume Label Found");
        }
        if (c.result == 0) {
            // write_labelled_medium stored the label under this absolute path. Validation adds the
            // member to the exclusions, so it is not treated as one of the archive's files.
            EXPECT_EQ(op.get_words(WORDS_EXCLUSIONS), std::vector<std::string>{"/tmp/lbl/Vornsafe.lbl"});
        }
    }
}
