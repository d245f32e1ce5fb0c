// Domains and the job record: defaults, name lists, references, names and
// the job directory.
#include <sys/stat.h>
#include <unistd.h>

#include "job/vjob.h"
#include "jobrecords_fixture.h"
#include "records/vdomain.h"
#include "records/vsequence.h"

namespace {

using jobrecords_test::JobRecords;

// Copies the list by index until get gives a null pointer, which marks the end, so that a whole
// list can be compared at once, order included.
std::vector<std::string> names_of(stringlist& list)
{
    std::vector<std::string> names;
    for (int i = 0; const char* name = list.get(i); ++i)
        names.push_back(name);
    return names;
}

TEST_F(JobRecords, NewDomainMakesItsDefaultsItsOwn)
{
    // With an empty machine record the built-in values apply; in the second case the record's
    // values replace them. VDOM_INCLUDE is expected to stay / in both, even where the root
    // directory becomes /srv.
    struct {
        const char* machine_defaults;  // the machine variables record
        const char* readlock;
        const char* root;
    } cases[] = {
        {"", "UNENFORCED", "/"},
        {"VDOM_READLOCK=ENFORCED\nVDOM_ROOTDIR=/srv\n", "ENFORCED", "/srv"},
    };
    for (const auto& c : cases) {
        pid_t child = fork();  // a fresh registry and machine variables per case
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The machine record has to be in place before the domain is made, as the new domain
            // takes its defaults from it.
            vorntest::write_file(record_file("defaults/default"), c.machine_defaults);
            // A null id gives a new domain without a name. The name set next decides the file that
            // save writes, vdomain/system.
            vdomain* domain = vdomain::get_vdomain(nullptr);
            domain->set_value(pconfig::KEY_NAME, "system");
            const bool ok = domain->save() == 0 && std::string(domain->get_value(vdomain::KEY_READLOCK)) == c.readlock;
            const std::string file = vorntest::read_file(record_file("vdomain/system"));
            // The newline in each search text makes the whole value count, so /srv/x would not
            // pass for /srv. VDOM_EXCL_F has no default and must not appear in the file.
            const bool written = file.find(std::string("VDOM_READLOCK=") + c.readlock + "\n") != std::string::npos &&
                                 file.find(std::string("VDOM_ROOTDIR=") + c.root + "\n") != std::string::npos &&
                                 file.find("VDOM_INCLUDE=/\n") != std::string::npos &&
                                 file.find("VDOM_VIRTUAL_LIST=/etc/vorn.virtual\n") != std::string::npos &&
                                 file.find("VDOM_RAW_LIST=/etc/vorn.raw\n") != std::string::npos &&
                                 file.find("VDOM_EXCL_F") == std::string::npos;
            // A failed expectation in the child would not reach the parent's results, so the child
            // prints the file and reports through its exit status alone.
            if (!written)
                fprintf(stderr, "%s", file.c_str());
            // _exit ends the child here without running exit handlers or flushing output buffers
            // copied from the parent, and keeps it from going on with the remaining cases.
            _exit(ok && written ? 0 : 1);
        }
        // The raw wait status is compared, so a child killed by a signal fails the case just as a
        // nonzero exit code does.
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0) << c.readlock;
    }
}

TEST_F(JobRecords, DomainNameLists)
{
    // A list file holds one name per line: the empty line is skipped and "/srv/www site" stays one
    // name. The values set on the domain are split at blanks and tabs instead, with extra ones
    // ignored.
    vorntest::write_file("/tmp/more-include", "/opt/data\n\n/srv/www site\n");
    vorntest::write_file("/tmp/more-exclude", "/var/tmp\n");
    vdomain domain;
    domain.set_value(vdomain::KEY_ROOTDIR, "/");
    domain.set_value(vdomain::KEY_INCLUDE, "   /etc    /home\t ");
    // A list file that cannot be opened does not spoil the result: the names from the other file
    // are still expected.
    domain.set_value(vdomain::KEY_INCL_F, "/tmp/more-include /tmp/missing-list");
    domain.set_value(vdomain::KEY_EXCLUDE, "/home/cache");
    domain.set_value(vdomain::KEY_EXCL_F, "/tmp/more-exclude");
    testing::internal::CaptureStderr();
    unixlist* include = domain.get_include_list();
    testing::internal::GetCapturedStderr();
    // Names given directly come first, then those from the list files.
    EXPECT_EQ(names_of(*include), (std::vector<std::string>{"/etc", "/home", "/opt/data", "/srv/www site"}));
    EXPECT_EQ(names_of(*domain.get_exclude_list()), (std::vector<std::string>{"/home/cache", "/var/tmp"}));
    // Built once and kept.
    EXPECT_EQ(domain.get_include_list(), include);
}

