// Putting the files in place: previous versions, the archive, the
// configuration backup, the binary set and the set-up script, with values
// from outside that must reach the commands as data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "dist_archive.h"
#include "installer.h"
#include "installer_fixture.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;
using installer_test::scripted_ui;

// The set-up script of the test archives: logs its working directory and
// arguments and exits with VORN_INIT_EXIT.
const char* const SETUP_SCRIPT =
    "#!/bin/sh\n"
    "{ echo \"cwd=$(pwd)\"; echo \"args=$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;\n"
    "  [ -f /etc/default/vorn.cfg ] && echo cfg=present || echo cfg=absent; } > /tmp/setup.log\n"
    "exit \"${VORN_INIT_EXIT:-0}\"\n";

// stat follows links, so a link that points nowhere counts as missing, as does a path that cannot
// be reached.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The marker file is made by the touch commands hidden in the odd values below. It exists only if
// a shell has taken one of those values for a command.
bool shell_ran()
{
    return exists("/tmp/ran");
}

struct install_run {
    int result = -1;
    install_state state;
    scripted_ui ui;
};

// Each test fills tree_ with files, packs them with archive() and installs the result with
// install() in a child. The set-up script carried by the archive leaves a log, and the tests
// compare that log, the transcript and the pages shown.
class InstallFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Version and configuration files are removed, since the installer acts on them and each
        // test has to start as a first installation.
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/bin /usr/lib/vorn/config /etc/default && "
                               "rm -f /usr/lib/vorn/config/vorn.vers /etc/default/vorn.cfg /etc/default/vorn.cfg00 "
                               "/tmp/init.vorn.err")
                      .status,
                  0);
        tree_ = vorntest::make_temp_dir();
        // Every archive made from the tree carries this script. It reports how it was called, and
        // its exit status can be chosen from outside.
        add_file("usr/lib/vorn/bin/vorn.init", SETUP_SCRIPT, 0755);
    }
    // rel is relative to the tree and has no leading slash. The path stands between single quotes
    // in the shell command, so it must not contain one itself; the content goes through write_file
    // and may hold anything.
    void add_file(const std::string& rel, const std::string& content, int mode = 0644)
    {
        ASSERT_EQ(vorntest::sh("mkdir -p \"$(dirname '" + tree_ + "/" + rel + "')\"").status, 0);
        vorntest::write_file(tree_ + "/" + rel, content, mode);
    }
    // The tree as an archive at path.
    std::string archive(const std::string& path = "/tmp/dist.tar")
    {
        // The directory is what precedes the last slash: "/tmp/dist.tar" gives "/tmp". The path
        // needs a slash, because without one the whole name would be taken and made as a
        // directory.
        const std::string dir = path.substr(0, path.rfind('/'));
        EXPECT_EQ(vorntest::run({"mkdir", "-p", dir}).status, 0);
        // Commands run from a list of arguments here, so odd characters in the path reach mkdir
        // and tar unchanged. Only usr is packed; a test that needs etc calls tar itself.
        EXPECT_EQ(vorntest::run({"tar", "cf", path, "-C", tree_, "usr"}).status, 0);
        return path;
    }
    // install_files in a child process; the state and the pages come back
    // through the child's exit status and the files it leaves.
    static int install(const std::string& archive_path, bool terse, std::deque<int> answers = {}, int list_answer = 0)
    {
        return in_child([&] {
            install_state state;
            scripted_ui ui;
            ui.page_answers = answers;
            ui.list_answer = list_answer;
            state.terse = terse ? 1 : 0;
            // A terse run has no user interface, so its page log comes out empty.
            if (!terse)
                state.ui = &ui;
            state.archive_path = archive_path;
            const int result = install_files(state);
            std::string pages;
            for (const std::string& page : ui.pages)
                pages += page + "\n--\n";
            vorntest::write_file("/tmp/pages.log", pages);
            // Packs the outcome into one number: 110 is result 1 with abort, 11 is result 0 with
            // abort and exit status 11, and 2 is added for large-file binaries. An exit status
            // ends at 255, so this holds for results up to 2.
            return result * 100 + state.abort * 10 + (state.exit_status == 11 ? 1 : 0) + (state.info.largefile ? 2 : 0);
        });
    }
    static std::string setup_log() { return vorntest::read_file("/tmp/setup.log"); }
    static std::string pages() { return vorntest::read_file("/tmp/pages.log"); }

    std::string tree_;
};

