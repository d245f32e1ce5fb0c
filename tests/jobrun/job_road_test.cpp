// The backup road end to end with the real archiver through its front
// program, each run a process of its own as the job runner runs it: a
// master, a differential that holds only what changed since, an incremental
// after it; the reference time each type takes from its sequence; an
// incremental on an empty sequence promoted before the archiver runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include "base/strutil.h"
#include "devstate_fixture.h"
#include "job_fixture.h"

using namespace jobtest;
using namespace vorntest;

namespace {

const std::string TREE = "/tmp/tree";
const std::string DRIVE = "/tmp/drive.vorn";

// The archiver's date word of a reference time, as the operation writes it.
std::string date_word(time_t t) {
    struct tm local;
    localtime_r(&t, &local);
    return format_text("-zDATE=%02d/%02d/%d-%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                       local.tm_hour, local.tm_min);
}

// The archiver command lines a run traced.
std::vector<std::string> commands(const std::string& trace) {
    std::vector<std::string> found;
    const std::string mark = "run_operation(): command is '";
    for (size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1)) {
        const size_t start = at + mark.size();
        found.push_back(trace.substr(start, trace.find("'\n", start) - start));
    }
    return found;
}

class JobRoad : public ::testing::Test {
protected:
    void SetUp() override {
        set_up_machine();
        devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
        devtest::register_resource("other", "d0", {"-dnode", DRIVE, "-iface", "0"});
        make_tree(TREE);
        store_domain_and_sequence(TREE, ".");
    }

    void store_job(const std::string& type) {
        store_job_record("nightly", {"VJOB_BACKUP=" + type, "VJOB_RESOURCE1=other!d0"});
    }

    // The archiver's date word is given in minutes: a backup leaves out
    // only what changed in an earlier minute than the one its base began in.
    static void next_minute() { wait_for_next_period(60); }

    // The operator takes the written medium out and puts a new one in.
    static void change_medium(const std::string& keep_as) { ASSERT_EQ(rename(DRIVE.c_str(), keep_as.c_str()), 0); }
};

}  // namespace

