// Preparing and ending the access: tape drives only get their settings, CD
// and DVD writers and readers go through the spooler's command forms.
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/base.h"
#include "devstate_fixture.h"
#include "virtual_tape.h"

using namespace devtest;
using namespace vorntest;

namespace {

// Takes archutil objects through check_media, prep_access and end_access and compares the
// spooler's log with the exact command lines expected. device_fixture decides what the drive
// reports, register_resource which commands the resource has, and spooler_answers makes a single
// spooler command fail or speak. A write logs -N and -e while preparing, then -w and -t while
// ending; a read logs only -r and -R. The medium type reported by the drive must match the slot
// number of a registered template, otherwise preparation fails before the spooler is called.
const char CD_MEDIUM[] = "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=3\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\nVT_CAPW0=0\n";

// Both templates are in slot 3, matching the medium type 3 in CD_MEDIUM. The volume size 650000
// comes back as the last argument of the spooler's start command.
resource* cd_writer(const std::string& name) {
    device_fixture(name, CD_MEDIUM);
    return register_resource("cdrom", name,
                             {"-dnode", "/dev/" + name, "-volsz", "650000", "-wcmd", "3", "%p/burn %r",
                              "-rcmd", "3", "%p/readcd %r"});
}

class CdAccess : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare the whole log, so each of them needs a freshly installed spooler.
        install_spooler_standin();
        host_ = get_local_host_name();
    }
    std::string spool_log() { return read_file(SPOOL_LOG); }
    std::string host_;
};

}  // namespace

TEST(TapeAccess, PreparingOnlySetsTheDriveState) {
    install_spooler_standin();
    vtape::virtual_tape tape;
    // The block size of 512 given here is what prep_access must set on the drive; end_access puts
    // it back to 0.
    resource* r = register_resource("tape", "vt0",
                                    {"-dnode", tape.device(), "-nrnode", tape.norewind_device(), "-tblk", "512"});
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    // A tape is accessed directly, so there is no pipe to name.
    EXPECT_EQ(u.get_pipe_name(), "");
    ASSERT_EQ(u.prep_access(e), 0) << detail_of(e);
    EXPECT_EQ(tape.medium().block_size, 512u);
    EXPECT_EQ(u.spooler_started(), 0);
    device_info info;
    ASSERT_EQ(u.get_devinfo(info), 0);
    EXPECT_EQ(info.device, tape.device());
    EXPECT_EQ(info.tape_block, 512);
    ASSERT_EQ(u.end_access(e), 0) << detail_of(e);
    EXPECT_EQ(tape.medium().block_size, 0u);
    EXPECT_EQ(read_file(SPOOL_LOG), "");
}

TEST_F(CdAccess, WritingRunsTheSpoolerFromStartToStop) {
    resource* r = cd_writer("cd0");
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    const std::string pipe = u.get_pipe_name();
    // Tests for a prefix: the name is the lock directory, the process id, a dot and then a
    // counter.
    ASSERT_EQ(pipe.rfind("/usr/lib/vorn/system/locks/" + std::to_string(getpid()) + ".", 0), 0u) << pipe;
    ASSERT_EQ(u.check_media(e), 0) << detail_of(e);
    ASSERT_EQ(u.prep_access(e), 0) << detail_of(e);
    // Checked before end_access as well, to prove that preparing sends only -N and -e. The 3 is
    // the medium type and 650000 the registered volume size.
    EXPECT_EQ(spool_log(), "-N " + host_ + ":cd0 " + host_ + ":" + pipe + " 3 650000\n-e " + host_ + ":" + pipe + "\n");
    device_info info;
    ASSERT_EQ(u.get_devinfo(info), 0);
    // The caller is pointed at the pipe and not at /dev/cd0, and a pipe cannot be positioned.
    EXPECT_EQ(info.device, pipe);
    EXPECT_EQ(info.is_cd, 1);
    EXPECT_EQ(info.seekable, 0);
    ASSERT_EQ(u.end_access(e), 0) << detail_of(e);
    EXPECT_EQ(spool_log(), "-N " + host_ + ":cd0 " + host_ + ":" + pipe + " 3 650000\n-e " + host_ + ":" + pipe +
                               "\n-w " + host_ + ":" + pipe + "\n-t " + host_ + ":" + pipe + "\n");
    EXPECT_EQ(u.spooler_started(), 0);
}

