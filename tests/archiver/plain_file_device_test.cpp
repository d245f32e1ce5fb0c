// The device over a plain file takes a transfer longer than one write of
// the file (the archive's large records, a gathered write) in pieces: the
// caller still sees one transfer, all of it or, on a file system that
// fills up on the way, a short count of what the file holds, and the
// error with the next call.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "device.h"
#include "testsupport.h"

namespace {

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4093) & 0xff);
    return s;
}

TEST(PlainFileDevice, TakesALongTransferWholeOrAsMuchAsTheFileSystemHolds) {
    struct write_case {
        const char* what;
        const char* room;        // size of the file system, nullptr: the test directory's
        std::size_t before;      // bytes already in the file system
        std::size_t n;           // the transfer
        bool whole;              // all of it taken
    };
    const write_case cases[] = {
        {"one record of 1 MB and 3 blocks", nullptr, 0, (1 << 20) + 1536, true},
        {"a record shorter than a piece", nullptr, 0, 10240, true},
        {"a file system that fills inside the transfer", "size=600k", 0, 1 << 20, false},
        {"a file system that fills where a piece ends", "size=512k", 0, 1 << 20, false},
        {"a file system full before it", "size=64k", 64 << 10, 1 << 20, false},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = vorntest::make_temp_dir();
        if (c.room) {
            ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", 0, c.room), 0) << std::strerror(errno);
        }
        if (c.before) vorntest::write_file(dir + "/filler", std::string(c.before, 'f'));
        const std::string path = dir + "/archive";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        auto dev = vorn::make_fd_device(fd, true);
        ASSERT_TRUE(dev->is_regular_file());
        const std::string data = pattern(c.n);
        errno = 0;
        ssize_t r = dev->write(data.data(), data.size());
        const std::string held = vorntest::read_file(path);
        if (c.whole) {
            EXPECT_EQ(r, static_cast<ssize_t>(c.n));
        } else if (r < 0) {
            // Nothing fitted at all: the error at once.
            EXPECT_EQ(errno, ENOSPC);
            EXPECT_TRUE(held.empty());
        } else {
            EXPECT_GT(r, 0);
            EXPECT_LT(r, static_cast<ssize_t>(c.n));
            // The error comes with the next call.
            errno = 0;
            EXPECT_EQ(dev->write(data.data() + r, data.size() - static_cast<std::size_t>(r)), -1);
            EXPECT_EQ(errno, ENOSPC);
        }
        // Whatever was counted is in the file, in order.
        ASSERT_EQ(held.size(), r > 0 ? static_cast<std::size_t>(r) : 0u);
        EXPECT_TRUE(held == data.substr(0, held.size()));
        dev->close();
        if (c.room) umount2(dir.c_str(), MNT_DETACH);
    }
}

}  // namespace
