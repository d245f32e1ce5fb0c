// Creation end to end: the built vorn archives a real tree; every header
// is checked by the tests' own reader and GNU tar reads the archive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "archive_reader.h"
#include "testsupport.h"
#include "vorn_run.h"

using archive_test::archive;
using archive_test::member;
using archive_test::vorn;
using vorntest::run_result;

namespace {

std::string repeat(char c, size_t n) { return std::string(n, c); }

std::string pseudo_random(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

void set_mtime(const std::string& path, time_t when) {
    struct timespec t[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW);
}

// A path of exactly length characters below base, its directories made.
std::string long_path(const std::string& base, size_t length) {
    std::string path = base;
    while (length - path.size() > 150) {
        path += repeat('d', 99) + "/";
        mkdir(path.c_str(), 0755);
    }
    path += repeat('n', length - path.size());
    return path;
}

class Create : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    archive read(const std::string& file) { return archive_test::read_archive(vorntest::read_file(file)); }
    std::set<std::string> names(const archive& a) {
        std::set<std::string> s;
        for (const member& m : a.members) s.insert(m.name);
        return s;
    }
    std::string dir;
};

// Replaces the lines that depend on the clock.
std::string without_clock(std::string s) {
    std::string title = "<==========\n";
    size_t at = s.find(title);
    if (at != std::string::npos) {
        size_t start = at + title.size() + 24, end = s.find('\n', start);
        if (end != std::string::npos) s.replace(start, end - start, "DATE");
    }
    at = s.find("\tElapsed Time: ");
    if (at != std::string::npos) {
        size_t end = s.find('\n', at);
        if (s.compare(end + 1, 21, "\tData Transfer Speed:") == 0) end = s.find('\n', end + 1);
        s.replace(at, end - at, "\tElapsed Time: T");
    }
    return s;
}

}  // namespace