TEST_F(JobRecords, JobHoldsItsSequenceAndDomain)
{
    vorntest::write_file(record_file("vdomain/system"), "VDOM_ROOTDIR=/\n");
    vorntest::write_file(record_file("vsequence/daily"), "VSEQ_VDOMAIN=vdomain/system\n");
    // The job names a domain that differs from its sequence's, so the checks below can tell which
    // of the two wins.
    vorntest::write_file(record_file("vjob/nightly"),
                         "VJOB_VSEQUENCE=vsequence/daily\nVJOB_VDOMAIN=vdomain/other\nVJOB_BACKUP=MASTER\n");
    vjob* job = vjob::get_vjob("vjob/nightly");
    // The id with the machine's name in front leads to the very same object, not to a second copy
    // of the record.
    EXPECT_EQ(vjob::get_vjob("alpha:vjob/nightly"), job);
    ASSERT_NE(job->get_vsequence(), nullptr);
    EXPECT_STREQ(job->get_vsequence()->get_value(pconfig::KEY_NAME), "daily");
    EXPECT_EQ(job->get_vsequence(), vsequence::get_vsequence("alpha:vsequence/daily"));
    // The sequence decides the domain; the job's own is cleared.
    EXPECT_EQ(job->get_value(vjob::KEY_VDOMAIN), nullptr);
    EXPECT_STREQ(job->get_value(vjob::KEY_VSEQUENCE), "vsequence/daily");
    ASSERT_NE(job->get_vsequence()->get_vdomain(), nullptr);
    EXPECT_STREQ(job->get_vsequence()->get_vdomain()->get_value(pconfig::KEY_NAME), "system");

    // A job without a sequence holds the domain of VJOB_VDOMAIN.
    vorntest::write_file(record_file("vjob/plain"), "VJOB_VDOMAIN=vdomain/system\n");
    // The name alone, without the group vjob/, finds the record too.
    vjob* plain = vjob::get_vjob("plain");
    EXPECT_EQ(plain->get_vsequence(), nullptr);
    EXPECT_EQ(plain->get_vdomain(), vdomain::get_vdomain("alpha:vdomain/system"));

    // Setting a sequence stores its id and clears the domain key.
    vsequence* other = new vsequence(plain->get_vdomain());
    // The name is set before the sequence is handed to the job, because the id the job stores is
    // built from it.
    other->set_value(pconfig::KEY_NAME, "monthly");
    plain->set_vsequence(other);
    EXPECT_STREQ(plain->get_value(vjob::KEY_VSEQUENCE), "vsequence/monthly");
    EXPECT_EQ(plain->get_value(vjob::KEY_VDOMAIN), nullptr);
    // Clearing the job's key loses nothing, since the sequence was constructed with the same
    // domain and carries the reference.
    EXPECT_STREQ(other->get_value(vsequence::KEY_VDOMAIN), "vdomain/system");
}

