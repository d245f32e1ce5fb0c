// A job whose input is bad fails with a clear error in its summary, records
// nothing in its sequence and gives its medium back: a domain none of whose
// paths exist, a target that fills up, a resource that cannot be opened, job
// records that lack a key. The job's scripts, its final status, and a
// backup word the operation refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include "devstate_fixture.h"
#include "job_fixture.h"

using namespace jobtest;
using namespace vorntest;

namespace {

const std::string TREE = "/tmp/tree";
const std::string DRIVE = "/tmp/drive.vorn";
const std::string RESOURCES = "/usr/lib/vorn/system/resources/";

// The changer c1 with one medium V1 in slot 1, kept in the directory media
// (on the drive's file system: media move by renaming); its drive d0 holds
// the medium as the file drive_file.
void changer_with_one_medium(const std::string& drive_file, const std::string& media = "/tmp/media") {
    sh("rm -rf " + media + " && mkdir -p " + media);
    devtest::device_fixture("c1", "MEDIA_DIR=" + media + "\ndt0=\ndt0_FILE=" + drive_file + "\nst1=V1\n");
    devtest::register_resource("changer", "c1", {"-dnode", "/dev/c1"});
    devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
    devtest::register_resource("other", "d0", {"-dnode", drive_file, "-iface", "0", "-assoc", "changer!c1", "dt0"});
}

bool medium_back_in_its_slot(const std::string& drive_file, const std::string& media) {
    const std::string fixture = read_file(devtest::DEVICES + "c1");
    return fixture.find("st1=V1\n") != std::string::npos && fixture.find("dt0=\n") != std::string::npos &&
           access((media + "/V1").c_str(), F_OK) == 0 && access(drive_file.c_str(), F_OK) != 0;
}

class JobFaults : public ::testing::Test {
protected:
    void SetUp() override {
        set_up_machine();
        make_tree(TREE);
        store_domain_and_sequence(TREE, ".");
    }
};

}  // namespace

