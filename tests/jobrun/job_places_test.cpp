// The same master backup job on other places than a file on this machine:
// the virtual tape, a CD written through the spooler by xorrecord into a
// stdio: image, and a domain and drive on the second test host. Each
// archive restores byte for byte, with its metadata.
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/shellquote.h"
#include "devstate_fixture.h"
#include "job_fixture.h"
#include "virtual_tape.h"

using namespace jobtest;
using namespace vorntest;

namespace {

const std::string TREE = "/tmp/tree";

// What a restore must give back of each member: type, mode, size, times
// of files, link targets and contents, in name order.
const std::string TREE_STATE =
    "find . -printf '%p %y %m %s %n %l\\n' | sort && find . -type f -printf '%p %T@\\n' | sort && "
    "find . -type f -exec md5sum {} + | sort -k2";

class JobPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        set_up_machine();
        make_tree(TREE);
        store_domain_and_sequence(TREE, ".");
    }

    // The job passed and recorded its master; the summary says where.
    static void expect_master_passed(const run_result& r, const std::string& device) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Backup Type [Status]   = Master [PASSED!]"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Primary Device         = " + device), std::string::npos) << r.out;
        EXPECT_NE(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
        EXPECT_EQ(leftovers("nightly"), "");
    }

    // Restores the archive on device into a fresh directory and compares it
    // with the tree, below the directory the archive was made in; a tape
    // is read with the blocking factor it was written with.
    static void expect_restores(const std::string& device, const std::string& blocking = "") {
        const std::string back = make_temp_dir();
        const std::string words = blocking.empty() ? " xpf " : " xpbf " + blocking + " ";
        const run_result x = sh("cd " + back + " && " + VORN + words + device);
        ASSERT_EQ(x.status, 0) << x.out << x.err;
        EXPECT_EQ(sh("cd " + back + "/tree && " + TREE_STATE).out, sh("cd " + TREE + " && " + TREE_STATE).out);
    }
};

}  // namespace

TEST_F(JobPlaces, AMasterOnTheVirtualTape) {
    vtape::virtual_tape tape;
    devtest::device_fixture("t0", "VT_MEDIA=1\nVT_WPROT=0\n");
    devtest::register_resource("tape", "t0", {"-dnode", tape.device(), "-nrnode", tape.norewind_device()});
    store_job_record("nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=tape!t0"});
    const run_result r = run_job("nightly");
    expect_master_passed(r, "alpha:tape!t0");
    const vtape::medium_state m = tape.medium();
    ASSERT_GE(m.entries.size(), 2u);
    EXPECT_TRUE(m.entries.back().file_mark);
    EXPECT_EQ(m.position, 0u) << "the drive is rewound";
    archive_label label;
    ASSERT_EQ(parse_label_block(label, reinterpret_cast<const uint8_t*>(m.entries[0].data.data()),
                                static_cast<long>(m.entries[0].data.size())),
              0);
    EXPECT_EQ(label.kind, LABEL_MASTER);
    EXPECT_EQ(label.directory, "/tmp");
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), label.catalog_id);
    expect_restores(tape.device(), std::to_string(m.entries[0].data.size() / 512));
}