TEST_F(InstallFiles, FirstInstallation)
{
    EXPECT_EQ(install(archive(), true), 0);
    // The script starts in the root directory, gets no arguments without a choice file, and finds
    // no configuration yet.
    EXPECT_EQ(setup_log(), "cwd=/\nargs=0\ncfg=absent\n");
    EXPECT_TRUE(exists("/usr/lib/vorn/bin/vorn.cfg")) << "the bootstrap configuration";
    const std::string transcript = vorntest::read_file("/tmp/init.vorn.err");
    EXPECT_NE(transcript.find("usr/lib/vorn/bin/vorn.init"), std::string::npos) << "tar's listing\n" << transcript;
}

TEST_F(InstallFiles, OutsideValuesRunNothing)
{
    // Holds a blank, a semicolon, both forms of command substitution and both kinds of quotes. If
    // a shell read it as code, /tmp/ran would be created.
    const std::string odd = "a b;$(touch /tmp/ran)`touch /tmp/ran`'\"";
    // The archive path, and a relative one from a directory of that name.
    EXPECT_EQ(install(archive("/tmp/" + odd + "/dist.tar"), true), 0);
    EXPECT_EQ(setup_log(), "cwd=/\nargs=0\ncfg=absent\n");
    // The directory is changed in an outer child, so the test program keeps its own. The child
    // started by install() inherits it and has to find the relative path there; 99 tells a failed
    // chdir from an installation result.
    EXPECT_EQ(in_child([&] { return chdir(("/tmp/" + odd).c_str()) == 0 ? install("./dist.tar", true) : 99; }), 0);
    // $RootDir.
    const std::string root = "/tmp/root " + odd;
    ASSERT_EQ(vorntest::run({"mkdir", "-p", root + "/usr/lib/custom"}).status, 0);
    // The child inherits the variable. It is taken back right after the run, because the
    // installation further down expects the script to start in "/".
    setenv("RootDir", root.c_str(), 1);
    EXPECT_EQ(install(archive(), true), 0);
    unsetenv("RootDir");
    EXPECT_EQ(setup_log(), "cwd=" + root + "\nargs=0\ncfg=absent\n");
    EXPECT_TRUE(exists(root + "/usr/lib/vorn/bin/vorn.init"));
    // The value of a choice reaches the set-up script as one word.
    add_file("usr/lib/vorn/config/vorn.instopts", "Which binaries?\nStandard\n1\nOdd\n" + odd + "\n");
    // Item 1 is the second one on the list, whose value is the odd text. The log must show args=1,
    // since splitting at the blank would give more.
    EXPECT_EQ(install(archive(), false, {}, 1), 0);
    EXPECT_EQ(setup_log(), "cwd=/\nargs=1\n[" + odd + "]\ncfg=absent\n");
    EXPECT_FALSE(shell_ran());
}

TEST_F(InstallFiles, FailuresAreInstallationFailed)
{
    struct {
        const char* what;
        std::string archive_content;  // "" keeps the good archive
        const char* init_exit;
        // The damaged content is 26 characters long with its newline, which is the byte where the
        // message says the archive ends.
        const char* status_line;
    } cases[] = {
        {"damaged archive", "this is not a tar archive\n", nullptr,
         "the distribution archive is damaged, nothing was installed: /tmp/dist.tar: ends at byte 26, before its "
         "end-of-archive block\nFAILED: exit code is 1\n"},
        {"set-up script fails", "", "3", "FAILED: exit code is 3\n"},
    };
    for (const auto& c : cases) {
        // The logs of the previous row are removed, so a transcript found afterwards was written
        // by this run.
        unlink("/tmp/setup.log");
        unlink("/tmp/init.vorn.err");
        std::string path = archive();
        if (!c.archive_content.empty())
            vorntest::write_file(path, c.archive_content);
        // Read by the set-up script of the archive, which exits with this value.
        if (c.init_exit != nullptr)
            setenv("VORN_INIT_EXIT", c.init_exit, 1);
        // The capture works on the file descriptors, which the child inherits, so what the
        // installer prints there is caught as well.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int result = install(path, true);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        unsetenv("VORN_INIT_EXIT");
        // The same code for both rows: result 1 with abort, and an exit status other than 11,
        // which would mean that the user left.
        EXPECT_EQ(result, 110) << c.what << ": 1, abort";
        EXPECT_NE(out.find("INSTALLATION FAILED\n"), std::string::npos) << c.what << "\n" << out;
        EXPECT_NE(err.find(c.status_line), std::string::npos) << c.what << "\n" << err;
        EXPECT_FALSE(vorntest::read_file("/tmp/init.vorn.err").empty()) << c.what << ": transcript";
    }
}

