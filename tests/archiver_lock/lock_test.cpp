// File locking while archiving (R, RR) end to end: another process holds
// a write lock on a file while the built vorn archives it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive_reader.h"
#include "testsupport.h"
#include "vorn_run.h"

using archive_test::vorn;

namespace {

// Whether /proc/locks shows a process waiting for a lock on the file of
// that inode (a line "N: -> POSIX ... MAJ:MIN:INODE ...").
bool someone_waits_for(ino_t inode) {
    const std::string locks = vorntest::read_file("/proc/locks");
    const std::string of_file = ":" + std::to_string(inode) + " ";
    for (std::string::size_type at = 0; at < locks.size();) {
        std::string::size_type end = locks.find('\n', at);
        if (end == std::string::npos) end = locks.size();
        const std::string line = locks.substr(at, end - at);
        if (line.find(" -> ") != std::string::npos && line.find(of_file) != std::string::npos) return true;
        at = end + 1;
    }
    return false;
}

// A child process holding a write lock on the whole file. With a release
// text it writes that text into the file once another process waits for the
// lock (however long that one takes to come) and only then lets the lock go;
// otherwise it holds the lock until it is ended.
class lock_holder {
public:
    explicit lock_holder(const std::string& path, const std::string& release_text = "") {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            int fd = open(path.c_str(), O_RDWR);
            struct flock lk {};
            lk.l_type = F_WRLCK;
            lk.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_SETLKW, &lk) != 0) _exit(1);
            if (write(ready[1], "L", 1) != 1) _exit(1);
            if (release_text.empty()) {
                pause();
                _exit(0);
            }
            struct stat st {};
            fstat(fd, &st);
            for (int tenth = 0; tenth < 2400 && !someone_waits_for(st.st_ino); ++tenth) usleep(100000);
            if (ftruncate(fd, 0) != 0 ||
                pwrite(fd, release_text.data(), release_text.size(), 0) != static_cast<ssize_t>(release_text.size()))
                _exit(1);
            _exit(0);               // the lock goes with the process
        }
        close(ready[1]);
        char c = 0;
        locked_ = read(ready[0], &c, 1) == 1 && c == 'L';
        close(ready[0]);
    }
    ~lock_holder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

class Locking : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        vorntest::write_file("f", "original contents\n");
    }
    archive_test::archive archived() { return archive_test::read_archive(vorntest::read_file("a.vorn")); }
    std::string dir_;
};

// The members of the archive named name.
std::vector<archive_test::member> members_named(const archive_test::archive& a, const std::string& name) {
    std::vector<archive_test::member> found;
    for (const archive_test::member& m : a.members)
        if (m.name == name) found.push_back(m);
    return found;
}

struct held_case {
    const char* name;
    const char* keys;
    int mode;
    std::vector<std::string> expected;     // texts in the output, in order
    std::vector<std::string> absent;       // texts never in the output
};

class HeldLock : public Locking, public ::testing::WithParamInterface<held_case> {};

TEST_P(HeldLock, ArchivesTheFileWithTheLinesOfItsLevel) {
    const held_case& c = GetParam();
    ASSERT_EQ(chmod("f", static_cast<mode_t>(c.mode)), 0);
    lock_holder holder("f");
    ASSERT_TRUE(holder.locked());
    vorntest::run_result r = vorn({c.keys, "a.vorn", "f"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string::size_type at = 0;
    for (const std::string& text : c.expected) {
        std::string::size_type found = r.out.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << text << "\n" << r.out;
        at = found + text.size();
    }
    for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    std::vector<archive_test::member> f = members_named(archived(), "f");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].data, "original contents\n");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, HeldLock,
    ::testing::Values(
        held_case{"WarnedInUse", "cvfR", 0644,
                  {"Using Unenforced File Locking\n", "a f, 1 blocks", "\nWARNING: File was in use during backup"},
                  {"retry", "NOT backed up"}},
        // Master backups lock at the warning level on their own.
        held_case{"MasterWarns", "cvfM", 0644,
                  {"Using Unenforced File Locking\n", "\nWARNING: File was in use during backup"}, {}},
        // A set-group-id file with an execute bit cannot carry a mandatory
        // lock: it is archived without a word.
        held_case{"SetGidExecutableSilent", "cvfR", 02754, {"a f, 1 blocks\n"}, {"WARNING", "retry", "Locking/Unlocking"}},
        // Set-group-id without execute bits marks mandatory locking: the file
        // waits for the retry pass, where the lock is still held but reading
        // does not block, so it is archived without a lock — once.
        held_case{"MandatoryRetriedAtTheEnd", "cvfR", 02644,
                  {"\nWARNING: File was locked (System ENFORCED) will retry later...\n",
                   "Retrying previous locked files...\n", "a f, 1 blocks",
                   "\nvorn: (2nd lock attempt failed) File was backed up WITHOUT a lock! "},
                  {"NOT backed up"}},
        held_case{"NoLockingWithoutR", "cvf", 0644, {"a f, 1 blocks"}, {"Locking", "WARNING"}}),
    [](const ::testing::TestParamInfo<held_case>& info) { return std::string(info.param.name); });