// The job runs here; its domain, the tree and the drive are on beta, so the
// archiver runs there and writes beta's file; nothing is written here.
TEST_F(JobPlaces, AMasterOfADomainOnTheSecondHost) {
    start_host("beta");
    const std::string domain = vorntest::USER_RECORDS + std::string("/vdomain/site");
    const std::string setup =
        "mkdir -p /etc/default /usr/lib/vorn/system/pconfig /usr/lib/vorn/pconfig/vdomain /usr/lib/vorn/lists"
        " /usr/lib/vorn/system/pipes /usr/lib/vorn/system/tmp /usr/lib/vorn/tmp " + devtest::DEVICES +
        " && printf 'VORN_SYS_PCONF=/usr/lib/vorn/system/pconfig\\nVORN_USER_PCONF=/usr/lib/vorn/pconfig\\n'"
        " > /etc/default/vorn.cfg && printf 'VT_MEDIA=1\\nVT_WPROT=0\\n' > " + devtest::DEVICES + "d0"
        " && /usr/lib/vorn/bin/vorn.resmgr -update other d0 -dnode /tmp/drive.vorn -iface 0"
        " && printf %s " + shell_quote(record_text({"VDOM_ROOTDIR=" + TREE, "VDOM_INCLUDE=."})) + " > " + domain +
        " && " + tree_commands(TREE);
    const run_result s = on_host("beta", setup);
    ASSERT_EQ(s.status, 0) << s.err;
    sh("rm -rf " + TREE);
    store_record("vsequence/daily", {"VSEQ_VDOMAIN=beta:vdomain/site"});
    store_job_record("nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=beta:other!d0"});
    const run_result r = run_job("nightly");
    expect_master_passed(r, "beta:other!d0");
    EXPECT_NE(r.out.find("Sequence Name          = alpha.vorntest:daily"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Number of Files        = 10"), std::string::npos) << r.out;
    EXPECT_EQ(on_host("beta", leftovers_command("nightly")).out, "");

    const std::string restored = on_host("beta", "mkdir /tmp/back && cd /tmp/back && " + VORN +
                                                     " xpf /tmp/drive.vorn && cd tree && " + TREE_STATE).out;
    EXPECT_NE(restored, "");
    EXPECT_EQ(restored, on_host("beta", "cd " + TREE + " && " + TREE_STATE).out);
    EXPECT_NE(access("/tmp/drive.vorn", F_OK), 0);
}

// A CD writer: the archive goes through the spooler into xorrecord, which
// writes a stdio: image file as its disc; xorriso then reads the image as
// a disc of one session, and the archive restores from it.
TEST_F(JobPlaces, AMasterOnACdThroughTheSpooler) {
    const std::string image = "/tmp/cd.img";
    devtest::device_fixture("cd0", "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=3\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\nVT_CAPW0=0\n");
    devtest::register_resource("cdrom", "cd0",
                               {"-dnode", image, "-volsz", "650000", "-wcmd", "3",
                                "xorrecord -v dev=stdio:" + image + " -waiti -"});
    store_job_record("nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=cdrom!cd0"});
    const run_result r = run_job("nightly");
    expect_master_passed(r, "alpha:cdrom!cd0");
    EXPECT_NE(sh("xorriso -indev stdio:" + image + " -toc 2>&1").out.find("Media summary: 1 session"),
              std::string::npos);
    archive_label label;
    ASSERT_TRUE(first_label(image, label));
    EXPECT_EQ(label.kind, LABEL_MASTER);
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), label.catalog_id);
    expect_restores(image);
}

// A recorder that fails is a failed job whose summary gives the spooler's
// words on it (which program, which status), also when the archiver,
// whose pipe's reader went away, failed first.
TEST_F(JobPlaces, ARecorderThatFailsIsNamedInTheSummary) {
    ASSERT_EQ(sh("head -c 3000000 /dev/urandom > " + TREE + "/docs/big.bin").status, 0);
    const std::string image = "/tmp/cd$N.img";  // a disc of each resource
    const struct {
        const char* what;
        std::string wcmd;
        const char* command;  // what the spooler's call answered
        const char* said;     // the spooler's message
    } cases[] = {
        {"in mid-stream", "head -c 200000 | xorrecord dev=stdio:" + image + " -waiti - >/dev/null 2>&1; exit 3",
         "Daemon Cmd '-w' Failed (3)", "Recording Program Reported Error 3 While Writing"},
        {"after the end of data", "xorrecord dev=stdio:" + image + " -waiti - >/dev/null 2>&1; exit 5",
         "Daemon Cmd '-w' Failed (5)", "Recording Program Exited with Error 5 after EOD"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string number = std::to_string(++n), name = "cd" + number;
        std::string wcmd = c.wcmd;
        wcmd.replace(wcmd.find("$N"), 2, number);
        devtest::device_fixture(name, "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=3\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\nVT_CAPW0=0\n");
        devtest::register_resource("cdrom", name, {"-dnode", "/tmp/" + name + ".img", "-volsz", "650000", "-wcmd", "3", wcmd});
        store_job_record("nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=cdrom!" + name});
        const run_result r = run_job("nightly");
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.out.find("Backup Type [Status]   = Master [FAILED"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.command), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
        EXPECT_EQ(leftovers("nightly"), "");
    }
}

// The drive was unloaded (vorn.tape -U): the medium check finds it empty
// and fails with its reason before the archiver is started.
TEST_F(JobPlaces, AnEmptyDriveFailsTheMediumCheck) {
    vtape::virtual_tape tape;
    devtest::register_resource("tape", "t0", {"-dnode", tape.device(), "-nrnode", tape.norewind_device()});
    ASSERT_EQ(run({"/usr/lib/vorn/bin/vorn.tape", "-U", tape.device()}).status, 0);
    store_job_record("nightly", {"VJOB_BACKUP=MASTER", "VJOB_RESOURCE1=tape!t0"});
    const run_result r = run_job("nightly");
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Backup Type [Status]   = Master [FAILED"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("No Medium Detected"), std::string::npos) << r.out;
    const std::string log = read_file("/usr/lib/vorn/lists/LogFile");
    EXPECT_NE(log.find("Medium Check Failed -- No Medium Detected"), std::string::npos) << log;
    for (const char* never : {"Medium Check Succesful", "Medium Validated Successfully", "Starting VORN"})
        EXPECT_EQ(log.find(never), std::string::npos) << never << "\n" << log;
    EXPECT_EQ(sequence_value("VSEQ_BKP_MASTER_ARCHID"), "");
    EXPECT_EQ(leftovers("nightly"), "");
}