TEST_F(JobRoad, MasterDifferentialAndIncrementalArchiveWhatTheyShould) {
    store_job("MASTER");
    next_minute();
    run_result r = run_job("nightly");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Backup Type [Status]   = Master [PASSED!]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Sequence Name          = alpha.vorntest:daily"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Number of Files        = 10"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Summary: BACKUP_PASS (alpha.vorntest:nightly)"), std::string::npos) << r.out;

    archive_label label;
    ASSERT_TRUE(first_label(DRIVE, label));
    EXPECT_EQ(label.kind, LABEL_MASTER);
    EXPECT_EQ(label.directory, "/tmp");
    EXPECT_EQ(label.sequence_name, "alpha.vorntest:daily");
    EXPECT_EQ(label.resource, "alpha:other!d0");
    const std::vector<std::string> master{LISTS + "/nightly/Vornsafe.lbl", "./tree/a.txt", "./tree/docs/numbers.txt",
                                          "./tree/docs/deep/data.bin", "./tree/docs/deep", "./tree/docs/a-link",
                                          "./tree/docs/a-sym", "./tree/docs", "./tree/empty", "./tree"};
    std::vector<std::string> got = members(DRIVE);
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = master;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), label.catalog_id);
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_DATE"), std::to_string(label.date));
    EXPECT_EQ(sequence_value("VSEQ_BKP_DIFFER_ARCHID"), "");
    EXPECT_EQ(leftovers("nightly"), "");

    change_medium("/tmp/master.vorn");
    const time_t master_date = label.date;
    sh("echo 5001 >> " + TREE + "/docs/numbers.txt");
    store_job("DIFFERENTIAL");
    next_minute();
    r = run_job("nightly", {"-q"}, {"VORN_DEBUG=4"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Backup Type [Status]   = Differ [PASSED!]"), std::string::npos) << r.out;
    EXPECT_EQ(members(DRIVE), (std::vector<std::string>{LISTS + "/nightly/Vornsafe.lbl", "./tree/docs/numbers.txt"}));
    ASSERT_EQ(commands(r.err).size(), 1u) << r.err;
    EXPECT_NE(commands(r.err)[0].find(" " + date_word(master_date) + " "), std::string::npos) << commands(r.err)[0];
    ASSERT_TRUE(first_label(DRIVE, label));
    EXPECT_EQ(label.kind, LABEL_DIFFERENTIAL);
    EXPECT_EQ(label.base_date, master_date);
    EXPECT_EQ(sequence_value("VSEQ_BKP_DIFFER_ARCHID"), label.catalog_id);
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_DATE"), std::to_string(master_date));
    EXPECT_EQ(leftovers("nightly"), "");

    change_medium("/tmp/differential.vorn");
    sh("echo again >> " + TREE + "/a.txt");
    store_job("INCREMENTAL");
    r = run_job("nightly");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(members(DRIVE),
              (std::vector<std::string>{LISTS + "/nightly/Vornsafe.lbl", "./tree/a.txt", "./tree/docs/a-link"}));
    ASSERT_TRUE(first_label(DRIVE, label));
    EXPECT_EQ(label.kind, LABEL_INCREMENTAL);
    EXPECT_EQ(label.incremental_number, 1);
    EXPECT_EQ(sequence_value("VSEQ_NINCREM"), "1");
    EXPECT_EQ(sequence_value("VSEQ_BKP_INCREM1_ARCHID"), label.catalog_id);
    EXPECT_NE(sequence_value("VSEQ_BKP_DIFFER_ARCHID"), "");
}

// A file's state as a restore must give it back: type, mode, owner, size,
// modification time and content (a directory: its mode; a symbolic link:
// its target), one line per name below root.
std::map<std::string, std::string> tree_state(const std::string& root) {
    const run_result r = sh("cd '" + root + "' && find . -mindepth 1 -printf '%P ' -exec sh -c " + R"sh('
        if [ -L "$1" ]; then echo "l $(readlink "$1")"
        elif [ -d "$1" ]; then echo "d $(stat -c %a "$1")"
        else echo "$(stat -c "%F %a %u:%g %s %Y" "$1") $(md5sum < "$1")"; fi' sh {} \;)sh");
    std::map<std::string, std::string> state;
    for (size_t at = 0; at < r.out.size();) {
        const size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end - at);
        const size_t blank = line.find(' ');
        state[line.substr(0, blank)] = line.substr(blank + 1);
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    return state;
}

// The reference time of each type is the one its sequence gives for it,
// also when the job was promoted first; a master has none.
TEST_F(JobRoad, EachTypeTakesItsReferenceTimeFromItsSequence) {
    const time_t master = 1500000000, differential = 1600000000, incremental = 1650000000;
    struct reference_case {
        const char* name;
        const char* type;
        bool with_differential, with_incremental;
        const char* promoted;  // the promotion the run asks for, or nullptr
        time_t reference;      // 0: no date word
    } cases[] = {
        {"master", "MASTER", true, true, nullptr, 0},
        {"differential", "DIFFERENTIAL", true, true, nullptr, master},
        {"incremental after the differential", "INCREMENTAL", true, false, nullptr, differential},
        {"incremental after an incremental", "INCREMENTAL", true, true, nullptr, incremental},
        {"incremental without differential", "INCREMENTAL", false, false, "Differential", master},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> entries{"VSEQ_VDOMAIN=vdomain/site", "VSEQ_BKP_MASTER_ARCHID=N1",
                                         "VSEQ_BKP_MASTER_DATE=" + std::to_string(master)};
        if (c.with_differential) {
            entries.push_back("VSEQ_BKP_DIFFER_ARCHID=N2");
            entries.push_back("VSEQ_BKP_DIFFER_DATE=" + std::to_string(differential));
        }
        if (c.with_incremental) {
            entries.push_back("VSEQ_BKP_INCREM1_ARCHID=N3");
            entries.push_back("VSEQ_BKP_INCREM1_DATE=" + std::to_string(incremental));
            entries.push_back("VSEQ_NINCREM=1");
        }
        store_job(c.type);
        store_record("vsequence/daily", entries);
        sh("rm -f " + DRIVE);
        const run_result r = run_job("nightly", {"-q"}, {"VORN_DEBUG=4"});
        EXPECT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = commands(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        if (c.promoted != nullptr) {
            EXPECT_NE(r.out.find(std::string("Automatically Promoting Incremental To ") + c.promoted),
                      std::string::npos)
                << r.out;
        }
        if (c.reference == 0)
            EXPECT_EQ(lines[0].find("-zDATE="), std::string::npos) << lines[0];
        else
            EXPECT_NE(lines[0].find(" " + date_word(c.reference) + " "), std::string::npos) << lines[0];
    }
}

// A date in the sequence that is no plausible past time would select too
// little: the summary names it and the backup is promoted to the type below
// whose base is sound (a master when the master's date is damaged); the job
// runner's rules then run that type, with the sound base's date.
TEST_F(JobRoad, ADamagedSequenceDatePromotesTheBackup) {
    const time_t master = 1500000000;
    const std::string tomorrow = std::to_string(time(nullptr) + 86400);
    struct damaged_case {
        const char* name;
        const char* type;
        std::string master_date, differential_date;
        const char* damaged_key;
        std::string damaged_text;
        const char* promotion;  // "Automatically Promoting ..." text
        time_t reference;       // 0: no date word (a master)
    } cases[] = {
        {"a master date beyond every clock", "DIFFERENTIAL", "99999999999999999999", "", "VSEQ_BKP_MASTER_DATE",
         "99999999999999999999", "Differential To Master", 0},
        {"a master date tomorrow", "DIFFERENTIAL", tomorrow, "", "VSEQ_BKP_MASTER_DATE", tomorrow,
         "Differential To Master", 0},
        {"a master date that is no number", "DIFFERENTIAL", "12x", "", "VSEQ_BKP_MASTER_DATE", "12x",
         "Differential To Master", 0},
        {"an empty master date", "DIFFERENTIAL", "", "", "VSEQ_BKP_MASTER_DATE", "", "Differential To Master", 0},
        {"a differential date tomorrow", "INCREMENTAL", std::to_string(master), tomorrow, "VSEQ_BKP_DIFFER_DATE",
         tomorrow, "Incremental To Differential", master},
        {"both dates damaged", "INCREMENTAL", "0", "-5", "VSEQ_BKP_DIFFER_DATE", "-5", "Incremental To Master", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> entries{"VSEQ_VDOMAIN=vdomain/site", "VSEQ_BKP_MASTER_ARCHID=N1",
                                         "VSEQ_BKP_MASTER_DATE=" + c.master_date};
        if (std::string(c.type) == "INCREMENTAL") {
            entries.push_back("VSEQ_BKP_DIFFER_ARCHID=N2");
            entries.push_back("VSEQ_BKP_DIFFER_DATE=" + c.differential_date);
        }
        store_job(c.type);
        store_record("vsequence/daily", entries);
        sh("rm -f " + DRIVE);
        const run_result r = run_job("nightly", {"-q"}, {"VORN_DEBUG=4"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Sequence Date " + std::string(c.damaged_key) + "='" + c.damaged_text +
                             "' Is Damaged (Not A Past Time)"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(std::string("Automatically Promoting ") + c.promotion), std::string::npos) << r.out;
        const std::vector<std::string> lines = commands(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        if (c.reference == 0)
            EXPECT_EQ(lines[0].find("-zDATE="), std::string::npos) << lines[0];
        else
            EXPECT_NE(lines[0].find(" " + date_word(c.reference) + " "), std::string::npos) << lines[0];
        archive_label label;
        ASSERT_TRUE(first_label(DRIVE, label));
        EXPECT_EQ(label.kind, c.reference == 0 ? LABEL_MASTER : LABEL_DIFFERENTIAL);
    }
}

// An incremental on a sequence without master asks for a master before the
// archiver runs: no archive, no reference time, nothing recorded; followed
// by the job runner's rules, the master then runs.
TEST_F(JobRoad, AnIncrementalOnAnEmptySequenceIsPromotedBeforeTheArchiverRuns) {
    store_job("INCREMENTAL");
    run_result r = run_job("nightly", {"-q", "-1"}, {"VORN_DEBUG=4"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("Promotion Asked: Master (overwrite 0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Incremental Backup Must Be Promoted To Master"), std::string::npos) << r.out;
    EXPECT_TRUE(commands(r.err).empty()) << r.err;
    EXPECT_NE(access(DRIVE.c_str(), F_OK), 0);
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
    EXPECT_EQ(leftovers("nightly"), "");

    r = run_job("nightly", {"-q"}, {"VORN_DEBUG=4"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Automatically Promoting Incremental To Master"), std::string::npos) << r.out;
    ASSERT_EQ(commands(r.err).size(), 1u);
    EXPECT_EQ(commands(r.err)[0].find("-zDATE="), std::string::npos);
    archive_label label;
    ASSERT_TRUE(first_label(DRIVE, label));
    EXPECT_EQ(label.kind, LABEL_MASTER);
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), label.catalog_id);
}

// Names that a shell would take apart or run reach the archiver as names:
// a domain directory with quotes, blanks and command substitutions, and
// include names with wildcards, which the front program expands.
TEST_F(JobRoad, NamesAreNeverShellText) {
    // The tree is made under a plain name and renamed, so no shell line of
    // the test itself holds the odd name.
    const std::string odd = "/tmp/it's $(touch ran) `touch ran` \"dir\"";
    make_tree("/tmp/plain");
    write_file("/tmp/plain/docs/name with blanks.txt", "blanks\n");
    sh("touch -d '" + OLD_TIME + "' '/tmp/plain/docs/name with blanks.txt' /tmp/plain/docs");
    ASSERT_EQ(rename("/tmp/plain", odd.c_str()), 0);
    struct names_case {
        const char* name;
        std::string root, include, directory;
        std::vector<std::string> want;
    } cases[] = {
        {"an odd directory", odd, "docs", odd,
         {LISTS + "/nightly/Vornsafe.lbl", "./docs/numbers.txt", "./docs/name with blanks.txt", "./docs/deep/data.bin",
          "./docs/deep", "./docs/a-link", "./docs/a-sym", "./docs"}},
        {"wildcard names", TREE, "docs/*.txt a.txt", TREE,
         {LISTS + "/nightly/Vornsafe.lbl", "./a.txt", "./docs/numbers.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_domain_and_sequence(c.root, c.include);
        store_job("MASTER");
        sh("rm -f " + DRIVE);
        const run_result r = run_job("nightly");
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> got = members(DRIVE), want = c.want;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        archive_label label;
        ASSERT_TRUE(first_label(DRIVE, label));
        EXPECT_EQ(label.directory, c.directory);
        EXPECT_EQ(leftovers("nightly"), "");
    }
    // A substitution would have run in one of the directories a run works in.
    EXPECT_EQ(sh("find /tmp /usr/lib/vorn /root . -name ran 2>/dev/null; ls /ran 2>/dev/null").out, "");
}

// A differential holds every name that changed since the master, by its
// contents or by its status: a file moved or copied in with its old times,
// a file whose mode changed, the files of a renamed directory, a plain
// change. Master and differential restored into an empty directory give
// back the tree as it was at the differential (with the names the rename
// left behind).
TEST_F(JobRoad, MasterAndDifferentialRestoreTheTreeAsItWas) {
    ASSERT_EQ(sh("rm -rf /tmp/away && mkdir /tmp/away && echo moved > /tmp/away/moved.txt && "
                 "echo copied > /tmp/away/copied.txt && touch -d '" + OLD_TIME + "' /tmp/away/*.txt")
                  .status,
              0);
    store_job("MASTER");
    next_minute();
    run_result r = run_job("nightly");
    ASSERT_EQ(r.status, 0) << r.out;
    change_medium("/tmp/master.vorn");

    ASSERT_EQ(sh("cd " + TREE + " && mv /tmp/away/moved.txt docs/moved.txt && cp -p /tmp/away/copied.txt copied.txt"
                 " && chmod 604 docs/numbers.txt && mv docs/deep docs/renamed && echo again >> a.txt")
                  .status,
              0);
    store_job("DIFFERENTIAL");
    r = run_job("nightly");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Backup Type [Status]   = Differ [PASSED!]"), std::string::npos) << r.out;

    ASSERT_EQ(sh("rm -rf /tmp/restored && mkdir /tmp/restored").status, 0);
    for (const std::string& archive : {std::string("/tmp/master.vorn"), DRIVE}) {
        r = sh("cd /tmp/restored && " + VORN + " xf " + archive + " ./tree");
        ASSERT_EQ(r.status, 0) << archive << "\n" << r.out << r.err;
    }
    const std::map<std::string, std::string> source = tree_state(TREE);
    std::map<std::string, std::string> restored = tree_state("/tmp/restored/tree");
    EXPECT_EQ(restored.count("docs/renamed/data.bin"), 1u);
    for (const auto& [name, state] : source) EXPECT_EQ(restored[name], state) << name;
    for (const char* left : {"docs/deep", "docs/deep/data.bin"}) EXPECT_EQ(restored.erase(left), 1u) << left;
    EXPECT_EQ(restored.size(), source.size());
}