TEST_F(Locking, EnforcedWaitsUntilTheLockIsReleased) {
    // The holder rewrites the file (same length) just before it lets go:
    // only a run that really waited archives the new contents.
    lock_holder holder("f", "rewritten content\n");
    ASSERT_TRUE(holder.locked());
    vorntest::run_result r = vorn({"cvfRR", "a.vorn", "f"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string::size_type wait = r.out.find("\n\a  ^^^^^--> LOCKED by another program!!  Waiting...");
    ASSERT_NE(wait, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Using ENFORCED File Locking\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nResuming backup...", wait), std::string::npos) << r.out;
    std::vector<archive_test::member> f = members_named(archived(), "f");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].data, "rewritten content\n");
    EXPECT_EQ(f[0].size, f[0].data.size());
}

TEST_F(Locking, EnforcedWaitEndsOnATerminateSignal) {
    // The holder never lets go: only the signal can end the wait.
    lock_holder holder("f");
    ASSERT_TRUE(holder.locked());
    vorntest::run_result r = vorntest::sh(
        "cd " + dir_ + " && { " + archive_test::vorn_path + " cvfRR a.vorn -zBG f >out 2>&1 & pid=$!; "
        "i=0; until grep -q 'LOCKED by another program' out; do i=$((i+1)); [ $i -gt 600 ] && break; sleep 0.05; done; "
        "kill -TERM $pid; i=0; "
        "until s=$(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null); [ -z \"$s\" ] || [ \"$s\" = Z ]; do "
        "i=$((i+1)); [ $i -gt 200 ] && kill -KILL $pid; sleep 0.1; done; wait $pid; echo \"exit=$?\"; }");
    std::string out = vorntest::read_file("out");
    EXPECT_NE(r.out.find("exit=143\n"), std::string::npos) << r.out << out;
    EXPECT_NE(out.find("\nvorn: Program terminated with signal 15\n"), std::string::npos) << out;
}

TEST_F(Locking, RetryListLeavesNothingInTheTemporaryDirectory) {
    ASSERT_EQ(chmod("f", 02644), 0);
    ASSERT_EQ(mkdir("tmp", 0700), 0);
    lock_holder holder("f");
    ASSERT_TRUE(holder.locked());
    vorntest::run_result r = vorn({"cvfR", "a.vorn", "f"}, "", {"TMPDIR=" + dir_ + "/tmp"});
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_NE(r.out.find("Retrying previous locked files..."), std::string::npos) << r.out;
    DIR* d = opendir("tmp");
    ASSERT_NE(d, nullptr);
    std::vector<std::string> left;
    while (struct dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") left.push_back(e->d_name);
    closedir(d);
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(Locking, UnusableTemporaryDirectoryLosesOnlyTheRetry) {
    // Without a retry list the file stays not backed up, and the run says
    // why instead of failing.
    ASSERT_EQ(chmod("f", 02644), 0);
    lock_holder holder("f");
    ASSERT_TRUE(holder.locked());
    vorntest::run_result r = vorn({"cvfR", "a.vorn", "f"}, "", {"TMPDIR=" + dir_ + "/missing"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_NE(r.out.find("\nvorn: Error opening temporary save-work-file\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR: 1 File NOT backed up!!"), std::string::npos) << r.out;
    EXPECT_TRUE(members_named(archived(), "f").empty());
}

// A file that shrinks while the backup waits for its lock: the backup read
// its size before the wait. The member says it is incomplete, so that its
// listing marks it and its restore ends with 15 instead of passing.
struct shrunk_case {
    const char* name;
    const char* backup;       // shell line writing a.vorn from f; its output goes to out
};

class ShrunkFile : public Locking, public ::testing::WithParamInterface<shrunk_case> {};

TEST_P(ShrunkFile, IsMarkedIncompleteInListingAndRestore) {
    const shrunk_case& c = GetParam();
    std::string text;
    for (int i = 0; text.size() < 40000; ++i) text += "line " + std::to_string(i) + " of the shrinking file\n";
    vorntest::write_file("f", text);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The holder cuts the file to 100 bytes once vorn waits for its lock.
    pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        int fd = open("f", O_RDWR);
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLKW, &lk) != 0 || write(ready[1], "L", 1) != 1) _exit(1);
        const struct timespec step = {0, 20000000};
        for (int i = 0; i < 3000; ++i) {   // a guard of a minute
            if (vorntest::read_file("out").find("LOCKED by another program") != std::string::npos) break;
            nanosleep(&step, nullptr);
        }
        _exit(ftruncate(fd, 100) == 0 ? 0 : 1);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::string vorn = archive_test::vorn_path;
    vorntest::run_result backup = vorntest::sh("cd " + dir_ + " && " + c.backup + "; echo \"status=$?\"; cat out");
    int holder_status = -1;
    waitpid(holder, &holder_status, 0);
    ASSERT_EQ(holder_status, 0);
    EXPECT_NE(backup.out.find("status=15"), std::string::npos) << backup.out;
    EXPECT_NE(backup.out.find("has been shortened by"), std::string::npos) << backup.out;
    EXPECT_NE(backup.out.find("ERROR: 1 File INCOMPLETELY backed up!!"), std::string::npos) << backup.out;

    vorntest::run_result list = vorntest::sh("cd " + dir_ + " && " + vorn + " tvf a.vorn; echo \"status=$?\"");
    EXPECT_NE(list.out.find("f, "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("(Incomplete) "), std::string::npos) << list.out;

    vorntest::run_result restore =
        vorntest::sh("mkdir " + dir_ + "/r && cd " + dir_ + "/r && " + vorn + " xvf ../a.vorn; echo \"status=$?\"");
    EXPECT_NE(restore.out.find("status=15"), std::string::npos) << restore.out;
    EXPECT_NE(restore.out.find("\nvorn: WARNING - Incompletely backed up originally due to a problem"), std::string::npos)
        << restore.out;
    EXPECT_NE(restore.out.find("\nWARNING: 1 file INCOMPLETELY restored!\a\n"), std::string::npos) << restore.out;
    // What was read is there, whatever fills the rest of the member.
    EXPECT_EQ(vorntest::read_file(dir_ + "/r/f").substr(0, 100), text.substr(0, 100));
}

INSTANTIATE_TEST_SUITE_P(
    Backups, ShrunkFile,
    ::testing::Values(
        // The rest of the member is filled with zeros; the header is still
        // in the record being filled.
        shrunk_case{"ToAFile", "/usr/lib/vorn/bin/vorn cvRRf a.vorn f > out 2>&1"},
        shrunk_case{"ToAPipe", "{ /usr/lib/vorn/bin/vorn cvRRf - f 2> out; echo $? > st; } | cat > a.vorn; (exit $(cat st))"},
        // A seeking archive gets the size actually read in the header.
        shrunk_case{"SeekingPlain", "/usr/lib/vorn/bin/vorn cvnCRRf a.vorn f > out 2>&1"},
        shrunk_case{"SeekingCompressed", "/usr/lib/vorn/bin/vorn cvnRRf a.vorn f > out 2>&1"}),
    [](const ::testing::TestParamInfo<shrunk_case>& info) { return std::string(info.param.name); });

}  // namespace