TEST_F(InstallFiles, ConfigurationIsKeptAsVornCfg00)
{
    // Present at the start: copied, and the copy is not overwritten.
    vorntest::write_file("/etc/default/vorn.cfg", "OLD=1\n");
    // The log says cfg=present, so the configuration was copied and the original was still in
    // place for the set-up script.
    EXPECT_EQ(install(archive(), true), 0);
    EXPECT_EQ(vorntest::read_file("/etc/default/vorn.cfg00"), "OLD=1\n");
    EXPECT_EQ(setup_log(), "cwd=/\nargs=0\ncfg=present\n");

    // Absent at the start, brought by the archive: moved aside before the
    // set-up script runs.
    ASSERT_EQ(vorntest::sh("rm -f /etc/default/vorn.cfg /etc/default/vorn.cfg00").status, 0);
    ASSERT_EQ(vorntest::sh("mkdir -p '" + tree_ + "/etc/default' && echo NEW=1 > '" + tree_ + "/etc/default/vorn.cfg'").status,
              0);
    const std::string path = "/tmp/with-cfg.tar";
    // Packed by hand because archive() leaves out etc.
    ASSERT_EQ(vorntest::run({"tar", "cf", path, "-C", tree_, "usr", "etc"}).status, 0);
    EXPECT_EQ(install(path, true), 0);
    EXPECT_EQ(vorntest::read_file("/etc/default/vorn.cfg00"), "NEW=1\n");
    // cfg=absent shows that the file from the archive had already been moved away when the script
    // looked.
    EXPECT_EQ(setup_log(), "cwd=/\nargs=0\ncfg=absent\n");
}

// Three answers to an earlier installation: none found goes straight on, a recent one gives a last
// warning that can be left, and a very old one must be removed first. A terse run passes the
// warning by but does not remove anything.
TEST_F(InstallFiles, PreviousVersions)
{
    struct {
        const char* version;  // nullptr: no vorn.vers
        bool terse;
        std::deque<int> answers;
        // In the encoding of install(), 11 means that the user left on a page and 110 that the
        // installation failed.
        int result;
        bool setup_ran;
        const char* page;  // a page that must be shown, or nullptr for none
    } cases[] = {
        {nullptr, false, {}, 0, true, nullptr},
        {"01.01.02\n", false, {}, 0, true, "This is your last chance"},
        {"01.01.02\n", false, {PAGE_EXIT}, 11, false, "This is your last chance"},
        {"01.01.02\n", true, {}, 0, true, nullptr},
        // Terse: a very old version is not removed, the installation fails.
        {"01.00.07\n", true, {}, 110, false, nullptr},
        {"01.00.07\n", false, {PAGE_EXIT}, 11, false, "must be removed"},
    };
    for (const auto& c : cases) {
        // Without this, a log from an earlier row would make it look as if the set-up script had
        // run.
        unlink("/tmp/setup.log");
        if (c.version != nullptr)
            vorntest::write_file("/usr/lib/vorn/config/vorn.vers", c.version);
        else
            unlink("/usr/lib/vorn/config/vorn.vers");
        const std::string label = std::string(c.version ? c.version : "none") + (c.terse ? " terse" : "");
        EXPECT_EQ(install(archive(), c.terse, c.answers), c.result) << label;
        EXPECT_EQ(exists("/tmp/setup.log"), c.setup_ran) << label;
        if (c.page != nullptr) {
            EXPECT_NE(pages().find(c.page), std::string::npos) << label << "\n" << pages();
        } else if (!c.terse) {
            EXPECT_EQ(pages().find("last chance"), std::string::npos) << label;
        }
        if (c.version != nullptr && c.result == 110) {
            // The version file must still be there after the terse failure, so that a later
            // full-screen run can still recognise the old release.
            EXPECT_EQ(vorntest::read_file("/usr/lib/vorn/config/vorn.vers"), c.version) << "nothing removed";
        }
    }
}