TEST_F(JobRecords, JobTakesMachineDefaultsWithoutWritingThem)
{
    // Three origins are told apart: MAILTO and VJOB_INDEX come from the machine record, VORNBIN is
    // in no record written here and so is built in, and MAILTO is later set on the job itself.
    // After saving, only that last value may be in the job's file.
    vorntest::write_file(record_file("defaults/default"), "MAILTO=operators\nVJOB_INDEX=YES\n");
    vjob* job = vjob::get_vjob("vjob/nightly");
    EXPECT_STREQ(job->get_value("MAILTO"), "operators");
    EXPECT_STREQ(job->get_value("VORNBIN"), "/usr/lib/vorn/bin");
    job->set_value("MAILTO", "root");
    ASSERT_EQ(job->save(), 0);
    const std::string file = vorntest::read_file(record_file("vjob/nightly"));
    EXPECT_NE(file.find("MAILTO=root\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("VJOB_INDEX"), std::string::npos) << file;
    EXPECT_EQ(file.find("VORNBIN"), std::string::npos) << file;
}

TEST_F(JobRecords, JobNamesAndDirectory)
{
    // An alternative name replaces the job's name unless it is unset or empty. get_name returns
    // even a refused name unchanged; the refusal comes from make_log_path, which returns 1.
    struct {
        const char* altname;  // nullptr: unset
        const char* name;
        int result;
        const char* path;  // of "vorn_summary.log"
    } cases[] = {
        {nullptr, "nightly", 0, "/usr/lib/vorn/lists/nightly/vorn_summary.log"},
        {"", "nightly", 0, "/usr/lib/vorn/lists/nightly/vorn_summary.log"},
        {"weekly", "weekly", 0, "/usr/lib/vorn/lists/weekly/vorn_summary.log"},
        // A name that would lead out of the lists directory is refused.
        {"../../../etc", "../../../etc", 1, ""},
        {"a/b", "a/b", 1, ""},
        {"..", "..", 1, ""},
        {"night shift", "night shift", 0, "/usr/lib/vorn/lists/night shift/vorn_summary.log"},
    };
    for (const auto& c : cases) {
        vjob job;
        job.set_value(pconfig::KEY_NAME, "nightly");
        if (c.altname != nullptr)
            job.set_value(vjob::KEY_ALTNAME, c.altname);
        EXPECT_STREQ(job.get_name(), c.name);
        // The old text shows that a refusal empties the path: a caller that overlooks the result
        // is left with no path, not with an earlier one.
        std::string path = "stale";
        testing::internal::CaptureStderr();
        EXPECT_EQ(job.make_log_path(path, "vorn_summary.log"), c.result) << c.name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(path, c.path);
        struct stat info;
        if (c.result == 0) {
            // Success also means that the job's directory now exists. The mask 07777 strips the
            // file type and keeps the special bits, so a set-id or sticky bit would fail the
            // comparison with 0755.
            ASSERT_EQ(stat(job.get_job_dir().c_str(), &info), 0) << job.get_job_dir();
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0755u);
        }
    }
    EXPECT_NE(access("/usr/lib/vorn/etc", F_OK), 0);
    EXPECT_NE(access("/etc/vorn_summary.log", F_OK), 0);

    // A job without a name is not refused. Its empty name leaves two slashes in a row, which the
    // system reads as one, so the file lies directly in the lists directory.
    vjob unnamed;
    std::string path;
    EXPECT_EQ(unnamed.make_log_path(path, "schedule.lck"), 0);
    EXPECT_EQ(path, "/usr/lib/vorn/lists//schedule.lck");
}

TEST_F(JobRecords, JobHostRename)
{
    vjob job;
    job.set_value("MAILTO", "alpha:ops root beta:admin");
    job.set_value("PRINTTO", "alpha:lp1");
    job.set_value(vjob::KEY_RESOURCE1, "alpha:tape0");
    job.set_value(vjob::KEY_VSEQUENCE, "beta:vsequence/x");
    // The machine is replaced word by word within a value: in MAILTO alpha:ops changes, while
    // root, which names no machine, and beta:admin stay. A reference to another machine, as in the
    // sequence key, is left alone.
    job.replace_machine_refs("alpha", "gamma");
    EXPECT_STREQ(job.get_value("MAILTO"), "gamma:ops root beta:admin");
    EXPECT_STREQ(job.get_value("PRINTTO"), "gamma:lp1");
    EXPECT_STREQ(job.get_value(vjob::KEY_RESOURCE1), "gamma:tape0");
    EXPECT_STREQ(job.get_value(vjob::KEY_VSEQUENCE), "beta:vsequence/x");
}

TEST_F(JobRecords, StepWords)
{
    // A step is skipped when its value is unset or exactly N, NO or NONE. Case matters, so none
    // and No do not skip, and neither does an empty value, unlike an unset one.
    struct {
        const char* value;
        bool skipped;
    } cases[] = {{nullptr, true}, {"N", true}, {"NO", true}, {"NONE", true}, {"none", false},
                 {"", false},       {"MASTER", false}, {"No", false}};
    for (const auto& c : cases)
        EXPECT_EQ(vjob_step_skipped(c.value), c.skipped) << (c.value != nullptr ? c.value : "(unset)");
}

}  // namespace
