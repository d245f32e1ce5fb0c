// vorn.uci end to end: the installed program on real files and named pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "testsupport.h"

using namespace vorntest;

namespace {

// Runs the installed program as a child process and compares its exit status, standard output and
// standard error with exact expectations. Where a command waits for a peer on a named pipe, one
// side runs in a thread or a forked child, so that both are alive at once. The exit status carries
// meaning: 0 for success, 1 for a failed operation, 2 for a bad command line, 3 for skipped record
// lines or a pipe whose other end has gone, and for a successful -rpipe the byte it read. Tests
// with files work in a fresh temporary directory, but the base configuration test also writes and
// removes a file under /etc/default.
const char UCI[] = "/usr/lib/vorn/bin/vorn.uci";

run_result uci(const std::vector<std::string>& args, const std::string& input = "")
{
    std::vector<std::string> argv{UCI};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input);
}

// The writer's side of the shell-variable contract: escape \ ` " $, and
// double quotes around values with white space, shell characters or escapes.
std::string quote_value(const std::string& value)
{
    // Two separate decisions are made per character: whether it needs a backslash, and whether the
    // whole value needs double quotes. A single quote or a blank forces quotes but gets no
    // backslash, since it is literal inside double quotes.
    std::string escaped;
    bool needs_quotes = false;
    for (char c : value) {
        if (c == '\\' || c == '`' || c == '"' || c == '$') {
            escaped += '\\';
            needs_quotes = true;
        }
        // The cast matters because isspace is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (isspace(static_cast<unsigned char>(c)) || strchr("();'|*?[]", c) != nullptr)
            needs_quotes = true;
        escaped += c;
    }
    // a"b becomes "a\"b" with its outer quotes, plain stays as it is, and an empty value yields
    // nothing after the equals sign.
    return needs_quotes ? "\"" + escaped + "\"" : escaped;
}

}  // namespace

TEST(UciVariables, ParsesAssignmentsWithoutAShell)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/rec",
               "# a record file\n"
               "\n"
               "PLAIN=value\n"
               "  export SPACED=\"a b  c\"   # trailing comment\n"
               "SINGLE='it is $HOME `x`'\n"
               "MIXED=pre\"mid dle\"'post'\\ end\n"
               "ESCAPES=\"\\\\ \\` \\\" \\$ \\q\"\n"
               "BARE=a\\;b;echo ignored\n"
               "EMPTY=\n"
               "EMPTYQ=\"\"\n"
               "HASH=a#b\n"
               "export ONLYNAME\n"
               "echo not an assignment\n"
               "1BAD=x\n"
               "PLAIN=second\n");
    run_result r = uci({"-newvars", dir + "/rec"});
    // Lines that are no assignment at all (ONLYNAME, echo, 1BAD) are passed over without changing
    // the status, unlike the damaged lines tested further down, which give 3.
    EXPECT_EQ(r.status, 0) << r.err;
    // Comparing the whole output also fixes the order and shows that a repeated name is not
    // merged: PLAIN comes out twice, as value and then as second.
    EXPECT_EQ(r.out,
              "PLAIN=value\n"
              "SPACED=a b  c\n"
              "SINGLE=it is $HOME `x`\n"
              "MIXED=premid dlepost end\n"
              "ESCAPES=\\ ` \" $ \\q\n"
              "BARE=a;b\n"
              "EMPTY=\n"
              "EMPTYQ=\n"
              "HASH=a#b\n"
              "PLAIN=second\n");
}