// The removal script of a very old release lies below $RootDir, wherever
// the installer was started; when it fails nothing is installed.
TEST_F(InstallFiles, RemovalScriptOfAVeryOldRelease)
{
    // An unrelated directory to start from, so a removal script looked up relative to the working
    // directory would not be found.
    const std::string elsewhere = vorntest::make_temp_dir();
    struct {
        const char* rmv_exit;
        int result;
        bool setup_ran;
    } cases[] = {{nullptr, 0, true}, {"5", 110, false}};
    for (const auto& c : cases) {
        unlink("/tmp/setup.log");
        vorntest::write_file("/usr/lib/vorn/config/vorn.vers", "01.00.07\n");
        // Makes the removal script fail in the second row. The installation must then stop before
        // the set-up script runs.
        if (c.rmv_exit != nullptr)
            setenv("VORN_RMV_EXIT", c.rmv_exit, 1);
        const std::string path = archive();
        const int result = in_child([&] { return chdir(elsewhere.c_str()) == 0 ? install(path, false) : 99; });
        unsetenv("VORN_RMV_EXIT");
        EXPECT_EQ(result, c.result) << (c.rmv_exit ? c.rmv_exit : "0");
        EXPECT_EQ(exists("/tmp/setup.log"), c.setup_ran);
        // Checked in both rows: the removal script's output belongs in the transcript whether it
        // succeeds or not.
        EXPECT_NE(vorntest::read_file("/tmp/init.vorn.err").find("vorn.rmv: removing"), std::string::npos);
        if (c.rmv_exit == nullptr) {
            EXPECT_NE(vorntest::read_file("/usr/lib/vorn/config/vorn.vers"), "01.00.07\n") << "removed, then installed";
        } else {
            EXPECT_NE(pages().find("REMOVAL FAILED"), std::string::npos) << pages();
        }
    }
}

// The first line is the question, and after it lines come in pairs of item and value. An item
// whose value line is missing is dropped. A file with just the question still shows the list but
// gives the script no argument.
TEST_F(InstallFiles, ChoiceFiles)
{
    const std::string choices = "usr/lib/vorn/config/vorn.instopts";
    struct {
        const char* file;  // nullptr: no choice file
        // -1 means nothing is known from before. In the last row 0 is known, so the list is not
        // shown, the answer 1 is ignored and the script gets the value "1".
        int largefile;     // install_state.largefile before
        int answer;        // the list item chosen
        const char* args;  // what the set-up script got
        std::vector<std::string> items;
        bool window;  // the list was shown
    } cases[] = {
        {nullptr, -1, 0, "args=0\n", {}, false},
        {"", -1, 0, "args=0\n", {}, false},
        {"Which set?\n", -1, 0, "args=0\n", {}, true},
        {"Which set?\nStandard\n1\nLarge files\n2\n", -1, 1, "args=1\n[2]\n", {"Standard", "Large files"}, true},
        {"Which set?\nStandard\n1\nLarge files\n", -1, 0, "args=1\n[1]\n", {"Standard"}, true},
        {"Which set?\nStandard\n1\nLarge files\n2\n", 0, 1, "args=1\n[1]\n", {}, false},
    };
    for (const auto& c : cases) {
        // Removes the choice file from the tree and from the installed place, so that the row
        // without one does not meet that of the row before.
        ASSERT_EQ(vorntest::sh("rm -rf '" + tree_ + "/usr/lib/vorn/config' /usr/lib/vorn/config/vorn.instopts").status, 0);
        if (c.file != nullptr)
            add_file(choices, c.file);
        const std::string path = archive();
        const int status = in_child([&] {
            install_state state;
            scripted_ui ui;
            ui.list_answer = c.answer;
            // A text that no choice file contains. If it is still there afterwards, the list was
            // not shown, which an empty question could not tell apart.
            ui.list_question = "(not shown)";
            state.ui = &ui;
            state.archive_path = path;
            state.largefile = c.largefile;
            if (install_files(state) != 0)
                return 1;
            const bool shown = ui.list_question != "(not shown)";
            // The items must match in every row; the question is compared only if the list was
            // shown. A 2 means that one of these differs, while a 1 means that the installation
            // itself failed.
            return shown == c.window && ui.list_items == c.items && (!shown || ui.list_question == "Which set?") ? 0
                                                                                                              : 2;
        });
        const char* label = c.file ? c.file : "(none)";
        EXPECT_EQ(status, 0) << label;
        EXPECT_EQ(setup_log(), std::string("cwd=/\n") + c.args + "cfg=absent\n") << label;
        EXPECT_FALSE(exists("/usr/lib/vorn/config/vorn.instopts")) << label << ": the choice file is removed";
    }
}

