// The backup history of a sequence: chains of recorded and forgotten
// archives, the type a backup needs, titles, dependencies, base times.
#include <sstream>
#include <vector>

#include "jobrecords_fixture.h"
#include "records/vsequence.h"

namespace {

using jobrecords_test::JobRecords;

archive_label label_of(int kind, const std::string& archive, time_t date)
{
    archive_label label;
    label.kind = kind;
    label.catalog_id = "alpha:" + archive;
    label.date = date;
    return label;
}

// Steps "M:a" (master of archive a), "D:b", "I:c", "X:d" (a label of
// another kind) and "F:c" (forget archive c); the n-th step is dated
// 1000 * n.
void run_steps(vsequence& seq, const std::string& steps)
{
    std::istringstream words(steps);
    std::string step;
    for (time_t date = 1000; words >> step; date += 1000) {
        const char what = step[0];
        const std::string archive = step.substr(2);
        if (what == 'F') {
            seq.forget_archive(label_of(LABEL_MASTER, archive, 0));
            continue;
        }
        const int kind = what == 'M' ? LABEL_MASTER : what == 'D' ? LABEL_DIFFERENTIAL
                                                      : what == 'I' ? LABEL_INCREMENTAL
                                                                    : LABEL_DATABASE;
        EXPECT_EQ(seq.record_backup(label_of(kind, archive, date)), 0) << step;
    }
}

// "n=<NINCREM> M=<archive>@<date> D=... I1=... I2=..." of what the
// history holds, entries up to NINCREM.
std::string history(vsequence& seq)
{
    std::ostringstream out;
    out << "n=" << seq.get_nincrem();
    std::string id;
    time_t date = 0;
    auto entry = [&](const char* shown, const char* level, int n) {
        if (seq.get_entry(level, &id, &date, n) == 0)
            out << " " << shown << "=" << id.substr(id.find(':') + 1) << "@" << date;
    };
    entry("M", vsequence::LEVEL_MASTER, 0);
    entry("D", vsequence::LEVEL_DIFFER, 0);
    for (int n = 1; n <= seq.get_nincrem(); ++n)
        entry(("I" + std::to_string(n)).c_str(), vsequence::LEVEL_INCREM, n);
    return out.str();
}

// "need=<m>/<d>/<i>" with each type's answer ("-" = may run, else the type
// it must become), "eff=<d>/<i>" of effective_type, and the base times
// where they exist.
std::string decisions(vsequence& seq, const std::vector<std::string>& overwritten)
{
    std::vector<archive_label> labels;
    for (const std::string& a : overwritten)
        labels.push_back(label_of(LABEL_INCREMENTAL, a, 0));
    std::ostringstream out;
    out << "need=";
    for (int type = 0; type <= 2; ++type) {
        int promoted = -9;
        const int must = seq.needed_type(type, labels.data(), static_cast<int>(labels.size()), &promoted);
        out << (type > 0 ? "/" : "") << (must != 0 ? std::to_string(promoted) : "-");
    }
    out << " eff=" << seq.effective_type(1) << "/" << seq.effective_type(2);
    if (seq.effective_type(1) == 1)
        out << " diff=" << seq.get_diff_time();
    if (seq.effective_type(2) == 2)
        out << " incr=" << seq.get_incr_time();
    return out.str();
}

TEST_F(JobRecords, SequenceChains)
{
    struct {
        const char* steps;
        std::vector<std::string> overwritten;  // archives on the media to be overwritten
        const char* history;
        const char* decisions;
    } cases[] = {
        // A new sequence needs a master first, then a differential.
        {"", {}, "n=0", "need=-/0/0 eff=0/0"},
        {"M:a", {}, "n=0 M=a@1000", "need=-/-/1 eff=1/1 diff=1000"},
        {"M:a D:b", {}, "n=0 M=a@1000 D=b@2000", "need=-/-/- eff=1/2 diff=1000 incr=2000"},
        {"M:a D:b I:c I:d", {}, "n=2 M=a@1000 D=b@2000 I1=c@3000 I2=d@4000",
         "need=-/-/- eff=1/2 diff=1000 incr=4000"},
        // A new differential starts a new run of incrementals.
        {"M:a D:b I:c I:d D:e I:f", {}, "n=1 M=a@1000 D=e@5000 I1=f@6000",
         "need=-/-/- eff=1/2 diff=1000 incr=6000"},
        // A new master drops the differential; the next incremental is promoted.
        {"M:a D:b I:c I:d I:e M:f", {}, "n=0 M=f@6000", "need=-/-/1 eff=1/1 diff=6000"},
        // Overwriting what a backup depends on promotes it.
        {"M:a D:b I:c I:d", {"a"}, "n=2 M=a@1000 D=b@2000 I1=c@3000 I2=d@4000",
         "need=-/0/0 eff=1/2 diff=1000 incr=4000"},
        {"M:a D:b I:c I:d", {"x", "b"}, "n=2 M=a@1000 D=b@2000 I1=c@3000 I2=d@4000",
         "need=-/-/1 eff=1/2 diff=1000 incr=4000"},
        {"M:a D:b I:c I:d", {"d"}, "n=2 M=a@1000 D=b@2000 I1=c@3000 I2=d@4000",
         "need=-/-/2 eff=1/2 diff=1000 incr=4000"},
        // Forgetting an archive drops it and everything built on it.
        {"M:a D:b I:c I:d I:e F:d", {}, "n=1 M=a@1000 D=b@2000 I1=c@3000", "need=-/-/- eff=1/2 diff=1000 incr=3000"},
        {"M:a D:b I:c I:d F:b", {}, "n=0 M=a@1000", "need=-/-/1 eff=1/1 diff=1000"},
        {"M:a D:b I:c F:a", {}, "n=0", "need=-/0/0 eff=0/0"},
        {"M:a D:b I:c F:zz", {}, "n=1 M=a@1000 D=b@2000 I1=c@3000", "need=-/-/- eff=1/2 diff=1000 incr=3000"},
        // A label of another kind records nothing.
        {"M:a X:b", {}, "n=0 M=a@1000", "need=-/-/1 eff=1/1 diff=1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        vsequence seq;
        run_steps(seq, c.steps);
        EXPECT_EQ(history(seq), c.history);
        EXPECT_EQ(decisions(seq, c.overwritten), c.decisions);
    }
}

TEST_F(JobRecords, OldIncrementalsStayButAreIgnored)
{
    vsequence seq;
    run_steps(seq, "M:a D:b I:c I:d I:e M:f D:g I:h");
    EXPECT_EQ(history(seq), "n=1 M=f@6000 D=g@7000 I1=h@8000");
    // The entries of the earlier chain are still in the record ...
    ASSERT_NE(seq.get_value("VSEQ_BKP_INCREM3_ARCHID"), nullptr);
    EXPECT_STREQ(seq.get_value("VSEQ_BKP_INCREM3_ARCHID"), "alpha:e");
    // ... but bound by VSEQ_NINCREM: forgetting and titling do not see them.
    std::string title;
    EXPECT_EQ(seq.label_title(label_of(LABEL_INCREMENTAL, "e", 0), title), 0);
    seq.forget_archive(label_of(LABEL_INCREMENTAL, "e", 0));
    EXPECT_EQ(history(seq), "n=1 M=f@6000 D=g@7000 I1=h@8000");
}

TEST_F(JobRecords, MediumTitles)
{
    vsequence* seq = vsequence::get_vsequence("alpha:vsequence/weekly");
    std::string steps = "M:m D:d";
    for (int i = 1; i <= 22; ++i)
        steps += " I:i" + std::to_string(i);
    run_steps(*seq, steps);
    struct {
        const char* archive;
        const char* title;  // nullptr: none
    } cases[] = {
        {"m", "Archive Is Last Master Backup of alpha:weekly"},
        {"d", "Archive Is Last Differential Backup of alpha:weekly"},
        {"i1", "Archive Is 1st Incremental Backup of alpha:weekly"},
        {"i2", "Archive Is 2nd Incremental Backup of alpha:weekly"},
        {"i3", "Archive Is 3rd Incremental Backup of alpha:weekly"},
        {"i4", "Archive Is 4th Incremental Backup of alpha:weekly"},
        {"i11", "Archive Is 11th Incremental Backup of alpha:weekly"},
        {"i21", "Archive Is 21th Incremental Backup of alpha:weekly"},
        {"i22", "Archive Is 22th Incremental Backup of alpha:weekly"},
        {"other", nullptr},
    };
    for (const auto& c : cases) {
        std::string title = "untouched";
        const int found = seq->label_title(label_of(LABEL_INCREMENTAL, c.archive, 0), title);
        EXPECT_EQ(found, c.title != nullptr ? 1 : 0) << c.archive;
        EXPECT_EQ(title, c.title != nullptr ? c.title : "untouched") << c.archive;
    }
    EXPECT_EQ(seq->next_incremental_number(BACKUP_INCREMENTAL), 23);
    EXPECT_EQ(seq->next_incremental_number(BACKUP_DIFFERENTIAL), 0);
}

TEST_F(JobRecords, DependenciesOfANewArchive)
{
    vsequence seq;
    run_steps(seq, "M:a D:b I:c I:d I:e I:f I:g I:h");
    struct {
        int type;
        std::vector<int64_t> dates;  // dependency dates 0..6
    } cases[] = {
        {BACKUP_MASTER, {0, 0, 0, 0, 0, 0, 0}},
        {BACKUP_DIFFERENTIAL, {1000, 0, 0, 0, 0, 0, 0}},
        // At most five incrementals fit after the master and the differential.
        {BACKUP_INCREMENTAL, {1000, 2000, 3000, 4000, 5000, 6000, 7000}},
    };
    for (const auto& c : cases) {
        archive_label label;
        for (label_dependency& d : label.dependencies)
            d = {99, "stale"};
        seq.fill_dependencies(c.type, label);
        for (int i = 0; i < LABEL_DEPENDENCIES_MAX; ++i) {
            EXPECT_EQ(label.dependencies[i].date, c.dates[i]) << "type " << c.type << " entry " << i;
            EXPECT_EQ(label.dependencies[i].name, "") << "type " << c.type << " entry " << i;
        }
    }
    // A missing level is left zero; the later ones are still filled.
    seq.set_entry(vsequence::LEVEL_INCREM, nullptr, 2);
    seq.set_value(vsequence::KEY_NINCREM, "3");
    archive_label label;
    seq.fill_dependencies(BACKUP_INCREMENTAL, label);
    EXPECT_EQ(label.dependencies[3].date, 0);
    EXPECT_EQ(label.dependencies[4].date, 5000);
}

TEST_F(JobRecords, BaseTimeWithoutABaseIsAnInternalError)
{
    EXPECT_EXIT(
        {
            vsequence seq;
            seq.get_diff_time();
        },
        ::testing::ExitedWithCode(44), "vsequence::get_diff_time\\(\\): ixerr: undefined");
    EXPECT_EXIT(
        {
            vsequence seq;
            run_steps(seq, "M:a");
            seq.get_incr_time();
        },
        ::testing::ExitedWithCode(44), "vsequence::get_incr_time\\(\\): ixerr: undefined");
}

TEST_F(JobRecords, DateTexts)
{
    vsequence seq;
    EXPECT_EQ(seq.last_master_text(), "NEVER");
    EXPECT_EQ(seq.last_incremental_text(), "NEVER");
    run_steps(seq, "M:a D:b I:c");
    EXPECT_EQ(seq.last_master_text(), vsequence::time_text(1000));
    EXPECT_EQ(seq.last_differential_text(), vsequence::time_text(2000));
    EXPECT_EQ(seq.last_incremental_text(), vsequence::time_text(3000));
    EXPECT_EQ(vsequence::time_text(0), "NEVER");
    EXPECT_EQ(vsequence::time_text(86400 * 365).size(), 19u);
}

}  // namespace