TEST_F(CdAccess, AFailingBeginStopsTheSpoolerAndGoesNoFurther) {
    resource* r = cd_writer("cd0");
    // The number 7 ends up in the message, and CDS_MESSAGE becomes the detail.
    spooler_answers("-e", "CDS_MESSAGE=\"No disc in the drive\"\nCDS_RETCODE=\"7\"\n", 7);
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.check_media(e), 0);
    EXPECT_EQ(u.prep_access(e), 1);
    EXPECT_EQ(message_of(e), "Daemon Cmd '-e' Failed (7)");
    EXPECT_EQ(detail_of(e), "No disc in the drive");
    const std::string pipe = host_ + ":" + u.get_pipe_name();
    // The failed -e is followed directly by -t, so no spooler is left running, and -w is never
    // sent.
    EXPECT_EQ(spool_log(), "-N " + host_ + ":cd0 " + pipe + " 3 650000\n-e " + pipe + "\n-t " + pipe + "\n");
    EXPECT_EQ(u.spooler_started(), 0);
}

TEST_F(CdAccess, ReadingStartsWithReadAndStopsWithoutWriteCommands) {
    resource* r = cd_writer("cd0");
    // The added line overrides the VT_CAPW0=0 in CD_MEDIUM. A disc with nothing written would be
    // refused for reading.
    device_fixture("cd0", std::string(CD_MEDIUM) + "VT_CAPW0=400000\n");
    archutil u(r, ARCHUTIL_READ, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.check_media(e), 0) << detail_of(e);
    ASSERT_EQ(u.prep_access(e), 0) << detail_of(e);
    ASSERT_EQ(u.end_access(e), 0) << detail_of(e);
    const std::string pipe = u.get_pipe_name();
    // Unlike the write commands, these carry no machine name in front of the resource and the
    // pipe.
    EXPECT_EQ(spool_log(), "-r cd0 " + pipe + " 3 650000\n-R " + pipe + "\n");
}

TEST_F(CdAccess, AMessageOfASuccessfulFinishIsTheReason) {
    resource* r = cd_writer("cd0");
    // The return code is 0, so the text is no failure: it goes into the detail while the message
    // stays empty.
    spooler_answers("-w", "CDS_TOTWRITTEN=\"1024\"\nCDS_MESSAGE=\"Fixated, 1 MB\"\nCDS_RETCODE=\"0\"\n", 0);
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.check_media(e), 0);
    ASSERT_EQ(u.prep_access(e), 0);
    EXPECT_EQ(u.end_access(e), 0);
    EXPECT_EQ(detail_of(e), "Daemon Cmd Returned 'Fixated, 1 MB'");
    EXPECT_EQ(message_of(e), "");
}

TEST_F(CdAccess, TheFirstFailureOfEndingTheAccessIsKept) {
    resource* r = cd_writer("cd0");
    spooler_answers("-w", "CDS_MESSAGE=\"Write error at 40 %\"\nCDS_RETCODE=\"12\"\n", 12);
    // Stopping fails too, but without a text. The checks below expect the report of -w, so the
    // later failure must not replace it.
    spooler_answers("-t", "CDS_RETCODE=\"12\"\n", 12);
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.check_media(e), 0);
    ASSERT_EQ(u.prep_access(e), 0);
    EXPECT_EQ(u.end_access(e), 1);
    EXPECT_EQ(message_of(e), "Daemon Cmd '-w' Failed (12)");
    EXPECT_EQ(detail_of(e), "Write error at 40 %");
    EXPECT_FALSE(e.held());
    // The spooler could not be stopped: the object tries again when it goes.
    EXPECT_EQ(u.spooler_started(), 1);
}

