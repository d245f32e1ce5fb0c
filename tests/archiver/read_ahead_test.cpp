// Reading a directory with the files just ahead read from the disk: the
// entries come once each in the order the system gives them, nothing but
// a regular file is ever opened for it (a FIFO without a writer would
// hold the backup forever), and reading ahead is on only while files come
// from the disk.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "read_ahead.h"
#include "testsupport.h"

namespace {

// Many reads from memory: whatever came before, reading ahead is off.
void from_memory(int files) {
    for (int i = 0; i < files; ++i) vorn::note_first_read(1000, 4096);
}
void from_disk() { vorn::note_first_read(5000000, 4096); }

std::vector<std::string> system_order(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (struct dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    return names;
}

TEST(DirectoryReader, GivesEveryEntryOnceInTheSystemsOrderWithoutOpeningAFifo) {
    const std::string dir = vorntest::make_temp_dir() + "/d";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    // More entries than are read ahead, between them a FIFO nobody writes
    // to, a link to it and a directory.
    for (int i = 0; i < 40; ++i) vorntest::write_file(dir + "/f" + std::to_string(i), std::string(100 * i, 'x'));
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("fifo", (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    for (bool on : {false, true}) {
        from_memory(1000);
        if (on) from_disk();
        EXPECT_EQ(vorn::read_ahead_wanted(), on);
        DIR* d = opendir(dir.c_str());
        ASSERT_NE(d, nullptr);
        vorn::directory_reader reader(d, dir + "/", true);
        std::vector<std::string> got;
        std::string name;
        while (reader.next(name)) got.push_back(name);
        closedir(d);
        EXPECT_EQ(got, system_order(dir)) << "read ahead " << on;
        EXPECT_EQ(got.size(), 43u);
    }
}

// A name that was a regular file when the directory was read may be a
// FIFO by the time it is read ahead: it must not wait for a writer.
TEST(DirectoryReader, ReadingAheadNeverWaitsOnAFifo) {
    const std::string dir = vorntest::make_temp_dir();
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    alarm(20);
    vorn::read_ahead(dir + "/fifo");
    vorn::read_ahead(dir + "/missing");
    alarm(0);
}

TEST(DirectoryReader, ReadingAheadIsOnOnlyWhileFilesComeFromTheDisk) {
    from_memory(1000);
    EXPECT_FALSE(vorn::read_ahead_wanted());
    // A stray slow read turns it on for a few files only.
    from_disk();
    EXPECT_TRUE(vorn::read_ahead_wanted());
    from_memory(16);
    EXPECT_FALSE(vorn::read_ahead_wanted());
    // A file read ahead that is found in memory counts as read from memory.
    from_disk();
    const std::string file = vorntest::make_temp_dir() + "/cached";
    vorntest::write_file(file, std::string(100000, 'c'));
    for (int i = 0; i < 16; ++i) vorn::read_ahead(file);
    EXPECT_FALSE(vorn::read_ahead_wanted());
}

}  // namespace
