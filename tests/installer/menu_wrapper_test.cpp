// The menu wrapper that continues an unfinished installation, and putting
// the menu program back.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "installer.h"
#include "installer_fixture.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;

const std::string SAVED = std::string(MENU_PROGRAM) + ".real";

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int wrap()
{
    return in_child([] {
        install_state state;
        state.terse = 1;
        install_menu_wrapper(state);
        return state.exit_status;
    });
}

class MenuWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/bin && rm -f " + SAVED).status, 0);
        // The staged menu program is the real one, larger than a wrapper.
        menu_ = vorntest::read_file(MENU_PROGRAM);
        ASSERT_GT(menu_.size(), 9999u);
    }
    std::string menu_;
};

TEST_F(MenuWrapper, ContinuesTheInstallationWithTheSameWords)
{
    // The installer it starts logs the words it was given.
    vorntest::write_file("/usr/lib/vorn/bin/vorn.install",
                         "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > /tmp/words\n", 0755);
    ASSERT_EQ(wrap(), 0);
    EXPECT_EQ(vorntest::read_file(SAVED), menu_) << "the menu program is kept";
    struct stat st;
    ASSERT_EQ(stat(MENU_PROGRAM, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_LE(st.st_size, 9999);
    EXPECT_EQ(vorntest::read_file(MENU_PROGRAM).rfind("#!/bin/sh\n# Vornsafe SS Configuration Script\n", 0), 0u);

    const vorntest::run_result r = vorntest::run({MENU_PROGRAM, "a b", "-terse", "c;$(touch /tmp/ran)", ""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vorntest::read_file("/tmp/words"), "[a b]\n[-terse]\n[c;$(touch /tmp/ran)]\n[]\n");
    EXPECT_FALSE(exists("/tmp/ran"));

    // Under another name it does nothing.
    unlink("/tmp/words");
    ASSERT_EQ(vorntest::sh(std::string("ln -s ") + MENU_PROGRAM + " /tmp/vmenu && /tmp/vmenu x").status, 0);
    EXPECT_FALSE(exists("/tmp/words"));

    // A second wrapping leaves both as they are.
    const std::string wrapper = vorntest::read_file(MENU_PROGRAM);
    EXPECT_EQ(wrap(), 0);
    EXPECT_EQ(vorntest::read_file(MENU_PROGRAM), wrapper);
    EXPECT_EQ(vorntest::read_file(SAVED), menu_);

    in_child([] {
        restore_menu_program();
        return 0;
    });
    EXPECT_EQ(vorntest::read_file(MENU_PROGRAM), menu_);
    EXPECT_FALSE(exists(SAVED));
}

TEST_F(MenuWrapper, MissingMenuProgram)
{
    ASSERT_EQ(unlink(MENU_PROGRAM), 0);
    EXPECT_EQ(wrap(), 2);
    EXPECT_FALSE(exists(MENU_PROGRAM));
}

// A menu program that cannot be kept under its second name stays in place.
TEST_F(MenuWrapper, FailedLinkKeepsTheMenuProgram)
{
    // A bind mount: the menu program is a mount point, which no hard link
    // can reach.
    const std::string copy = vorntest::make_temp_dir() + "/vornmenu";
    vorntest::write_file(copy, menu_, 0755);
    ASSERT_EQ(mount(copy.c_str(), MENU_PROGRAM, nullptr, MS_BIND, nullptr), 0) << strerror(errno);
    EXPECT_EQ(wrap(), 2);
    EXPECT_EQ(vorntest::read_file(MENU_PROGRAM), menu_);
    EXPECT_FALSE(exists(SAVED));
    umount(MENU_PROGRAM);

    // A saved copy that cannot be removed (a directory) stops it as well.
    ASSERT_EQ(mkdir(SAVED.c_str(), 0755), 0);
    EXPECT_EQ(wrap(), 2);
    EXPECT_EQ(vorntest::read_file(MENU_PROGRAM), menu_);
}

TEST_F(MenuWrapper, RestoreWithoutWrapperChangesNothing)
{
    in_child([] {
        restore_menu_program();
        return 0;
    });
    EXPECT_EQ(vorntest::read_file(MENU_PROGRAM), menu_);
    // Two names of the one program: the saved name goes.
    ASSERT_EQ(link(MENU_PROGRAM, SAVED.c_str()), 0);
    in_child([] {
        restore_menu_program();
        return 0;
    });
    EXPECT_EQ(vorntest::read_file(MENU_PROGRAM), menu_);
    EXPECT_FALSE(exists(SAVED));
}

}  // namespace