TEST_F(CdAccess, ASpoolerThatCannotStartFailsThePreparation) {
    resource* r = cd_writer("cd0");
    spooler_answers("-N", "CDS_RETCODE=\"1\"\n", 1);
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.check_media(e), 0);
    EXPECT_EQ(u.prep_access(e), 1);
    EXPECT_EQ(detail_of(e), "I/O Daemon Creation Failed");
    // With no spooler running, a further command is refused with its own reason.
    EXPECT_EQ(u.spooler_command("-e", e), 1);
    EXPECT_EQ(detail_of(e), "I/O Daemon Not Already Started!");
}

TEST_F(CdAccess, TwoWritersInOneProcessGetDifferentPipes) {
    resource* r = cd_writer("cd0");
    archutil first(r, ARCHUTIL_WRITE, nullptr, 0);
    archutil second(r, ARCHUTIL_WRITE, nullptr, 0);
    const std::string a = first.get_pipe_name(), b = second.get_pipe_name();
    // Everything before the first dot, which is the directory and the process id; both objects
    // share it.
    auto head = [](const std::string& s) { return s.substr(0, s.find('.')); };
    auto counter = [](const std::string& s) { return std::stoi(s.substr(s.rfind('.') + 1)); };
    EXPECT_EQ(head(a), head(b));
    // Only the counter tells the two pipes apart, and it rises by one from the first object to the
    // second.
    EXPECT_EQ(counter(b), counter(a) + 1);
}

TEST_F(CdAccess, AMediumTypeWithoutWriteTemplateIsReadOnly) {
    device_fixture("ro0", CD_MEDIUM);
    // Only slot 3 has a write template; a medium of type 4 finds none.
    resource* r = register_resource("cdrom", "ro0", {"-dnode", "/dev/ro0", "-wcmd", "3", "%p/burn %r"});
    // Replaces the type 3 reported during registration. check_media still passes; only prep_access
    // notices that slot 4 has no template.
    device_fixture("ro0", "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=4\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\n");
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.check_media(e), 0) << detail_of(e);
    EXPECT_EQ(u.prep_access(e), 1);
    EXPECT_EQ(detail_of(e), "Writing to a Read-Only Resource");
    EXPECT_EQ(read_file(SPOOL_LOG), "");
}

TEST_F(CdAccess, AMediumTypeWithoutReadCommandIsNotReadThroughADeadPipe) {
    resource* r = cd_writer("cd0");
    // Only slot 3 has a read template; the disc in the drive is of type 4.
    device_fixture("cd0", "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=4\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\n"
                          "VT_CAPW0=400000\n");
    archutil u(r, ARCHUTIL_READ, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.check_media(e), 0) << detail_of(e);
    EXPECT_EQ(u.prep_access(e), 1);
    EXPECT_EQ(detail_of(e), "No I/O Command For Media Type 4");
    // The refusal comes before -r is sent, so nobody waits on a pipe that no command fills.
    EXPECT_EQ(spool_log(), "");
}

TEST(DirectAccess, NamesTheResourceAndMustComeFirst) {
    resource* r = cd_writer("cd0");
    archutil u(r, ARCHUTIL_READ, nullptr, 0);
    u.set_daccess(1);
    device_info info;
    device_fixture("cd0", std::string(CD_MEDIUM) + "VT_CAPW0=400000\n");
    ASSERT_EQ(u.get_devinfo(info), 0);
    // In direct access the device is the bare resource name, neither the pipe nor the /dev node.
    EXPECT_EQ(info.device, "cd0");
    // Once get_devinfo has run, even switching the mode off ends the process with code 44. The
    // exit happens in a child process.
    EXPECT_EXIT(u.set_daccess(0), ::testing::ExitedWithCode(44), "au::set_daccess: called too late, 2");
}