// A binary set given by hand beats the remembered one: "2" over 0 gives large files. Without it
// the remembered value decides, and with nothing remembered large files are the default.
TEST_F(InstallFiles, TerseBinarySet)
{
    add_file("usr/lib/vorn/config/vorn.instopts", "Which set?\nStandard\n1\nLarge files\n2\n");
    struct {
        const char* binary_set;
        int largefile;
        const char* args;
        const char* printed;
        int largefile_field;
    } cases[] = {
        {"", -1, "[2]", "Defaulting to Large-File Binaries\n", 1},
        {"1", -1, "[1]", "", 0},
        {"2", 0, "[2]", "Manually Selected Large-File Binaries\n", 1},
        {"", 1, "[2]", "Using Large-File Binaries from Previous Install\n", 1},
        {"", 0, "[1]", "", 0},
    };
    for (const auto& c : cases) {
        const std::string path = archive();
        testing::internal::CaptureStdout();
        const int status = in_child([&] {
            install_state state;
            state.terse = 1;
            state.archive_path = path;
            state.binary_set = c.binary_set;
            state.largefile = c.largefile;
            return install_files(state) == 0 && state.info.largefile == c.largefile_field ? 0 : 1;
        });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << c.args;
        EXPECT_NE(setup_log().find(std::string("args=1\n") + c.args + "\n"), std::string::npos) << c.args;
        // Rows with an empty text check no output; a search for it would match whatever was
        // printed.
        if (*c.printed != '\0') {
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        }
        // This differs from a full-screen run, which removes the file after the choice.
        EXPECT_TRUE(exists("/usr/lib/vorn/config/vorn.instopts")) << "a terse run keeps the choice file";
    }
}

}  // namespace

namespace {

// The completeness check of a distribution archive, on a small archive of
// a directory, a 5000-byte and a 3000-byte file (headers at 0, 512 and
// 6144; the data ends at 9728, then the end-of-archive blocks) cut or
// changed at the places where tar itself takes what is left for an
// archive.
TEST(DistributionArchive, IsCompleteOnlyWithEveryMemberAndItsEnd)
{
    const std::string dir = vorntest::make_temp_dir();
    // The byte positions used below depend on the order of the members, so tar is told to sort
    // them by name.
    ASSERT_EQ(vorntest::sh("cd " + dir + " && mkdir d && head -c 5000 /dev/zero | tr '\\0' a > d/a && "
                           "head -c 3000 /dev/zero | tr '\\0' b > d/b && tar cf whole.tar --sort=name d")
                  .status,
              0);
    const std::string whole = vorntest::read_file(dir + "/whole.tar");
    // Stops the test if the layout is not as expected. Headers take 512 bytes and data is filled
    // up to whole blocks of 512: 5000 becomes 5120, so the second file's header is at 512 + 512 +
    // 5120 = 6144. 3000 becomes 3072, so the data ends at 6144 + 512 + 3072 = 9728.
    ASSERT_EQ(whole.substr(512, 3), "d/a");
    ASSERT_EQ(whole.substr(6144, 3), "d/b");
    std::string bad_checksum = whole;
    // One changed bit is enough, since the checksum stored in the header covers the mode field
    // too.
    bad_checksum[6144 + 100] ^= 1;  // a mode bit of d/b's header
    std::string bad_size = whole;
    // The size field starts at offset 124 and holds octal digits. 3000 is 5670 in octal, so the
    // field was 00000005670 and the x takes the place of the 5.
    bad_size.replace(6144 + 124, 11, "0000000x670");
    // The cuts follow the layout: 10240 is 9728 plus one end block, which is enough, while 9728
    // alone is not. At 6144 no member is cut, so only the missing end block gives the damage away.
    // 1024 + 164 leaves 164 of the first file's 5000 bytes.
    struct {
        const char* what;
        std::string content;
        bool complete;
        // A part of the expected message. The complete rows have "", which matches whatever is in
        // why.
        const char* why;
    } cases[] = {
        {"the whole archive", whole, true, ""},
        {"only the first end block", whole.substr(0, 10240), true, ""},
        {"empty", "", false, "ends at byte 0, before its end-of-archive block"},
        {"within the first header", whole.substr(0, 300), false, "ends at byte 300"},
        {"a partial block after the second header", whole.substr(0, 1024 + 164), false,
         "the member whose header is at byte 512 is cut short"},
        {"at the boundary after the first file", whole.substr(0, 6144), false, "ends at byte 6144"},
        {"inside the last file", whole.substr(0, 8000), false, "the member whose header is at byte 6144 is cut short"},
        {"no end-of-archive block", whole.substr(0, 9728), false, "ends at byte 9728"},
        {"a damaged header", bad_checksum, false, "the header at byte 6144 is damaged"},
        {"a size that is no number", bad_size, false, "the header at byte 6144 is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/case.tar";
        vorntest::write_file(path, c.content);
        std::string why;
        EXPECT_EQ(archive_is_complete(path, why), c.complete) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // An archive that cannot be opened is reported as not complete, with the system's error text
    // as the reason.
    std::string why;
    EXPECT_FALSE(archive_is_complete(dir + "/missing.tar", why));
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

}  // namespace
