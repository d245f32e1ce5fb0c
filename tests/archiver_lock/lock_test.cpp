// File locking while archiving (R, RR) end to end: another process holds
// a write lock on a file while the built vorn archives it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive_reader.h"
#include "testsupport.h"
#include "vorn_run.h"

using archive_test::vorn;

namespace {

// A child process holding a write lock on the whole file. With a release
// text it writes that text into the file after a pause and only then lets
// the lock go; otherwise it holds the lock until it is ended.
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
            sleep(2);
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

}  // namespace
