// The device object with the real CD spooler: an archive stream written
// into the spool pipe reaches the recording program (xorrecord writing an
// image file), and a written disc is read back through the read command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "base/base.h"
#include "base/fdio.h"
#include "devstate_fixture.h"

using namespace devtest;
using namespace vorntest;

namespace {

// Sends one 64 KiB stream through archutil twice, out and back, each time in the order
// check_media, prep_access, transfer, end_access. The pipe can be opened once prep_access has
// succeeded, and it must be gone after end_access. The image file links the two halves: the write
// command fills it and the read command prints it, both taken from the one registered resource.
// Between the halves only the VT_CAPW0 line of the device fixture changes.
const char DISC[] = "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=3\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\n";

}  // namespace

TEST(RealSpooler, WritesTheStreamToTheDiscAndReadsItBack) {
    sh("mkdir -p /usr/lib/vorn/system/locks");
    const std::string image = make_temp_dir() + "/disc.img";
    device_fixture("cdw", std::string(DISC) + "VT_CAPW0=0\n");
    resource* r = register_resource("cdrom", "cdw", {"-dnode", "/dev/cdw", "-volsz", "650000", "-wcmd", "3",
                                                     "xorrecord dev=stdio:" + image + " -waiti -", "-rcmd", "3",
                                                     "cat " + image});
    std::string stream;
    for (int i = 0; i < 3000; ++i) stream += "record " + std::to_string(i) + " of the archive\n";
    // The 3000 lines come to 79890 bytes, so this cuts them to 65536, which is 32 whole blocks of
    // 2048, and the fill character goes unused.
    stream.resize(64 * 1024, '.');
    {
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        ASSERT_EQ(u.check_media(e), 0) << detail_of(e);
        ASSERT_EQ(u.prep_access(e), 0) << message_of(e) << " / " << detail_of(e);
        device_info info;
        ASSERT_EQ(u.get_devinfo(info), 0);
        // The archiver's part: write the archive into the pipe and close it.
        const int fd = open(info.device.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0) << info.device;
        ASSERT_TRUE(write_all(fd, stream.data(), stream.size()));
        // The reader of a pipe sees end of file only when the last write end is closed, so this
        // has to precede end_access.
        close(fd);
        ASSERT_EQ(u.end_access(e), 0) << message_of(e) << " / " << detail_of(e);
        EXPECT_NE(access(info.device.c_str(), F_OK), 0) << "the spool pipe was left behind";
        EXPECT_NE(access((info.device + ".dat").c_str(), F_OK), 0);
    }
    const std::string disc = read_file(image);
    // The image may be longer than the stream, so only its beginning is compared.
    ASSERT_GE(disc.size(), stream.size());
    EXPECT_TRUE(disc.compare(0, stream.size(), stream) == 0) << "the disc does not begin with the stream";

    device_fixture("cdw", std::string(DISC) + "VT_CAPW0=400\n");
    archutil reader(r, ARCHUTIL_READ, nullptr, 0);
    op_error e;
    ASSERT_EQ(reader.check_media(e), 0) << detail_of(e);
    ASSERT_EQ(reader.prep_access(e), 0) << message_of(e) << " / " << detail_of(e);
    const int fd = open(reader.get_pipe_name().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string back(stream.size(), '\0');
    // Asks for the stream's length alone, so whatever follows it in the image does not matter.
    EXPECT_EQ(read_full(fd, &back[0], back.size()), static_cast<ssize_t>(back.size()));
    close(fd);
    EXPECT_TRUE(back == stream);
    EXPECT_EQ(reader.end_access(e), 0) << message_of(e) << " / " << detail_of(e);
    EXPECT_NE(access(reader.get_pipe_name().c_str(), F_OK), 0);
}
