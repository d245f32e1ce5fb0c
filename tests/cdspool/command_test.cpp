// The short calls of vorn.cdspool: command line, creation of a spool pipe
// and its record, the lock, the report of -t and the reading side.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "config/vorn_vars.h"
#include "spool_fixture.h"
#include "spool_state.h"

using namespace spooltest;
using vorntest::sh;

namespace {

class SpoolCommand : public ::testing::Test {
protected:
    void SetUp() override {
        init_base_config();
        dir = vorntest::make_temp_dir();
    }
    std::string dir;
};

spool_state read_state(const std::string& dat) {
    std::string raw = vorntest::read_file(dat);
    EXPECT_EQ(raw.size(), SPOOL_STATE_SIZE);
    unsigned char block[SPOOL_STATE_SIZE] = {};
    memcpy(block, raw.data(), std::min(raw.size(), sizeof block));
    return decode_spool_state(block);
}

TEST_F(SpoolCommand, WrongFormsPrintTheUsageAndStatusOne) {
    for (const char* args : {"", "-e", "-e /tmp/a b c", "-x /tmp/a", "-n res 3", "-N res /tmp/p 3",
                             "-w", "-t a b", "-r res", "-R", "e"}) {
        answer a = spool(args);
        EXPECT_EQ(a.status, 1) << args;
        EXPECT_EQ(a.out, "CDS_RETCODE=\"1\"\n") << args;
        EXPECT_NE(a.err.find("vorn.cdspool: usage:\nvorn.cdspool -n [mach:]resource mt volsz\n"),
                  std::string::npos)
            << args;
        EXPECT_NE(a.err.find("vorn.cdspool -R pipe\n"), std::string::npos) << args;
    }
    // Only the second character of the first word counts.
    answer a = spool("xe " + dir + "/none");
    EXPECT_EQ(a.status, 3);
    EXPECT_EQ(a.err, "vorn.cdspool: error: named pipe is missing\n");
    // Arguments longer than the record's field are refused.
    a = spool("-N alpha:" + std::string(600, 'r') + " " + dir + "/p");
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(access((dir + "/p.dat").c_str(), F_OK), -1);
}

TEST_F(SpoolCommand, ResourceAndPipeOnDifferentMachines) {
    answer a = spool("-N beta:cd0 gamma:" + dir + "/p 3 0");
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.out, "CDS_RETCODE=\"2\"\n");
    EXPECT_EQ(a.err, "vorn.cdspool: error: resource and pipe must be on the same machine\n");
    // The local host under any of its names is one machine.
    a = spool("-N localhost:cd0 ALPHA:" + dir + "/p 3 0");
    EXPECT_EQ(a.status, 0) << a.err;
}

