// What a summary concludes from its entries and notices: the file count,
// the overall level, failure and the subject.
#include <sstream>

#include "summary_fixture.h"

namespace {

using summary_test::Summary;

// What one entry of a test summary is given. A status of -1 means that set_status is not called,
// so the entry looks like an operation that never started.
struct entry_spec {
    int operation;
    int status;
    long files;
    int tapealert;
};

// A summary of entries and notices, with the job name alpha:nightly when
// named is set and the machine alpha otherwise.
void fill(vorn_summary& summary, const std::vector<entry_spec>& entries, const std::vector<int>& notices,
          bool named = true)
{
    // The job is destroyed at the end of this block, before the entries are added, yet the
    // subjects expected later still carry alpha:nightly.
    if (named) {
        vjob job;
        job.set_value(pconfig::KEY_NAME, "nightly");
        job.set_value(pconfig::KEY_MACH, "alpha");
        summary.set_job_block(job, nullptr);
    } else {
        summary.set_machine("alpha");
    }
    for (const entry_spec& e : entries) {
        // The setters below act on the current entry, so this call has to come first; without an
        // entry their values are dropped.
        summary.next_entry();
        summary.set_operation(e.operation);
        summary.add_files(e.files);
        summary.add_tapealert(e.tapealert);
        if (e.status != -1)
            summary.set_status(e.status);
    }
    for (int code : notices)
        summary.add_notice(code);
}

// Each row is one run with what must be concluded from it. In the level, 1 is a pass, 2 is partial
// and 3 is a failure or a skipped operation. The level and failed() are separate verdicts: notice
// 15 raises the level to 2 without a failure, while a lone passed backup has level 1 and still
// fails.
TEST_F(Summary, RunsAndTheirConclusions)
{
    const int B = vorn_summary::OP_BACKUP, V = vorn_summary::OP_VERIFY, R = vorn_summary::OP_RESTORE;
    const int L = vorn_summary::OP_LISTING;
    struct {
        std::vector<entry_spec> entries;
        std::vector<int> notices;
        // Small differences between backup and verify are accepted and the backup's count is used:
        // 203 against 205 gives 203. With 199 against 203 the gap is too wide and the count
        // becomes -1. A backup count of 0 gives way to the verify's 7.
        long files;
        int level;
        bool failed;
        const char* subject;
    } cases[] = {
        {{{B, 0, 203, 0}, {V, 0, 205, 0}}, {}, 203, 1, false, "BACKUP_PASS/VERIFY_PASS (alpha:nightly)"},
        // The verify never started.
        {{{B, 0, 203, 0}, {V, -1, 0, 0}}, {}, -1, 3, true, "BACKUP_PASS/VERIFY_SKIPPED (alpha:nightly)"},
        // Passed with exceptions is partial, and a failure for the reports.
        {{{B, 15, 10, 0}, {V, 0, 10, 0}}, {}, 10, 2, true, "BACKUP_PART/VERIFY_PASS (alpha:nightly)"},
        // 15 is an exception only for a backup or a restore.
        {{{B, 0, 10, 0}, {V, 15, 10, 0}}, {}, 10, 3, true, "BACKUP_PASS/VERIFY_FAIL (alpha:nightly)"},
        {{{R, 15, 10, 0}, {L, 0, 10, 0}}, {}, 10, 2, true, "RESTORE_PART/LISTING_PASS (alpha:nightly)"},
        // A backup alone counts as failed even when it passed.
        {{{B, 0, 10, 0}}, {}, 10, 1, true, "BACKUP_PASS (alpha:nightly)"},
        {{}, {}, 0, 3, true, "BACKUP_SKIPPED"},
        // Counts that disagree.
        {{{B, 0, 199, 0}, {V, 0, 203, 0}}, {}, -1, 1, true, "BACKUP_PASS/VERIFY_PASS (alpha:nightly)"},
        {{{B, 0, 0, 0}, {V, 0, 7, 0}}, {}, 7, 1, false, "BACKUP_PASS/VERIFY_PASS (alpha:nightly)"},
        // Notices.
        {{{B, 0, 5, 0}, {V, 0, 5, 0}}, {6}, 5, 1, false, "BACKUP_PASS/VERIFY_PASS (alpha:nightly)"},
        {{{B, 0, 5, 0}, {V, 0, 5, 0}}, {5}, 5, 2, true, "BACKUP_PASS/VERIFY_PASS (Overwrite) (alpha:nightly)"},
        {{{B, 0, 5, 0}, {V, 0, 5, 0}}, {15}, 5, 2, false, "BACKUP_PASS/VERIFY_PASS (Auto-Update) (alpha:nightly)"},
        {{{B, 0, 5, 0}, {V, 0, 5, 0}}, {14, 5}, 5, 2, true,
         "BACKUP_PASS/VERIFY_PASS (Auto-Update) (Overwrite) (alpha:nightly)"},
        {{{B, 0, 5, 0}, {V, 0, 5, 0}}, {10, 12, 13, 7}, 5, 1, false, "BACKUP_PASS/VERIFY_PASS (alpha:nightly)"},
        {{{B, 1, 0, 0}}, {4}, 0, 3, true, "BACKUP_FAIL (alpha:nightly)"},
        // TapeAlert messages.
        {{{B, 0, 5, 1}, {V, 0, 5, 2}}, {}, 5, 1, false, "BACKUP_PASS/VERIFY_PASS (alpha:nightly) (TapeAlert)"},
        // An entry of an unknown kind shows in the subject, not in the failure.
        {{{B, 0, 5, 0}, {99, 3, 5, 0}}, {}, 5, 3, false, "BACKUP_PASS/UNKNOWN_FAIL (alpha:nightly)"},
    };
    // Notices that turn an otherwise passed backup and verify into a failure, each tried alone.
    // The rows above show that 6, 7, 10, 12, 13 and 15 do not.
    for (const auto& notice : {1, 2, 4, 5, 8, 9, 11, 14, 16}) {
        vorn_summary summary;
        fill(summary, {{B, 0, 5, 0}, {V, 0, 5, 0}}, {notice});
        EXPECT_TRUE(summary.failed()) << "notice " << notice;
    }
    for (const auto& c : cases) {
        // A new summary for each row, because notices add up and there is room for only two
        // entries.
        vorn_summary summary;
        fill(summary, c.entries, c.notices);
        SCOPED_TRACE(c.subject);
        EXPECT_EQ(summary.file_count(), c.files);
        EXPECT_EQ(summary.overall_level(), c.level);
        EXPECT_EQ(summary.failed(), c.failed);
        EXPECT_EQ(summary.subject(), c.subject);
    }
}

// Without a job the machine follows the operations directly, with no space before the bracket. An
// entry given neither operation nor status reads UNKNOWN and SKIPPED.
TEST_F(Summary, SubjectWithoutAJob)
{
    vorn_summary summary;
    fill(summary, {{vorn_summary::OP_BACKUP, 0, 1, 0}}, {}, false);
    EXPECT_EQ(summary.subject(), "BACKUP_PASS(alpha)");
    vorn_summary bare;
    bare.next_entry();
    EXPECT_EQ(bare.subject(), "UNKNOWN_SKIPPED");
}

// The steps share one summary and build on each other, so their order matters.
TEST_F(Summary, StatusNoticesAndEntries)
{
    vorn_summary summary;
    // Nothing to act on before the first entry.
    summary.set_status(3);
    summary.add_detail("lost");
    summary.add_tapealert(4);
    EXPECT_EQ(summary.entry_count(), 0);

    summary.next_entry();
    EXPECT_EQ(summary.get_entry(0).status, -1);
    // A failure replaces a pass, but a pass does not replace a failure.
    summary.set_status(0);
    summary.set_status(3);
    summary.set_status(0);  // a recorded failure stays
    EXPECT_EQ(summary.get_entry(0).status, 3);
    EXPECT_EQ(summary.entry_status(0).text, "FAILED - Status Is 3");
    // The first of these calls opens entry 1. The second changes nothing, so the later calls still
    // act on entry 1.
    summary.next_entry();
    summary.next_entry();  // a third entry does not exist
    EXPECT_EQ(summary.entry_count(), 2);
    // Setting -1 must not count as a recorded failure, or the 0 that follows could not replace it.
    summary.set_status(-1);
    summary.set_status(0);
    EXPECT_EQ(summary.get_entry(1).status, 0);

    // Empty text adds nothing, not even a line break. The next two lines show that a missing line
    // break is added and an existing one is not doubled.
    summary.add_detail("%s", "");
    summary.add_detail("one");
    summary.add_detail("two\n");
    summary.add_detail("%s", std::string(6000, 'x').c_str());
    const std::string& details = summary.get_entry(1).details;
    EXPECT_EQ(details.compare(0, 8, "one\ntwo\n"), 0);
    // The 8 characters of the first two lines, then the long text cut to DETAIL_MAX, then its line
    // break.
    EXPECT_EQ(details.size(), 8u + vorn_summary::DETAIL_MAX + 1);
    summary.add_note("tape 1");
    summary.add_note("tape 2");
    EXPECT_EQ(summary.get_entry(1).notes, "tape 1, tape 2");

    // The values 0 to 19 of i add notice 12 twenty times and the last adds 6. Repeats take up
    // places too, otherwise 6 would still fit.
    for (int i = 0; i < 21; ++i)
        summary.add_notice(i == 20 ? 6 : 12);
    EXPECT_TRUE(summary.has_notice(12));
    EXPECT_FALSE(summary.has_notice(6)) << "the 21st notice is dropped";
}

TEST_F(Summary, PagerIdAndJobBlock)
{
    vorn_summary summary;
    const std::string made = summary.get_pager_id();
    EXPECT_EQ(made.size(), 4u);
    EXPECT_EQ(made.find_first_not_of("0123456789"), std::string::npos);
    vjob* job = make_job();
    summary.set_job(job);
    EXPECT_EQ(summary.get_pager_id(), "2300");
    // An empty id in the job counts as none, so four digits are made up again. A second summary is
    // used so that the 2300 seen above cannot carry over.
    job->set_value(vjob::KEY_PAGER_ID, "");
    vorn_summary other;
    other.set_job(job);
    EXPECT_EQ(other.get_pager_id().size(), 4u);
    EXPECT_NE(other.get_pager_id(), "");
}

}  // namespace