// Every printable value written with the contract's quoting comes back as
// it was, and nothing in it is run.
TEST(UciVariables, QuotedValuesComeBackExactly)
{
    const std::vector<std::string> values = {
        "",         "plain",      "with blanks", "  lead and trail  ", "a\"b",       "a'b",
        "it's \"x\"", "$HOME",     "${HOME}",     "a\\b",               "trailing\\", "`touch /tmp/pwned`",
        "$(touch /tmp/pwned)", "a;b", "x|y&z", "*?[]()", "tab\there", "#not comment", "100%s %n"};
    std::string dir = make_temp_dir();
    std::string file, expected;
    // The index makes a distinct name for each value, so a mismatch in the output points at one
    // entry: values[5], a'b, is written as V5="a'b" and expected back as V5=a'b.
    for (size_t i = 0; i < values.size(); ++i) {
        file += "V" + std::to_string(i) + "=" + quote_value(values[i]) + "\n";
        expected += "V" + std::to_string(i) + "=" + values[i] + "\n";
    }
    write_file(dir + "/rec", file);
    run_result r = uci({"-newvars", dir + "/rec"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    // This file would be created by the touch commands in the values, so its absence shows that no
    // substitution took place. It must not exist before the test starts.
    EXPECT_NE(access("/tmp/pwned", F_OK), 0) << "a value was run";
}

// Lines that start as assignments but cannot be read as one are reported
// and skipped; the good lines around them still come out.
TEST(UciVariables, DamagedLinesAreReportedAndSkipped)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/rec",
               "GOOD1=1\n"
               "OPEN=\"no end\n"
               "SOPEN='no end\n"
               "CMD=$(touch /tmp/pwned)\n"
               "CONT=a\\\n"
               "GOOD2=2\n");
    run_result r = uci({"-newvars", dir + "/rec"});
    // Status 3 tells a caller that the output is usable but incomplete; a file that cannot be read
    // gives 1 and no output.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "GOOD1=1\nGOOD2=2\n");
    // The messages carry the line number between colons, counted from 1.
    for (const char* line : {":2:", ":3:", ":4:", ":5:"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << " in " << r.err;
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
}

TEST(UciVariables, MissingFileFails)
{
    run_result r = uci({"-newvars", "/tmp/no/such/file"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("/tmp/no/such/file"), std::string::npos);
}

TEST(UciVariables, BaseConfigurationWithAndWithoutFile)
{
    // Without a file argument -basecfg reads this fixed path. The %s in the value has to come
    // through untouched.
    write_file("/etc/default/vorn.cfg", "VORNDIR=/opt/vorn\nVORN_RCMD=\"ssh %s\"\n");
    std::string dir = make_temp_dir();
    write_file(dir + "/other.cfg", "VORNDIR=/elsewhere\n");
    run_result r = uci({"-basecfg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "VORNDIR=/opt/vorn\nVORN_RCMD=ssh %s\n");
    // As the shell-variable reader builds it, from /usr/bin.
    r = run({"/usr/bin/vorn.uci", "-basecfg", "/etc/default/vorn.cfg"});
    EXPECT_EQ(r.out, "VORNDIR=/opt/vorn\nVORN_RCMD=ssh %s\n");
    r = uci({"-basecfg", dir + "/other.cfg"});
    EXPECT_EQ(r.out, "VORNDIR=/elsewhere\n");
    // The removal both cleans up and sets up the last case. The checks before it are EXPECTs,
    // which do not leave the test, so the file goes even when one of them fails.
    unlink("/etc/default/vorn.cfg");
    r = uci({"-basecfg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST(UciFiles, OpenReadsAndWritesWithModes)
{
    std::string dir = make_temp_dir();
    std::string f = dir + "/data";
    // The explicit length keeps the bytes after the embedded zero; built from the literal alone,
    // the string would end after the a.
    std::string binary("a\0b\xff\n", 5);
    // 2 alone writes over the start without truncating; 493 is 0755.
    EXPECT_EQ(uci({"-open", f, "2", "384"}, binary).status, 0);
    EXPECT_EQ(read_file(f), binary);
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Two bytes are replaced and the other three stay, so the length is still 5.
    EXPECT_EQ(uci({"-open", f, "2", "493"}, "XY").status, 0);
    EXPECT_EQ(read_file(f), "XY" + binary.substr(2));
    // 6 is 2 with 4 added, and the 4 empties the file first: five bytes become three.
    EXPECT_EQ(uci({"-open", f, "6", "493"}, "new").status, 0);
    EXPECT_EQ(read_file(f), "new");
    // 10 is 2 with 8 added, and the 8 makes the input go to the end of the file.
    EXPECT_EQ(uci({"-open", f, "10", "493"}, "+more").status, 0);
    EXPECT_EQ(read_file(f), "new+more");
    // Opened with 1, the file is copied to standard output.
    run_result r = uci({"-open", f, "1", "0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "new+more");
}

TEST(UciFiles, OpenFailures)
{
    std::string dir = make_temp_dir();
    EXPECT_EQ(uci({"-open", dir + "/missing", "1", "0"}).status, 1);
    EXPECT_EQ(uci({"-open", dir + "/no/dir/x", "6", "420"}, "x").status, 1);
    // 4 without 1 or 2 asks neither to read nor to write. It must fail before the file is created,
    // which the next check confirms.
    EXPECT_EQ(uci({"-open", dir + "/x", "4", "420"}, "x").status, 1);
    EXPECT_EQ(access((dir + "/x").c_str(), F_OK), -1);
    // A flag word that is not a number counts as a command line error (2), not as a failed open
    // (1).
    EXPECT_EQ(uci({"-open", dir + "/x", "two", "420"}).status, 2);
}

TEST(UciFiles, StatRepliesWithNumbers)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/f", "12345", 0640);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/f").c_str(), &st), 0);
    run_result r = uci({"-stat", dir + "/f"});
    EXPECT_EQ(r.status, 0);
    // The mode is printed in decimal and includes the file type bits: a regular file with
    // permissions 0640 has st_mode 0100640, printed as 33184. Taking the expected times beforehand
    // works because stat itself changes none of them.
    EXPECT_EQ(r.out, "VU_RETCODE=0\n"
                     "VU_DEV=" + std::to_string(st.st_dev) + "\n"
                     "VU_INO=" + std::to_string(st.st_ino) + "\n"
                     "VU_MODE=" + std::to_string(st.st_mode) + "\n"
                     "VU_NLINK=1\n"
                     "VU_UID=" + std::to_string(st.st_uid) + "\n"
                     "VU_GID=" + std::to_string(st.st_gid) + "\n"
                     "VU_RDEV=0\n"
                     "VU_SIZE=5\n"
                     "VU_ATIME=" + std::to_string(st.st_atime) + "\n"
                     "VU_MTIME=" + std::to_string(st.st_mtime) + "\n"
                     "VU_CTIME=" + std::to_string(st.st_ctime) + "\n");
    r = uci({"-stat", dir + "/missing"});
    EXPECT_EQ(r.status, 1);
    // On failure the return code is the sole line, so a reader must check it before using the
    // other variables.
    EXPECT_EQ(r.out, "VU_RETCODE=-1\n");
}

TEST(UciFiles, RenameReplacesTheTarget)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/a", "new");
    write_file(dir + "/b", "old");
    EXPECT_EQ(uci({"-rename", dir + "/a", dir + "/b"}).status, 0);
    EXPECT_EQ(read_file(dir + "/b"), "new");
    EXPECT_EQ(access((dir + "/a").c_str(), F_OK), -1);
    // The source is gone after the first rename. The second one has to fail and leave the target
    // as it is.
    EXPECT_EQ(uci({"-rename", dir + "/a", dir + "/b"}).status, 1);
    EXPECT_EQ(read_file(dir + "/b"), "new");
}

TEST(UciFiles, PathResolvesLinks)
{
    std::string dir = make_temp_dir();
    sh("mkdir " + dir + "/real && ln -s real " + dir + "/link");
    // Resolved step by step, link leads to real, .. leads from there back to dir, and link leads
    // to real again. The expectation relies on dir itself having no links in its path.
    run_result r = uci({"-path", dir + "/link/../link"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "VU_CWD=\"" + dir + "/real\"\n");
    r = uci({"-path", dir + "/missing"});
    EXPECT_EQ(r.status, 1);
    // A path that cannot be resolved is still printed as it was given, so the status alone tells
    // the two outcomes apart.
    EXPECT_EQ(r.out, "VU_CWD=\"" + dir + "/missing\"\n");
}

TEST(UciFiles, LabelGivesTheMediumsFirstRecord)
{
    std::string dir = make_temp_dir();
    std::string medium(20 * 512, '\0');
    // The pattern repeats after 26 bytes, which does not divide 512, so output starting at a
    // neighbouring block would differ from the expected text.
    for (size_t i = 0; i < medium.size(); ++i)
        medium[i] = static_cast<char>('a' + i % 26);
    write_file(dir + "/medium", medium);
    run_result r = uci({"-label", dir + "/medium", "4", "2048"});
    EXPECT_EQ(r.status, 0);
    // Four blocks of 512 bytes are 2048 bytes, taken from the start of a medium of 10240.
    EXPECT_EQ(r.out, medium.substr(0, 4 * 512));
    // With both sizes 0 the length falls back to 512 + 987 = 1499 bytes.
    r = uci({"-label", dir + "/medium", "0", "0"});
    EXPECT_EQ(r.out, medium.substr(0, 512 + 987)) << "room for the old binary label after its header";
    write_file(dir + "/short", "tiny");
    // A medium shorter than the requested length is no error: the bytes that exist are printed.
    EXPECT_EQ(uci({"-label", dir + "/short", "20", "10240"}).out, "tiny");
    EXPECT_EQ(uci({"-label", dir + "/missing", "20", "10240"}).status, 1);
}

TEST(UciPipes, CreateWriteReadRemove)
{
    std::string dir = make_temp_dir();
    std::string p = dir + "/request";
    ASSERT_EQ(uci({"-cpipe", p}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(uci({"-cpipe", p}).status, 0);  // already there

    for (char byte : {'F', 'S', 'N'}) {
        run_result reader;
        // The reader and the writer each wait for the other side of the pipe, so the reader needs
        // its own thread; run one after the other, they would not meet.
        std::thread t([&] { reader = uci({"-rpipe", p}); });
        run_result writer = uci({"-wpipe", p, std::string(1, byte)});
        // The thread fills in reader, so it has to be joined before the result is looked at.
        t.join();
        EXPECT_EQ(writer.status, 0) << writer.err;
        // The byte received is the exit status itself: 'F' gives 70, 'S' gives 83 and 'N' gives
        // 78.
        EXPECT_EQ(reader.status, byte);
    }
    EXPECT_EQ(uci({"-dpipe", p}).status, 0);
    EXPECT_EQ(access(p.c_str(), F_OK), -1);
    EXPECT_EQ(uci({"-dpipe", p}).status, 1);
}

// A writer that opens the pipe and closes it without a byte does not end
// the reader's wait; the byte after it does.
TEST(UciPipes, ReaderWaitsForAByte)
{
    std::string dir = make_temp_dir();
    std::string p = dir + "/answer";
    ASSERT_EQ(uci({"-cpipe", p}).status, 0);
    run_result reader;
    // One reader runs across both writers below. If it took the end of file left by the first one
    // for an answer, its status would not be 83, the code of 'S'.
    std::thread t([&] { reader = uci({"-rpipe", p}); });
    // The open for writing waits for the reader's open.
    sh(": > " + p);
    EXPECT_EQ(uci({"-wpipe", p, "S"}).status, 0);
    t.join();
    EXPECT_EQ(reader.status, 'S');
}

// Whether process pid has path open.
bool has_open(pid_t pid, const std::string& path)
{
    // The entries of /proc/PID/fd are links to the open files, and ls prints each as "-> target".
    // grep -F takes the path literally, and -- keeps the leading dash of the pattern from being
    // read as an option. The status is that of grep, the last command of the pipeline. The path
    // stands in single quotes and so must contain none.
    return sh("ls -l /proc/" + std::to_string(pid) + "/fd 2>/dev/null | grep -qF -- '-> " + path + "'").status == 0;
}

// The exit status of child, once it ended within a minute; -1 otherwise
// (it is killed then).
int exit_within_a_minute(pid_t child)
{
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended. That
    // successful call also reaps the child, so status is filled in exactly once.
    if (!eventually([&] { return waitpid(child, &status, WNOHANG) == child; })) {
        kill(child, SIGKILL);
        // After SIGKILL the blocking wait returns soon and leaves no zombie behind.
        waitpid(child, &status, 0);
        return -1;
    }
    // A death by signal is reported in the same form as run_result::status, for example 137 for
    // signal 9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t start_uci(const std::vector<std::string>& args)
{
    // Unlike run, this returns while the command is still going, so that the caller can act on it
    // in the meantime. The caller has to reap the child.
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(UCI)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(UCI, argv.data());
        // Reached when execv fails. _exit leaves out the exit handlers and stdio buffers copied
        // from the test program, which would otherwise run or be written twice.
        _exit(127);
    }
    return child;
}

// The pipe belongs to a job that holds it open while it may answer: the
// job killed, a reader waiting for its answer, and a writer with nobody to
// read its request, end with "the other end has gone" (3) within seconds
// instead of waiting for ever.
TEST(UciPipes, WaitsEndWhenTheOwnerOfThePipeIsGone)
{
    std::string dir = make_temp_dir();
    std::string p = dir + "/1.w";
    ASSERT_EQ(uci({"-cpipe", p}).status, 0);
    struct peer_case {
        const char* name;
        std::vector<std::string> args;
        bool owner_first;  // the owner holds the pipe when the command starts
    } cases[] = {
        {"reader of a killed owner", {"-rpipe", p}, true},
        {"writer without reader", {"-wpipe", p, "N"}, false},
    };
    for (const auto& c : cases) {
        pid_t owner = 0;
        if (c.owner_first) {
            // This anonymous pipe tells the test that the owner has opened the named pipe; without
            // it the command might start first.
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            owner = fork();
            if (owner == 0) {
                // Opening a FIFO with O_RDWR does not wait for a peer on Linux, and it makes the
                // owner a reader and a writer at the same time. It then sleeps until it is killed.
                if (open(p.c_str(), O_RDWR) >= 0 && write(ready[1], "x", 1) == 1)
                    pause();
                _exit(1);
            }
            char byte;
            ASSERT_EQ(read(ready[0], &byte, 1), 1) << c.name;
            close(ready[0]);
            close(ready[1]);
        }
        const pid_t command = start_uci(c.args);
        // owner is 0 in the case without one, and kill with pid 0 would signal the whole process
        // group of the test.
        if (owner != 0) {
            // The owner may die only after the command has opened the pipe. Killed earlier, it
            // would leave a command that never met an owner, which is a different case.
            ASSERT_TRUE(eventually([&] { return has_open(command, p); })) << c.name;
            kill(owner, SIGKILL);
            waitpid(owner, nullptr, 0);
        }
        EXPECT_EQ(exit_within_a_minute(command), 3) << c.name;
    }
}

// The status channel carries the operator's wake-up byte: nobody but its
// owner may open it, whatever the creator's file-creation mask; a pipe
// made open by an earlier release is closed to others, too.
TEST(UciPipes, APipeIsOpenToItsOwnerOnly)
{
    std::string dir = make_temp_dir();
    for (const char* mask : {"000", "022", "077"}) {
        const std::string p = dir + "/channel" + mask;
        // The mask is set in the shell and inherited by the program, so the mask of the test
        // process stays as it is.
        EXPECT_EQ(sh(std::string("umask ") + mask + " && " + UCI + " -cpipe " + p).status, 0) << mask;
        struct stat st {};
        // lstat examines the name itself and does not follow a link.
        ASSERT_EQ(lstat(p.c_str(), &st), 0) << mask;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << mask;
    }
    const std::string old = dir + "/old";
    ASSERT_EQ(mkfifo(old.c_str(), 0666), 0);
    // mkfifo reduces its mode by the current mask; chmod does not, so the pipe starts from exactly
    // 0644.
    ASSERT_EQ(chmod(old.c_str(), 0644), 0);
    EXPECT_EQ(uci({"-cpipe", old}).status, 0);
    struct stat st {};
    ASSERT_EQ(lstat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(UciPipes, MissingPipeIsNotCreatedByWriting)
{
    std::string dir = make_temp_dir();
    // A plain redirection in a shell would create a regular file here; the next check makes sure
    // that none appears.
    EXPECT_EQ(uci({"-wpipe", dir + "/none", "F"}).status, 1);
    EXPECT_EQ(access((dir + "/none").c_str(), F_OK), -1);
    EXPECT_EQ(uci({"-rpipe", dir + "/none"}).status, 1);
    write_file(dir + "/plain", "x");
    // -cpipe accepts an existing name when it is a pipe, but not when it is another kind of file.
    EXPECT_EQ(uci({"-cpipe", dir + "/plain"}).status, 1);
}

// Whoever could put another file under a pipe's name must not get a byte
// written into it, nor have its contents taken as the answer.
TEST(UciPipes, OnlyNamedPipesAreWrittenOrRead)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/plain", "Sxx");
    ASSERT_EQ(uci({"-cpipe", dir + "/fifo"}).status, 0);
    ASSERT_EQ(symlink((dir + "/plain").c_str(), (dir + "/to_plain").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/fifo").c_str(), (dir + "/to_fifo").c_str()), 0);
    // Even a link to a real pipe is refused, so the check is on the name and not on what it leads
    // to. As the commands refuse at once, no peer is needed on the other side.
    for (const char* name : {"/plain", "/to_plain", "/to_fifo"}) {
        run_result w = uci({"-wpipe", dir + name, "N"});
        EXPECT_EQ(w.status, 1) << name;
        EXPECT_NE(w.err.find("not a named pipe"), std::string::npos) << name << w.err;
        EXPECT_EQ(uci({"-rpipe", dir + name}).status, 1) << name;
    }
    // The content begins with S so that reading it would look like a real answer, with status 83
    // where 1 is expected.
    EXPECT_EQ(read_file(dir + "/plain"), "Sxx");
}

TEST(UciOptions, VersionAndCommandLineErrors)
{
    run_result r = uci({"-version"});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match just at the start, which makes this a test for a prefix.
    EXPECT_EQ(r.out.rfind("VERSION=\"", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("VU_RETCODE="), std::string::npos);
    r = uci({"-nosuch"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Unknown option"), std::string::npos);
    // No option, a missing operand and one operand too many are all command line errors.
    EXPECT_EQ(uci({}).status, 2);
    EXPECT_EQ(uci({"-stat"}).status, 2);
    EXPECT_EQ(uci({"-rename", "a"}).status, 2);
    EXPECT_EQ(uci({"-newvars", "a", "b"}).status, 2);
}
