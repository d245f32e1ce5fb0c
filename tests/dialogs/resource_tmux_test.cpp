// The resource list in a real terminal on test host beta: a tape drive made
// there by [NEW], edited, deleted with F6; beta's resource store checked
// after each step.
#include <gtest/gtest.h>

#include <string>

#include "local_records.h"
#include "testsupport.h"
#include "tmux_session.h"

namespace {

const std::string RESMGR = "/usr/lib/vorn/bin/vorn.resmgr";

std::string command()
{
    return std::string("sh -c '") + DIALOG_DRIVER + " resource_menu beta; echo \"[end]\"; exec sleep 600'";
}

using uitest::shows;

// From the list to page 1 of a new tape drive, the name field focused.
void open_new_tape(const uitest::tmux_session& tmux)
{
    ASSERT_TRUE(shows(tmux, "[NEW]"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Please Select The New Resource Name And Type"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, " General Resource Information "));
}

// From the description: association, control node, interface, data node,
// no-rewind node; then block size, threshold, Manual Check, TapeAlert,
// partition, volume size, block size, compression, double buffering: and
// Next.
void give_nodes_and_save(const uitest::tmux_session& tmux)
{
    tmux.send_keys({"Down", "Down", "Down", "Down"});
    tmux.send_text("/dev/st0");
    tmux.send_keys({"Down"});
    tmux.send_text("/dev/nst0");
    for (int i = 0; i < 10; ++i)
        tmux.send_keys({"Down"});
    tmux.send_keys({"Enter"});
}

std::string on_beta(const std::string& name)
{
    return vorntest::on_host("beta", RESMGR + " -terse " + name).out;
}

TEST(ResourcesInTmux, ATapeIsMadeOnBetaEditedAndDeleted)
{
    vorntest::set_up_local_records({"defaults"});
    vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
    vorntest::start_host("beta");
    std::string name;
    {
        SCOPED_TRACE("made by [NEW]");
        uitest::tmux_session tmux(command());
        ASSERT_NO_FATAL_FAILURE(open_new_tape(tmux));
        tmux.send_keys({"Down"});
        tmux.send_text("Beta tape");
        give_nodes_and_save(tmux);
        ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
        const std::string screen = tmux.screen();
        const size_t at = screen.find(":tape!");
        ASSERT_NE(at, std::string::npos) << screen;
        name = screen.substr(at + 6, screen.find_first_of(" \n", at) - at - 6);
        const std::string stored = on_beta(name);
        EXPECT_NE(stored.find("VM_RDESC=\"Beta tape\""), std::string::npos) << stored;
        EXPECT_NE(stored.find("VM_NRNODE=\"/dev/nst0\""), std::string::npos) << stored;
    }
    {
        SCOPED_TRACE("edited");
        uitest::tmux_session tmux(command());
        ASSERT_TRUE(shows(tmux, name));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, " Default Backup Properties "));
        // From Next up to double buffering: yes.
        tmux.send_keys({"Up"});
        tmux.send_text("Y");
        tmux.send_keys({"Down", "Enter"});
        ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
        EXPECT_NE(on_beta(name).find("VM_DBUF=\"1\""), std::string::npos) << on_beta(name);
    }
    {
        SCOPED_TRACE("deleted");
        uitest::tmux_session tmux(command());
        ASSERT_TRUE(shows(tmux, name));
        tmux.send_keys({"F6"});
        ASSERT_TRUE(tmux.wait_for("Create New Resource")) << tmux.screen();
        tmux.send_keys({"F2"});
        ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
        EXPECT_EQ(vorntest::on_host("beta", "ls /usr/lib/vorn/system/resources").out, "");
    }
}

TEST(ResourcesInTmux, ANameRefusesABlankInPlaceAndADescriptionKeepsEveryCharacter)
{
    vorntest::set_up_local_records({"defaults"});
    vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
    uitest::tmux_session tmux(std::string("sh -c '") + DIALOG_DRIVER + " resource_menu; echo \"[end]\"; exec sleep 600'");
    ASSERT_NO_FATAL_FAILURE(open_new_tape(tmux));
    // The blank is refused where it is typed: the rest of the name stays in
    // the name, nothing of it reaches the description.
    tmux.send_text("Virtual tape");
    ASSERT_TRUE(shows(tmux, "[Virtualtape "));
    tmux.send_keys({"Down"});
    // The double quote is the one character the store cannot hold.
    tmux.send_text("below /srv/data & $HOME #1 \"f\xc3\xbcr\" B\xc3\xa4nder");
    give_nodes_and_save(tmux);
    ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
    EXPECT_NE(tmux.screen().find(":tape!Virtualtape"), std::string::npos) << tmux.screen();
    const std::string stored = vorntest::sh(RESMGR + " -terse Virtualtape").out;
    EXPECT_NE(stored.find("VM_RDESC=\"below /srv/data & $HOME #1 f\xc3\xbcr B\xc3\xa4nder\"\n"), std::string::npos)
        << stored;
}

TEST(ResourcesInTmux, InstructionsAndCaptionsAreWholeAndApart)
{
    vorntest::set_up_local_records({"defaults"});
    vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
    uitest::tmux_session tmux(std::string("sh -c '") + DIALOG_DRIVER + " resource_menu; echo \"[end]\"; exec sleep 600'");
    // Each wrapped into the room right of the list, the last words too.
    ASSERT_TRUE(shows(tmux, "[NEW]"));
    const auto words = [&] { return uitest::screen_words(tmux.screen()); };
    EXPECT_NE(words().find("To select a different resource, use the Up / Down arrow keys while the Next button is "
                           "highlighted."),
              std::string::npos)
        << tmux.screen();
    EXPECT_NE(words().find("type the system name in the \"Machine\" field, and press ENTER."), std::string::npos)
        << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(open_new_tape(tmux));
    EXPECT_TRUE(shows(tmux, "TapeAlert(tm) Support [A]"));
    tmux.send_keys({"F2"});
    ASSERT_TRUE(shows(tmux, "[end]"));
}

}  // namespace