TEST_F(Create, TreeOfEveryKindReadsBackHeaderByHeader) {
    mkdir("t", 0755);
    mkdir("t/sub", 0750);
    mkdir("t/empty", 0700);
    mkdir("t/N", 0755);
    std::map<std::string, std::string> contents = {
        {"t/s0", ""},
        {"t/s511", pseudo_random(511, 1)},
        {"t/s512", pseudo_random(512, 2)},
        {"t/s513", pseudo_random(513, 3)},
        {"t/s15360", pseudo_random(15360, 4)},
        {"t/big", pseudo_random(3 << 20, 5)},
        {"t/with blanks name", "blank\n"},
        {"t/gr\xc3\xbc\xc3\x9f" "e_\xe6\x97\xa5\xe6\x9c\xac.txt", "utf-8\n"},
    };
    for (const auto& [name, data] : contents) vorntest::write_file(name, data, 0640);
    ASSERT_EQ(link("t/s513", "t/sub/hl"), 0);
    ASSERT_EQ(symlink(repeat('a', 99).c_str(), "t/l99"), 0);
    ASSERT_EQ(symlink(repeat('b', 150).c_str(), "t/l150"), 0);
    ASSERT_EQ(symlink(repeat('c', 171).c_str(), "t/l171"), 0);
    ASSERT_EQ(mkfifo("t/fifo", 0644), 0);
    for (size_t length : {100, 101, 170, 171, 400, 401}) {
        std::string p = long_path("t/N/", length);
        vorntest::write_file(p, "long " + std::to_string(length));
        contents[p] = "long " + std::to_string(length);
    }
    set_mtime("t/s512", 1000000000);

    run_result r = vorn({"cvf", "x.tar", "t"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_NE(r.out.find("\nvorn: Maximum path length of 170 exceeded for a symbolic linked file!\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("vorn: WARNING - \aMaximum pathlength exceeded!!\n"), std::string::npos);
    EXPECT_NE(r.out.find("\t****>\a ERROR: 2 Files NOT backed up!!\n"), std::string::npos);

    archive a = read("x.tar");
    ASSERT_EQ(a.error, "");
    std::map<std::string, size_t> position;
    std::map<std::pair<dev_t, ino_t>, std::string> first_of_inode;
    for (size_t i = 0; i < a.members.size(); ++i) {
        const member& m = a.members[i];
        SCOPED_TRACE(m.name);
        position[m.name] = i;
        struct stat st {};
        ASSERT_EQ(lstat(m.name.c_str(), &st), 0);
        EXPECT_TRUE(m.checksum_ok);
        EXPECT_EQ(m.mode, st.st_mode & 0xffff);
        EXPECT_EQ(m.uid, st.st_uid);
        EXPECT_EQ(m.gid, st.st_gid);
        EXPECT_EQ(m.mtime, static_cast<unsigned long long>(st.st_mtime));
        EXPECT_EQ(m.volume, 1u);
        EXPECT_EQ(m.extent_no, 0u);
        EXPECT_EQ(m.flags, m.name.size() > 170 ? 64u : 0u);
        auto id = std::make_pair(st.st_dev, st.st_ino);
        if (S_ISREG(st.st_mode) && st.st_nlink > 1 && first_of_inode.count(id)) {
            EXPECT_EQ(m.type, '1');
            EXPECT_EQ(m.link, first_of_inode[id]);
            EXPECT_EQ(m.size, static_cast<unsigned long long>(st.st_size));
            continue;
        }
        first_of_inode[id] = m.name;
        if (S_ISREG(st.st_mode)) {
            EXPECT_EQ(m.type, '\0');
            EXPECT_EQ(m.size, static_cast<unsigned long long>(st.st_size));
            EXPECT_EQ(m.full_size, m.size);
            EXPECT_EQ(m.data, vorntest::read_file(m.name));
        } else if (S_ISLNK(st.st_mode)) {
            EXPECT_EQ(m.type, '2');
            char target[512] = {};
            ASSERT_GT(readlink(m.name.c_str(), target, sizeof target - 1), 0);
            EXPECT_EQ(m.link, target);
            EXPECT_EQ(m.size, 0u);
        } else if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(m.type, '5');
        } else if (S_ISFIFO(st.st_mode)) {
            EXPECT_EQ(m.type, '6');
        }
    }
    // Everything but the two refused names, directories after their contents.
    std::set<std::string> want = {"t", "t/sub", "t/empty", "t/N", "t/sub/hl", "t/l99", "t/l150", "t/fifo"};
    for (const auto& [name, data] : contents)
        if (name.size() <= 400) want.insert(name);
    for (const auto& [name, pos] : position)
        if (name.find("/d") != std::string::npos && name.size() < 400) want.insert(name);
    std::set<std::string> got = names(a);
    EXPECT_EQ(got.count("t/l171"), 0u);
    for (const std::string& w : want) EXPECT_EQ(got.count(w), 1u) << w;
    EXPECT_EQ(got.size(), want.size());
    EXPECT_GT(position["t"], position["t/sub"]);
    EXPECT_GT(position["t/sub"], position["t/sub/hl"]);
}

TEST_F(Create, GnuTarListsAndRestoresTheArchive) {
    mkdir("g", 0755);
    mkdir("g/dir", 0751);
    vorntest::write_file("g/dir/file", pseudo_random(70000, 9), 0604);
    vorntest::write_file("g/exec", "#!/bin/sh\n", 04755);
    ASSERT_EQ(link("g/dir/file", "g/hard"), 0);
    ASSERT_EQ(symlink("dir/file", "g/sym"), 0);
    ASSERT_EQ(mkfifo("g/fifo", 0640), 0);
    ASSERT_EQ(chown("g/dir/file", 2000000, 1234), 0);
    set_mtime("g/dir/file", 1234567890);
    set_mtime("g/dir", 1111111111);
    ASSERT_EQ(vorn({"cf", "g.tar", "g"}).status, 0);

    run_result list = vorntest::sh("tar -tvf g.tar");
    EXPECT_EQ(list.status, 0) << list.err;
    // Which of the two names comes first depends on the directory order.
    EXPECT_NE(list.out.find("-rw----r-- 2000000/1234  70000 2009-02-13 23:31 g/"), std::string::npos) << list.out;
    EXPECT_TRUE(list.out.find("g/hard link to g/dir/file\n") != std::string::npos ||
                list.out.find("g/dir/file link to g/hard\n") != std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("g/sym -> dir/file"), std::string::npos);

    // The end block reads to other tar programs as a member without a
    // name: restore the members by name.
    mkdir("out", 0755);
    run_result x = vorntest::sh("cd out && tar -xpf ../g.tar g");
    EXPECT_EQ(x.status, 0) << x.err;
    for (const char* name : {"g/dir/file", "g/exec", "g/hard", "g/sym", "g/fifo", "g/dir"}) {
        SCOPED_TRACE(name);
        struct stat a {}, b {};
        ASSERT_EQ(lstat(name, &a), 0);
        ASSERT_EQ(lstat((std::string("out/") + name).c_str(), &b), 0);
        EXPECT_EQ(a.st_mode, b.st_mode);
        EXPECT_EQ(a.st_uid, b.st_uid);
        EXPECT_EQ(a.st_gid, b.st_gid);
        if (!S_ISLNK(a.st_mode)) {
            EXPECT_EQ(a.st_mtime, b.st_mtime);
        }
        if (S_ISREG(a.st_mode)) {
            EXPECT_EQ(vorntest::read_file(name), vorntest::read_file(std::string("out/") + name));
        }
    }
    struct stat f {}, h {};
    lstat("out/g/dir/file", &f);
    lstat("out/g/hard", &h);
    EXPECT_EQ(f.st_ino, h.st_ino);
    char target[64] = {};
    readlink("out/g/sym", target, sizeof target - 1);
    EXPECT_STREQ(target, "dir/file");
}

// Names of many bytes of 128 and above (accented, Cyrillic, CJK text) make
// the signed header sum negative: the archive must still list with vorn and
// with GNU tar, and every member restore under its own name.
TEST_F(Create, NamesInUtf8OfEveryLengthReadBack) {
    struct script { const char* label; const char* character; } scripts[] = {
        {"latin", "\xc3\xa9"}, {"cyrillic", "\xd0\x96"}, {"cjk", "\xe6\xbc\xa2"}, {"emoji", "\xf0\x9f\x98\x80"}};
    mkdir("u", 0755);
    std::set<std::string> want = {"u"};
    for (const script& sc : scripts) {
        std::string dir = std::string("u/") + sc.label;
        mkdir(dir.c_str(), 0755);
        want.insert(dir);
        // Component lengths up to the file system's 255 bytes, a symbolic
        // link to each, and a path that nears the 400-byte limit.
        std::string component;
        for (size_t n = 1; component.size() + std::strlen(sc.character) <= 250; ++n) {
            component += sc.character;
            if (n % 7 != 0 && n != 16) continue;
            std::string file = dir + "/" + component;
            vorntest::write_file(file, file);
            want.insert(file);
            if (component.size() <= 100) {
                std::string link = dir + "/l" + component;
                ASSERT_EQ(symlink(component.c_str(), link.c_str()), 0);
                want.insert(link);
            }
        }
        std::string deep = dir + "/" + component;
        mkdir(deep.c_str(), 0755);
        want.insert(deep);
        std::string leaf;
        while (deep.size() + 1 + leaf.size() + std::strlen(sc.character) <= 400) leaf += sc.character;
        vorntest::write_file(deep + "/" + leaf, "deep");
        want.insert(deep + "/" + leaf);
    }

    run_result c = vorn({"cf", "u.tar", "u"});
    ASSERT_EQ(c.status, 0) << c.out;
    archive a = read("u.tar");
    ASSERT_EQ(a.error, "");
    for (const member& m : a.members) EXPECT_TRUE(m.checksum_ok) << m.name;
    EXPECT_EQ(names(a), want);

    run_result t = vorn({"tf", "u.tar"});
    EXPECT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(t.out.find("not in proper format"), std::string::npos) << t.out;
    // GNU tar lists every member whose name is shorter than the first name
    // field (longer ones it shows cut there), directories with a trailing
    // slash, and the end block as an empty line.
    run_result g = vorntest::sh("tar -tf u.tar");
    std::set<std::string> listed;
    for (size_t at = 0, end; (end = g.out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = g.out.substr(at, end - at);
        if (!line.empty() && line.back() == '/') line.pop_back();
        if (!line.empty() && line.size() < 100) listed.insert(line);
    }
    std::set<std::string> short_names;
    for (const std::string& name : want)
        if (name.size() < 100) short_names.insert(name);
    EXPECT_EQ(listed, short_names) << g.err;

    mkdir("out", 0755);
    run_result x = vorn({"xf", "u.tar", "-zWHERE=out"});
    EXPECT_EQ(x.status, 0) << x.out;
    for (const std::string& name : want) {
        struct stat st {};
        EXPECT_EQ(lstat(("out/" + name).c_str(), &st), 0) << name;
    }
}

TEST_F(Create, OutputLinesAndSummaryExactly) {
    mkdir("o", 0755);
    vorntest::write_file("o/a", "12345");
    ASSERT_EQ(link("o/a", "o/c"), 0);
    ASSERT_EQ(symlink("a", "o/b"), 0);
    run_result r = vorn({"cvf", "x.tar", "o/a", "o/c", "o/b", "nonexist"});
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(without_clock(r.out),
              "a o/a, 1 blocks\n"
              "a o/c, 1 blocks linked to o/a \n"
              "a o/b, 0 blocks\nSymbolic link to ===> a\n"
              "vorn: can't find nonexist  because...No such file or directory \n"
              "==========> Vornsafe Backup Summary <==========\n"
              "                        DATE\n"
              "\n\tFILES: 3\n\tTotal DATA: 5 bytes\n"
              "\t****>\a ERROR: 1 File NOT backed up!!\n"
              "\n\tElapsed Time: T\n");
    EXPECT_EQ(r.err,
              "Quelmark Vornsafe Enhanced Data Archiving System\n"
              "Archives files, directories and devices to tape, disk or another machine.\n"
              "Run with no arguments for the list of options.\n"
              "Excluding ===> /proc\n");

    // Kind codes, a known volume size.
    r = vorn({"cvfk", "y.tar", "2000", "o/a", "o/c", "o/b"}, "", {"VORN_VERBOSE=1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_clock(r.out),
              "af o/a, 1 blocks\n"
              "al o/c, 1 blocks linked to o/a \n"
              "as o/b, 0 blocks\nSymbolic link to ===> a\n"
              "==========> Vornsafe Backup Summary <==========\n"
              "                        DATE\n"
              "\n\tFILES: 3\n\tTotal DATA: 5 bytes\n"
              "\tActual Tape Data Written: 15.0K (Kilobytes)\n"
              "\tROOM LEFT on this Volume: 1.93Mb (Megabytes)\n"
              "\n\tElapsed Time: T\n");
}

// A backup that ends before it wrote anything leaves no empty archive and
// never empties an old one; one that writes replaces the old file whole.
TEST_F(Create, BackupThatWritesNothingLeavesTheFileAsItWas) {
    struct { const char* label; std::vector<std::string> names; } failures[] = {
        {"no names", {}},
        {"only missing names", {"missing", "also-missing"}},
    };
    for (const auto& c : failures)
        for (const char* key : {"cvf", "rvnf"}) {
            SCOPED_TRACE(std::string(c.label) + ", " + key);
            std::vector<std::string> words = {key, "new.tar"};
            words.insert(words.end(), c.names.begin(), c.names.end());
            run_result r = vorn(words);
            EXPECT_EQ(r.status, 1) << r.out;
            struct stat st {};
            EXPECT_NE(stat("new.tar", &st), 0) << "an empty archive was left";

            vorntest::write_file("old.tar", "an older archive\n");
            words[1] = "old.tar";
            r = vorn(words);
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_EQ(vorntest::read_file("old.tar"), "an older archive\n");
        }
    vorntest::write_file("old.tar", pseudo_random(100000, 3));
    vorntest::write_file("small", "small\n");
    ASSERT_EQ(vorn({"cf", "old.tar", "small"}).status, 0);
    archive a = read("old.tar");
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(vorntest::read_file("old.tar").size(), 15360u) << "the old contents were not all replaced";
}

// Whatever record size is asked for, a pipe archive keeps records of 10
// blocks (the larger records asked for only make its writes larger).
TEST_F(Create, PipeUsesRecordsOfTenBlocks) {
    const struct {
        const char* factor;
        std::size_t size;
        const char* line;
        std::size_t records;   // header, data and end blocks rounded up to 10
    } cases[] = {
        {"126", 100000, "a p/f, 196 blocks\n", 20},
        {"2048", 3000000, "a p/f, 5860 blocks\n", 587},
    };
    mkdir("p", 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        vorntest::write_file("p/f", pseudo_random(c.size, 7));
        run_result r = vorntest::sh("cd " + dir + " && " + archive_test::vorn_path + " cvfb - " + c.factor +
                                    " p | cat > p.tar");
        ASSERT_EQ(r.status, 0) << r.err;
        // With the archive on standard output, messages go to standard error.
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        std::string bytes = vorntest::read_file(dir + "/p.tar");
        EXPECT_EQ(bytes.size(), 5120u * c.records);
        archive a = archive_test::read_archive(bytes);
        EXPECT_EQ(a.error, "");
        ASSERT_EQ(a.members.size(), 2u);
        EXPECT_EQ(a.members[0].data, vorntest::read_file("p/f"));
    }
}

// A pipe of the usual 64 KB holds a quarter of one gathered write, so that
// writer and reader took turns: the archiver widens it to 1 MB; a pipe
// whose size its maker chose keeps it. The archive is the same either way.
TEST_F(Create, APipeOfTheUsualSizeIsWidenedAndAChosenSizeKept) {
    mkdir("p", 0755);
    vorntest::write_file("p/f", pseudo_random(300000, 3));
    const std::string script =
        "import fcntl, os, subprocess, sys\n"
        "r, w = os.pipe()\n"
        "chosen = int(sys.argv[2])\n"
        "if chosen: fcntl.fcntl(w, 1031, chosen)\n"
        "p = subprocess.Popen([sys.argv[1], 'cf', '-', 'p'], stdout=w, stderr=subprocess.DEVNULL)\n"
        "os.close(w)\n"
        "data = b''.join(iter(lambda: os.read(r, 65536), b''))\n"
        "print(p.wait(), fcntl.fcntl(r, 1032), len(data))\n";
    vorntest::write_file("size.py", script);
    for (const char* chosen : {"0", "131072", "16384"}) {
        run_result r = vorntest::sh("cd " + dir + " && python3 size.py " + archive_test::vorn_path + " " + chosen);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string want = std::string(chosen) == "0" ? "1048576" : chosen;
        EXPECT_EQ(r.out, "0 " + want + " 302080\n") << "pipe of " << chosen;
    }
}

// An incremental takes what changed since the master by its modification
// or its status-change time, and the whole of a directory renamed or moved
// in; nothing else.
TEST_F(Create, MasterThenIncrementalArchivesOnlyTheChange) {
    for (const char* d : {"etc", "m", "m/old", "m/old/deeper", "m/still", "m/still/busy", "away", "t", "away/t"})
        mkdir(d, 0755);
    const char* files[] = {"m/a",         "m/b",    "m/mode", "m/old/kept", "m/old/deeper/kept", "m/still/c",
                           "m/still/busy/x", "away/moved", "away/copied", "t/old", "away/t/inner"};
    for (const char* f : files) vorntest::write_file(f, f);
    for (const char* f : files) set_mtime(f, 900000000);
    // The master starts in a later second than the tree was made.
    vorntest::wait_for_next_period(1);
    run_result r = vorn({"cvMf", "master.tar", "m", "t"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Master Backup\t"), std::string::npos);
    std::string stamp = vorntest::read_file("etc/Master_backup");
    EXPECT_EQ(stamp.rfind("Master Backup\t", 0), 0u) << stamp;
    EXPECT_EQ(names(read("master.tar")).size(), 14u);

    struct change_case {
        const char* how;
        const char* command;
        std::set<std::string> taken;
    } changes[] = {
        {"a plain change", "echo changed > m/b", {"m/b"}},
        {"a chmod", "chmod 600 m/mode", {"m/mode"}},
        {"a file moved in with its old time", "mv away/moved m/moved", {"m/moved"}},
        {"a file copied in with its times", "cp -p away/copied m/copied", {"m/copied"}},
        {"a renamed directory", "mv m/old m/new",
         {"m/new", "m/new/kept", "m/new/deeper", "m/new/deeper/kept"}},
        {"an entry added to a directory whose parent kept its entries", "echo new > m/still/busy/added",
         {"m/still/busy", "m/still/busy/added"}},
        {"a directory moved in under a name given", "mv t t.gone && mv away/t t", {"t", "t/inner"}},
    };
    std::set<std::string> want{"m"};
    for (const auto& c : changes) {
        ASSERT_EQ(vorntest::sh("cd " + dir + " && " + c.command).status, 0) << c.how;
        want.insert(c.taken.begin(), c.taken.end());
    }
    r = vorn({"cvIf", "incr.tar", "m", "t"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(names(read("incr.tar")), want);

    // A stamp older than every status change takes everything.
    set_mtime("etc/Master_backup", 950000000);
    r = vorn({"cvIf", "old.tar", "m", "t"}, "", {"TZ=UTC"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("|*******==> I N C R E M E N T A L   B A C K U P <==********| LEVEL: 1\n"
                         "ALL FILES CHANGED SINCE LAST MASTER BACKUP ON Tue Feb  8 08:53:20 2000\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(names(read("old.tar")).size(), 17u);

    // Without a stamp everything is selected.
    unlink("etc/Master_backup");
    r = vorn({"cvIf", "all.tar", "m", "t"});
    EXPECT_NE(r.out.find("Cannot get ./etc/Master_backup  because...No such file or directory \n"), std::string::npos)
        << r.out;
    EXPECT_EQ(names(read("all.tar")).size(), 17u);
}

TEST_F(Create, ExclusionsByNamePatternListFileAndMount) {
    for (const char* d : {"e", "e/keep", "e/skipdir", "e/mnt", "e/ro"}) mkdir(d, 0755);
    for (const char* f : {"e/keep/x", "e/keep/y.log", "e/skipdir/z", "e/listed", "e/kept"}) vorntest::write_file(f, f);
    vorntest::write_file("list", "e/listed\n");
    ASSERT_EQ(vorntest::sh("mount -t tmpfs tmpfs " + dir + "/e/mnt && echo m > " + dir + "/e/mnt/inside").status, 0);
    ASSERT_EQ(vorntest::sh("mount -t tmpfs tmpfs " + dir + "/e/ro && echo r > " + dir + "/e/ro/inside && mount -o remount,ro " +
                           dir + "/e/ro").status,
              0);

    run_result r = vorn({"cvfEEX", "x.tar", "e/skipdir", "*.log", "list", "e"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.err.find("Excluding ===> e/skipdir\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Excluding wild-card pattern ===> *.log\n"), std::string::npos);
    EXPECT_NE(r.err.find("Excluding files listed in \"list\"\n"), std::string::npos);
    EXPECT_NE(r.err.find("Excluding file ===> e/listed\n"), std::string::npos);
    std::set<std::string> got = names(read("x.tar"));
    EXPECT_EQ(got, (std::set<std::string>{"e", "e/keep", "e/keep/x", "e/skipdir", "e/kept", "e/mnt", "e/mnt/inside", "e/ro",
                                          "e/ro/inside"}));

    // Allmounts: the walk stays on the device of the first name.
    r = vorn({"cvfE", "all.tar", "Allmounts", "e"});
    ASSERT_EQ(r.status, 0) << r.out;
    got = names(read("all.tar"));
    EXPECT_EQ(got.count("e/mnt"), 1u);
    EXPECT_EQ(got.count("e/mnt/inside"), 0u);
    EXPECT_EQ(got.count("e/ro/inside"), 0u);
    EXPECT_EQ(got.count("e/keep/y.log"), 1u);

    // Readmounts: read-only mount points keep their entry, not their contents.
    r = vorn({"cvfE", "ro.tar", "Readmounts", dir + "/e"});
    ASSERT_EQ(r.status, 0) << r.out;
    got = names(read("ro.tar"));
    EXPECT_EQ(got.count(dir + "/e/ro"), 1u);
    EXPECT_EQ(got.count(dir + "/e/ro/inside"), 0u);
    EXPECT_EQ(got.count(dir + "/e/mnt/inside"), 1u);
}

TEST_F(Create, CarbonCopyHoldsTheRunsOutput) {
    mkdir("cat", 0755);
    vorntest::write_file("f", "data");
    run_result r = vorn({"cVf", "x.tar", "f"}, "", {"VORNCAT=" + dir + "/cat"});
    ASSERT_EQ(r.status, 0) << r.out;
    time_t now = time(nullptr);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%b.%e", localtime(&now));
    std::string day = stamp;
    day.erase(std::remove(day.begin(), day.end(), ' '), day.end());
    std::string file = dir + "/cat/Backup_" + day;
    EXPECT_NE(r.err.find("A copy of the screen output will go to the catalog file:\n" + file + "\n"), std::string::npos)
        << r.err;
    std::string copy = vorntest::read_file(file);
    EXPECT_EQ(copy.rfind(std::string("Command Used:\n") + archive_test::vorn_path + " cVf x.tar f \n\n", 0), 0u) << copy;
    EXPECT_NE(copy.find("a f, 1 blocks\n"), std::string::npos);
    EXPECT_NE(copy.find("==========> Vornsafe Backup Summary <=========="), std::string::npos);
    EXPECT_EQ(copy.substr(copy.size() - 18), "\nExit Status is 0\n");
    EXPECT_EQ(r.out.find("Exit Status"), std::string::npos);
    struct stat a {}, b {};
    stat(file.c_str(), &a);
    ASSERT_EQ(stat((dir + "/cat/LAST_Backup").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);

    // A path in VORNFILE is used as it is, without the latest-copy link.
    r = vorn({"cVf", "y.tar", "f"}, "", {"VORNFILE=" + dir + "/mine.cc"});
    EXPECT_NE(vorntest::read_file(dir + "/mine.cc").find("Exit Status is 0"), std::string::npos);
}

TEST_F(Create, FileThatShrinksWhileRead) {
    // A sysfs attribute announces 4096 bytes and holds fewer (one whose
    // content stays put while other tests run: no event counters).
    std::string shrinking;
    for (const char* f : {"/sys/kernel/profiling", "/sys/power/state"}) {
        struct stat st {};
        if (stat(f, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 4096) {
            shrinking = f;
            break;
        }
    }
    if (shrinking.empty()) GTEST_SKIP() << "no sysfs attribute to read";
    std::string real = vorntest::read_file(shrinking);
    ASSERT_LT(real.size(), 4096u);
    std::string missing = std::to_string(4096 - real.size());

    // Seeking device: the header is rewritten with the size read.
    run_result r = vorn({"cvnf", "seek.tar", shrinking});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_NE(r.out.find("\nvorn: file " + shrinking + " has been shortened by " + missing +
                         " bytes!!\nAppropriate adjustments made!!\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\t****>\a ERROR: 1 File INCOMPLETELY backed up!!\n"), std::string::npos);
    archive a = read("seek.tar");
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.members.size(), 1u);
    EXPECT_EQ(a.members[0].size, real.size());
    EXPECT_EQ(a.members[0].data.substr(0, real.size()), real);

    // Non-seeking: the member keeps its announced size, filled with zeros.
    r = vorn({"cvf", "plain.tar", shrinking});
    EXPECT_EQ(r.status, 15);
    a = read("plain.tar");
    ASSERT_EQ(a.members.size(), 1u);
    EXPECT_EQ(a.members[0].size, 4096u);
    EXPECT_EQ(a.members[0].data, real + std::string(4096 - real.size(), '\0'));
}

TEST_F(Create, MemberCutAtTheEndOfAVolumeContinuesAsAnExtent) {
    std::string big = pseudo_random(300000, 11);
    vorntest::write_file("big", big);
    vorntest::write_file("small", "small\n");
    // C: the member stays plain, so its data is the file's bytes.
    run_result r = vorn({"cvnCfk", "vol.tar", "200", "small", "big", "small"}, "", {"SWITCH_VOL_CMD=mv vol.tar vol%v.tar"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nRunning SWITCH_VOL_CMD: mv vol.tar vol1.tar\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tFILES: 3\t\tTAPE VOLUMES: 2\n"), std::string::npos);

    // Volume 1 ends inside the member: its header was rewritten as extent 1.
    archive first = read("vol1.tar");
    ASSERT_EQ(first.members.size(), 2u) << first.error;
    const member& part1 = first.members[1];
    EXPECT_EQ(part1.name, "big");
    EXPECT_EQ(part1.extent_no, 1u);
    EXPECT_EQ(part1.extent_count, 2u);
    EXPECT_EQ(part1.full_size, big.size());
    EXPECT_EQ(part1.volume, 1u);
    // Volume 2 starts with the continuation header of the rest.
    archive second = read("vol.tar");
    ASSERT_EQ(second.error, "");
    ASSERT_EQ(second.members.size(), 2u);
    const member& part2 = second.members[0];
    EXPECT_EQ(part2.name, "big");
    EXPECT_EQ(part2.extent_no, 2u);
    EXPECT_EQ(part2.extent_count, 2u);
    EXPECT_EQ(part2.volume, 2u);
    EXPECT_EQ(part1.data + part2.data, big);
}

TEST_F(Create, SelectionByNamesFileRestartDateAndAppend) {
    mkdir("s", 0755);
    mkdir("s/dir", 0755);
    for (const char* f : {"s/a", "s/b", "s/c", "s/dir/inner"}) vorntest::write_file(f, f);
    for (const char* f : {"s/a", "s/b", "s/dir/inner"}) set_mtime(f, 800000000);

    // Names from standard input: listed directories without their contents.
    run_result r = vorn({"cvfF", "f.tar", "-"}, "s/a\ns/dir\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(names(read("f.tar")), (std::set<std::string>{"s/a", "s/dir"}));

    // Restart: members before the named one are skipped.
    r = vorn({"cvf", "r.tar", "-zRESTART=s/b", "s/a", "s/b", "s/c"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(names(read("r.tar")), (std::set<std::string>{"s/b", "s/c"}));

    // Files changed after a date, and modified before it: the files whose
    // modification times were set back changed their status since.
    r = vorn({"cvf", "d.tar", "-zDATE=1/1/2000", "s/a", "s/b", "s/c"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(names(read("d.tar")), (std::set<std::string>{"s/a", "s/b", "s/c"}));
    r = vorn({"cvf", "later.tar", "-zDATE=1/1/2090", "s/a", "s/b", "s/c"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(names(read("later.tar")), (std::set<std::string>{}));
    r = vorn({"cvf", "e.tar", "-zDATEBEFORE=1/1/2000", "s/a", "s/b", "s/c"});
    EXPECT_EQ(names(read("e.tar")), (std::set<std::string>{"s/a", "s/b"}));

    // Appending on a seeking device overwrites the end block.
    ASSERT_EQ(vorn({"cnf", "app.tar", "s/a"}).status, 0);
    r = vorn({"rvnf", "app.tar", "s/b"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Searching For Last File...\n\nAdding To End...\n"), std::string::npos) << r.out;
    archive a = read("app.tar");
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.members.size(), 2u);
    EXPECT_EQ(a.members[0].name, "s/a");
    EXPECT_EQ(a.members[1].name, "s/b");
    EXPECT_EQ(vorntest::read_file("app.tar").size(), 15360u);
    r = vorn({"rvf", "app.tar", "s/c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nvorn: 'r' option must use a seeking device (eg. floppy )\n"), std::string::npos) << r.out;
}

TEST_F(Create, NeverSplitStartsAMemberThatDoesNotFitOnTheNextVolume) {
    vorntest::write_file("f1", pseudo_random(60000, 1));
    vorntest::write_file("f2", pseudo_random(60000, 2));
    run_result r = vorn({"cvefk", "vol.tar", "100", "f1", "f2"}, "", {"SWITCH_VOL_CMD=mv vol.tar vol%v.tar"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("a f2, 118 blocks (NOT ENOUGH ROOM LEFT ON THIS VOLUME)\n"), std::string::npos) << r.out;
    archive first = read("vol1.tar");
    EXPECT_TRUE(first.end_block) << first.error;
    ASSERT_EQ(first.members.size(), 1u);
    EXPECT_EQ(first.members[0].name, "f1");
    archive second = read("vol.tar");
    ASSERT_EQ(second.members.size(), 1u) << second.error;
    EXPECT_EQ(second.members[0].name, "f2");
    EXPECT_EQ(second.members[0].volume, 2u);
    EXPECT_EQ(second.members[0].data, vorntest::read_file("f2"));
}

// Waits (with a generous guard) until the run's listing in "out" names the
// file "huge".
const std::string UNTIL_ARCHIVING_HUGE =
    "i=0; until grep -q 'a huge' out || [ $i -gt 1200 ]; do i=$((i+1)); sleep 0.1; done; ";

TEST_F(Create, TerminateSignalInTheBackgroundEndsThroughTheSummary) {
    // A large sparse file keeps the run busy; the signal arrives once it
    // archives the file and is acted on between two records.
    vorntest::write_file("huge", "");
    ASSERT_EQ(truncate("huge", 64LL << 30), 0);
    run_result r = vorntest::sh("cd " + dir + " && { " + archive_test::vorn_path +
                                " cvf /dev/null -zBG huge >out 2>&1 & pid=$!; " + UNTIL_ARCHIVING_HUGE +
                                "kill -TERM $pid; wait $pid; s=$?; cat out; echo \"exit=$s\"; }");
    EXPECT_NE(r.out.find("\nvorn: Program terminated with signal 15\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("==========> Vornsafe Backup Summary <=========="), std::string::npos);
    EXPECT_NE(r.out.find("exit=143\n"), std::string::npos) << r.out;
}

// A master backup stopped by a signal has not archived everything: it must
// leave the time stamp of the last complete master backup as it was, or the
// next incremental backup would skip what was never archived.
TEST_F(Create, MasterBackupEndedBySignalLeavesTheStampAlone) {
    mkdir("etc", 0755);
    vorntest::write_file("small", "small\n");
    vorntest::write_file("huge", "");
    ASSERT_EQ(truncate("huge", 64LL << 30), 0);

    run_result whole = vorn({"cMf", "/dev/null", "small"});
    ASSERT_EQ(whole.status, 0) << whole.out;
    struct stat st {};
    ASSERT_EQ(stat("etc/Master_backup", &st), 0) << "a complete master backup writes the stamp";
    set_mtime("etc/Master_backup", 1000000000);

    // The signal arrives while the second name is being archived.
    run_result r = vorntest::sh("cd " + dir + " && { " + archive_test::vorn_path +
                                " cvMf /dev/null -zBG small huge >out 2>&1 & pid=$!; " + UNTIL_ARCHIVING_HUGE +
                                "kill -TERM $pid; wait $pid; echo \"exit=$?\"; }");
    EXPECT_NE(r.out.find("exit=143\n"), std::string::npos) << r.out << vorntest::read_file("out");
    ASSERT_EQ(stat("etc/Master_backup", &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000) << "the stopped backup rewrote the stamp";
}

TEST_F(Create, FollowModeAndResetTimes) {
    mkdir("h", 0755);
    mkdir("h/dir", 0755);
    vorntest::write_file("h/file", "target data");
    ASSERT_EQ(symlink("file", "h/to_file"), 0);
    ASSERT_EQ(symlink("dir", "h/to_dir"), 0);
    run_result r = vorn({"cvhf", "h.tar", "h/to_file", "h/to_dir"});
    ASSERT_EQ(r.status, 0) << r.out;
    archive a = read("h.tar");
    ASSERT_EQ(a.members.size(), 2u) << a.error;
    EXPECT_EQ(a.members[0].type, '\0');
    EXPECT_EQ(a.members[0].data, "target data");
    // A link to a directory stays a link: the walk does not follow it.
    EXPECT_EQ(a.members[1].type, '2');
    EXPECT_EQ(a.members[1].link, "dir");

    struct timespec old[2] = {{1000000, 0}, {2000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "h/file", old, 0), 0);
    ASSERT_EQ(vorn({"caf", "a.tar", "h/file"}).status, 0);
    struct stat st {};
    stat("h/file", &st);
    EXPECT_EQ(st.st_atime, 1000000);
    EXPECT_EQ(st.st_mtime, 2000000);
}