TEST_F(SpoolCommand, MissingPipeForEveryCallButCreation) {
    for (const char* op : {"-e", "-w", "-t"}) {
        answer a = spool(std::string(op) + " alpha:" + dir + "/none");
        EXPECT_EQ(a.status, 3) << op;
        EXPECT_EQ(a.out, "CDS_RETCODE=\"3\"\n") << op;
    }
    // -N makes the pipe it names.
    answer a = spool("-N alpha:cd0 alpha:" + dir + "/p 7 1000");
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a["CDS_PIPE"], dir + "/p");
    struct stat st;
    ASSERT_EQ(stat((dir + "/p").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(stat((dir + "/p.lck").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    spool_state s = read_state(dir + "/p.dat");
    EXPECT_EQ(s.resource, "alpha:cd0");
    EXPECT_EQ(s.media_type, 7);
    EXPECT_EQ(s.volume_size, 1000);
    EXPECT_EQ(s.error, 0);
}

TEST_F(SpoolCommand, NewPipeInTheLockDirectory) {
    const std::string locks = vorn_vars::get_vorn_vars(nullptr)->get_vornlock();
    ASSERT_EQ(sh("mkdir -p " + locks).status, 0);
    answer a = spool("-n cd0");
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string pipe = a["CDS_PIPE"];
    EXPECT_EQ(pipe.rfind(locks + "/pipe", 0), 0u) << pipe;
    std::string raw = vorntest::read_file(pipe + ".dat");
    ASSERT_EQ(raw.size(), SPOOL_STATE_SIZE);
    // Zero bytes except the resource (no media type and volume size given).
    EXPECT_EQ(raw.substr(4, 4), std::string("cd0\0", 4));
    EXPECT_EQ(raw.find_first_not_of('\0', 8), std::string::npos);
    EXPECT_EQ(raw.substr(0, 4), std::string(4, '\0'));
}

TEST_F(SpoolCommand, CreationFailures) {
    const std::string p = dir + "/p";
    ASSERT_EQ(spool("-N cd0 " + p).status, 0);
    // The state file exists: a second creation is refused and changes nothing.
    answer a = spool("-N other " + p + " 3 5");
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.err, "vorn.cdspool: error: cannot create new pipe file\n");
    EXPECT_EQ(read_state(p + ".dat").resource, "cd0");

    // A pipe that cannot be made is an error, and leaves no state file.
    const std::string q = dir + "/q";
    ASSERT_EQ(mkdir(q.c_str(), 0755), 0);  // the pipe's name is taken by a directory
    a = spool("-N cd0 " + q);
    EXPECT_EQ(a.status, 1);
    EXPECT_NE(a.err.find("vorn.cdspool: error: cannot make named pipe '" + q + "'"), std::string::npos)
        << a.err;
    EXPECT_EQ(access((q + ".dat").c_str(), F_OK), -1);
}

TEST_F(SpoolCommand, LockFileThatCannotBeOpenedIsAnError) {
    const std::string p = dir + "/p";
    ASSERT_EQ(spool("-N cd0 " + p).status, 0);
    // A crafted record with an error: without the lock it must not be read,
    // cleared or reported as anything but a failure.
    unlink((p + ".lck").c_str());
    ASSERT_EQ(mkdir((p + ".lck").c_str(), 0700), 0);
    for (const char* op : {"-e", "-w", "-t"}) {
        answer a = spool(std::string(op) + " " + p);
        EXPECT_EQ(a.status, 1) << op;
        EXPECT_EQ(a["CDS_RETCODE"], "1") << op;
        if (std::string(op) == "-t") {  // -e's spooler and -w send standard error away
            EXPECT_NE(a.err.find("cannot lock state file '" + p + ".lck'"), std::string::npos)
                << a.err;
        }
    }
    EXPECT_EQ(access(p.c_str(), F_OK), 0);  // -t removed nothing
}

TEST_F(SpoolCommand, TerminateReportsTheRecordAndRemovesTheFiles) {
    const std::string p = dir + "/p";
    ASSERT_EQ(spool("-N alpha:cd0 " + p + " 3 0").status, 0);
    spool_state s = read_state(p + ".dat");
    s.error = 50;
    s.report_pending = 1;
    s.received = 3145728;
    s.written = 3145728 - 2047;
    s.burn_rate = 614400;
    s.buffer_average = 93;
    s.buffer_minimum = 101;
    s.message = "Error Writing to Recording Program!";
    unsigned char block[SPOOL_STATE_SIZE];
    encode_spool_state(s, block);
    vorntest::write_file(p + ".dat", std::string(reinterpret_cast<char*>(block), sizeof block));

    answer a = spool("-t alpha:" + p);
    EXPECT_EQ(a.status, 50);
    EXPECT_EQ(a.out,
              "CDS_TOTRECV=\"3072\"\nCDS_TOTWRITTEN=\"3070\"\nCDS_BURNRATE=\"614400\"\n"
              "CDS_BUFAVG=\"93\"\nCDS_BUFMIN=\"101\"\n"
              "CDS_MESSAGE=\"Error Writing to Recording Program!\"\nCDS_RETCODE=\"50\"\n");
    for (const char* f : {"", ".dat", ".lck"}) EXPECT_EQ(access((p + f).c_str(), F_OK), -1) << f;
}

TEST_F(SpoolCommand, ReadingSide) {
    const std::string image = dir + "/image";
    make_stream(image, 200000);
    writer w;
    w.rcmd = "cat " + image;
    save(w);
    const std::string p = dir + "/rp";
    answer a = spool("-r cd0 " + p + " 3 0");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, "CDS_RETCODE=\"0\"\n");
    EXPECT_EQ(sh("cat " + p + " > " + dir + "/copy").status, 0);
    EXPECT_EQ(sh("cmp " + image + " " + dir + "/copy").status, 0);
    EXPECT_EQ(spool("-R " + p).status, 0);
    EXPECT_EQ(access(p.c_str(), F_OK), -1);

    // A reader nobody reads from is released by -R and ends.
    a = spool("-r cd0 " + p + " 3 0");
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(sh("pgrep -x vorn.cdspool").status, 0);  // waiting in its open
    EXPECT_EQ(spool("-R " + p).status, 0);
    EXPECT_EQ(sh("for i in $(seq 600); do pgrep -x vorn.cdspool >/dev/null || exit 0; sleep 0.1; done; exit 1")
                  .status,
              0);

    EXPECT_EQ(spool("-r cd0 " + p + " 5 0").status, 59);  // no read command in slot 5
    ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
    EXPECT_EQ(spool("-r cd0 " + p + " 3 0").status, 52);  // the pipe cannot be made
}

}  // namespace