TEST_F(JobFaults, BadInputFailsClearlyRecordsNothingAndGivesTheMediumBack) {
    struct bad_case {
        const char* name;
        std::function<void()> spoil;
        std::vector<std::string> job_keys;
        const char* summary_text;
        bool through_changer;
    } cases[] = {
        {"a domain none of whose paths exist",
         [] {
             write_file("/tmp/more-names", "not here\n");
             store_record("vdomain/site", {"VDOM_ROOTDIR=" + TREE, "VDOM_INCLUDE=docs/gone", "VDOM_INCL_F=/tmp/more-names"});
         },
         {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!d0"},
         "Domain Path Not Found: /tmp/tree/docs/gone\nDomain Path Not Found: /tmp/tree/not here\n"
         "Include Files Failed: Domain Paths Not Found\n",
         true},
        {"a target that fills up",
         [] {
             sh("head -c 2000000 /dev/urandom > " + TREE + "/docs/big.bin && mkdir -p /tmp/full && "
                "mount -t tmpfs -o size=256k tmpfs /tmp/full");
             changer_with_one_medium("/tmp/full/drive.vorn", "/tmp/full/media");
         },
         {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!d0"},
         // The archiver stops after the refused volume change (2), or the
         // run is ended while it waits for the answer (11).
         "Backup Failed With Exit Code ",
         true},
        {"a job without resource",
         [] {},
         {"VJOB_BACKUP=MASTER"},
         "Must Provide A Primary Resource",
         false},
        {"a resource the resource manager does not know",
         [] {},
         {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!nowhere"},
         "Resource nowhere Cannot Be Accessed",
         false},
        // Records that name no device node: the archiver would write to
        // /dev/null and the master pass with nothing kept.
        {"a resource record without device node",
         [] { devtest::register_resource("other", "nonode", {"-iface", "0"}); },
         {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!nonode"},
         "Resource nonode Cannot Be Accessed",
         false},
        {"a resource record with an empty device node",
         [] { devtest::register_resource("other", "emptynode", {"-dnode", "", "-iface", "0"}); },
         {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!emptynode"},
         "Resource emptynode Cannot Be Accessed",
         false},
        {"an emptied resource record",
         [] {
             devtest::register_resource("other", "emptied", {"-dnode", DRIVE, "-iface", "0"});
             write_file(RESOURCES + "emptied", "");
         },
         {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!emptied"},
         "Resource emptied Cannot Be Accessed",
         false},
        {"a damaged resource record",
         [] {
             devtest::register_resource("other", "damaged", {"-dnode", DRIVE, "-iface", "0"});
             write_file(RESOURCES + "damaged", "VM_RTYPE=\"other\"\nVM_DNODE\n\x01\x7f=" + DRIVE + "\n");
         },
         {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!damaged"},
         "Resource damaged Cannot Be Accessed",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_domain_and_sequence(TREE, ".");
        changer_with_one_medium(DRIVE);
        c.spoil();
        std::vector<std::string> keys = c.job_keys;
        if (c.through_changer) {
            keys.push_back("VJOB_USE_CHANGER=YES");
            keys.push_back("VJOB_MEDIALIST=1");
        }
        store_job_record("nightly", keys);
        const run_result r = run_job("nightly");
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.summary_text), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Backup Type [Status]   = Master [FAILED"), std::string::npos) << r.out;
        EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
        if (c.through_changer) {
            const bool full = c.name[2] == 't';
            EXPECT_TRUE(medium_back_in_its_slot(full ? "/tmp/full/drive.vorn" : DRIVE, full ? "/tmp/full/media" : "/tmp/media"))
                << read_file(devtest::DEVICES + "c1");
        }
        EXPECT_EQ(leftovers("nightly"), "");
        sh("umount /tmp/full 2>/dev/null; true");
    }
}

// A backup refused after its medium was accepted has not written it: the
// archive on the medium stays in its sequence and keeps its catalog. Paths
// of the domain that are missing are named; the rest is backed up, and only
// a domain with none of its paths fails.
TEST_F(JobFaults, ARefusedBackupForgetsNothingOfItsMedium) {
    devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
    devtest::register_resource("other", "d0", {"-dnode", DRIVE, "-iface", "0", "-locth", "0"});
    const auto store_job = [](const char* type) {
        store_record("vjob/nightly", {"VJOB_VSEQUENCE=vsequence/daily", "VJOB_BACKUP=" + std::string(type),
                                      "VJOB_VERIFY=LEVEL1", "VJOB_INDEX=YES", "VJOB_RESOURCE1=other!d0"});
    };
    store_job("MASTER");
    run_result r = run_job("nightly");
    ASSERT_EQ(r.status, 0) << r.out;
    archive_label master;
    ASSERT_TRUE(first_label(DRIVE, master));
    const std::string catalog = label_database_path(master);
    ASSERT_EQ(access(catalog.c_str(), F_OK), 0) << catalog;
    const std::string medium = read_file(DRIVE);

    // The same medium again, for a domain none of whose paths exist.
    store_record("vdomain/site", {"VDOM_ROOTDIR=" + TREE, "VDOM_INCLUDE=gone"});
    r = run_job("nightly");
    EXPECT_EQ(r.status, 53) << r.out;
    EXPECT_NE(r.out.find("Domain Path Not Found: /tmp/tree/gone\nInclude Files Failed: Domain Paths Not Found\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Archive Is Last Master Backup of alpha.vorntest:daily"), std::string::npos) << r.out;
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), master.catalog_id);
    EXPECT_EQ(access(catalog.c_str(), F_OK), 0) << "the catalog of the archive still on the medium went";
    EXPECT_TRUE(read_file(DRIVE) == medium) << "the refused backup wrote the medium";

    // A differential on a new medium, for a domain with one path missing.
    ASSERT_EQ(rename(DRIVE.c_str(), "/tmp/master.vorn"), 0);
    store_record("vdomain/site", {"VDOM_ROOTDIR=" + TREE, "VDOM_INCLUDE=. docs/gone"});
    sh("echo changed >> " + TREE + "/a.txt");
    store_job("DIFFERENTIAL");
    r = run_job("nightly");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Domain Path Not Found: /tmp/tree/docs/gone\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Include Files Failed"), std::string::npos) << r.out;
    archive_label differential;
    ASSERT_TRUE(first_label(DRIVE, differential));
    EXPECT_EQ(differential.kind, LABEL_DIFFERENTIAL);
    EXPECT_EQ(sequence_value("VSEQ_BKP_DIFFER_ARCHID"), differential.catalog_id);
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), master.catalog_id);
    EXPECT_EQ(access(catalog.c_str(), F_OK), 0);
    const std::vector<std::string> names = members(DRIVE);
    EXPECT_NE(std::find(names.begin(), names.end(), "./a.txt"), names.end()) << testing::PrintToString(names);
}

// A drive that cannot be written: the archiver fails, the fail script runs
// (not the pass script), the device is closed again, nothing is recorded.
TEST_F(JobFaults, AnArchiverFailureRunsTheFailScriptAndClosesTheDevice) {
    devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
    devtest::register_resource("other", "d0", {"-dnode", "/tmp/no/such/dir/drive.vorn", "-iface", "0"});
    store_job_record("nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!d0",
                                 "VJOB_PASS_SCRIPT=echo pass >> /tmp/scripts.log",
                                 "VJOB_FAIL_SCRIPT=echo fail >> /tmp/scripts.log"});
    const run_result r = run_job("nightly");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("Backup Failed With Exit Code"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[Closing Device]"), std::string::npos) << r.out;
    EXPECT_EQ(read_file("/tmp/scripts.log"), "fail\n");
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
}

// The job's scripts, its final status on its status record, and the runs
// that must never pass: a backup word the operation refuses, a job without
// its sequence.
TEST_F(JobFaults, ScriptsAndTheFinalStatus) {
    devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
    devtest::register_resource("other", "d0", {"-dnode", DRIVE, "-iface", "0"});
    const std::string log = "/tmp/scripts.log";
    struct script_case {
        const char* name;
        std::vector<std::string> keys;
        int status;
        const char* scripts_run;
        bool recorded;
        const char* summary_text;
        const char* final_status;
    } cases[] = {
        {"all scripts pass",
         {"VJOB_BACKUP=MASTER", "VJOB_START_SCRIPT=echo start >> " + log, "VJOB_PASS_SCRIPT=echo pass >> " + log,
          "VJOB_FAIL_SCRIPT=echo fail >> " + log},
         0, "start\npass\n", true, "Master [PASSED!]", "Job Completed Succesfully"},
        {"the start script fails",
         {"VJOB_BACKUP=MASTER", "VJOB_START_SCRIPT=echo start >> " + log + "; exit 3",
          "VJOB_FAIL_SCRIPT=echo fail >> " + log},
         40, "start\n", false, "", "Job Failed, Exit Code Is 40"},
        {"the pass script fails after the backup was recorded",
         {"VJOB_BACKUP=MASTER", "VJOB_PASS_SCRIPT=echo pass >> " + log + "; exit 1"},
         40, "pass\n", true, "Master [PASSED!]", "Job Failed, Exit Code Is 40"},
        {"a backup word in lower case",
         {"VJOB_BACKUP=master", "VJOB_FAIL_SCRIPT=echo fail >> " + log},
         53, "fail\n", false, "Operation BACKUP Could Not Be Made", "Job Failed, Exit Code Is 53"},
        {"backup and verify switched off",
         {"VJOB_BACKUP=NONE", "VJOB_PASS_SCRIPT=echo pass >> " + log},
         0, "pass\n", false, "", "Job Completed Succesfully"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sh("rm -f " + log + " " + DRIVE);
        store_domain_and_sequence(TREE, ".");
        std::vector<std::string> keys = c.keys;
        keys.push_back("VJOB_RESOURCE1=other!d0");
        store_job_record("nightly", keys);
        const run_result r = run_job("nightly");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(read_file(log), c.scripts_run);
        EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID").empty(), !c.recorded);
        EXPECT_NE(r.out.find(c.summary_text), std::string::npos) << r.out;
        const std::string status = read_file(user_record_file("asyncn/nightly"));
        EXPECT_NE(status.find(c.final_status), std::string::npos) << status;
    }

    store_record("vjob/nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!d0"});
    const run_result r = run_job("nightly");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Job Missing Sequence"), std::string::npos) << r.out;
}

// A device that takes nothing (every write fails, every label read finds
// no label, so each new medium is accepted): each medium the archiver left
// on its first write counts as refused, and the run ends as when media are
// refused, instead of asking for new ones without end.
TEST_F(JobFaults, ADeviceThatTakesNothingEndsTheRun) {
    devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
    devtest::register_resource("other", "d0", {"-dnode", "/dev/full", "-iface", "0"});
    store_job_record("nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=other!d0"});
    // A guard only: the run ends after a few media.
    const run_result r = sh("timeout 240 " + run_job_program() + " vjob/nightly");
    EXPECT_EQ(r.status, 53) << r.out;
    EXPECT_NE(r.out.find("Backup Type [Status]   = Master [FAILED"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("vorn: Volume 2 took no data: its first write failed"), std::string::npos) << r.out;
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
    const std::string log = read_file("/usr/lib/vorn/lists/LogFile");
    EXPECT_NE(log.find("Medium Refused 5 Times, Giving Up"), std::string::npos) << log;
    EXPECT_EQ(leftovers("nightly"), "");
}
