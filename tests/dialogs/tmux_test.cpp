// The dialogs in a real terminal: a domain made by the wizard, a sequence
// over it by the form, a notifier by [New]; the stored files; then each
// deleted with F6.
#include <gtest/gtest.h>

#include <string>

#include "local_records.h"
#include "testsupport.h"
#include "tmux_session.h"

namespace {

// Runs the driver program in a tmux session for each dialog, types at it as a user would and then
// reads the record files. A step waits with shows() for a text on the screen before it sends the
// keys meant for that page, and expect_end() waits for the driver to finish before the files are
// looked at. The parts of the test build on each other: the sequence needs the domain made before
// it, and the deletions need all three records.
class DialogsInTmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"vdomain", "vsequence", "notifier", "defaults"});
        vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
        // The new notifier takes its program from this record: the script never types one, yet the
        // stored notifier is expected to hold the same "|mail" line.
        vorntest::write_file(vorntest::user_record_file("defaults/email"),
                             "PCONFIG_NAME=email\nNF_TYPE=email\nNF_PROGRAM='|mail -s %S %n'\n");
    }
    // The driver on one dialog; its last line once it ended.
    static std::string command(const std::string& dialog)
    {
        // The sleep keeps the terminal open after the driver has ended, so its last output can
        // still be read. The whole command sits in single quotes, so the dialog's name must not
        // contain one.
        return std::string("sh -c '") + DIALOG_DRIVER + " " + dialog + "; echo \"[end]\"; exec sleep 600'";
    }
    static std::string file(const std::string& group_name) { return vorntest::user_record_file(group_name); }
    static std::string value(const std::string& group_name, const std::string& name)
    {
        // Lets the shell read the record, so quoting is undone as it is for scripts. A key that is
        // absent gives "(unset)" and an empty one gives "", which a plain expansion could not tell
        // apart; a file that cannot be read gives "" as well.
        return vorntest::sh("( . '" + file(group_name) + "' && printf '%s' \"${" + name + "-(unset)}\" )").out;
    }
    static void expect_end(const uitest::tmux_session& tmux, const std::string& result)
    {
        // A failed ASSERT here returns from this helper only; the test itself goes on.
        ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
        EXPECT_NE(tmux.screen().find(result), std::string::npos) << tmux.screen();
    }
    // Returns a result instead of asserting, so that ASSERT_TRUE in the test body stops the test
    // before keys go to the wrong page, with the screen in the message.
    static testing::AssertionResult shows(const uitest::tmux_session& tmux, const std::string& text)
    {
        if (tmux.wait_for(text))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no \"" << text << "\" on\n" << tmux.screen();
    }
};

TEST_F(DialogsInTmux, ADomainASequenceAndANotifierAreMadeStoredAndDeleted)
{
    {
        SCOPED_TRACE("the domain by the wizard");
        uitest::tmux_session tmux(command("domain_menu"));
        ASSERT_TRUE(shows(tmux, "[New From Wizard]"));
        tmux.send_keys({"Down", "Enter"});
        ASSERT_TRUE(shows(tmux, "This wizard will guide you"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "What files would you like to include?"));
        tmux.send_keys({"Tab"});
        tmux.send_text("/etc /home");
        tmux.send_keys({"Tab", "Enter"});
        ASSERT_TRUE(shows(tmux, "Enter any filenames to use as include filelists."));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "What files would you like to exclude?"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Enter any filenames to use as exclude filelists."));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Please enter a name for this domain."));
        tmux.send_text("webdom");
        tmux.send_keys({"Tab", "Enter"});
        ASSERT_TRUE(shows(tmux, "Please enter a description for this domain."));
        tmux.send_text("Web data");
        tmux.send_keys({"Tab", "Enter"});
        ASSERT_TRUE(shows(tmux, "Do you want to view"));
        tmux.send_keys({"Down", "Enter"});
        ASSERT_TRUE(shows(tmux, "Do you want to save changes"));
        tmux.send_keys({"Enter"});
        expect_end(tmux, "result=400");
        EXPECT_EQ(value("vdomain/webdom", "VDOM_INCLUDE"), "/etc /home");
        // The exclude page was left with Enter alone, so "/proc" is what the wizard offers by
        // itself.
        EXPECT_EQ(value("vdomain/webdom", "VDOM_EXCLUDE"), "/proc");
        EXPECT_EQ(value("vdomain/webdom", "PCONFIG_DESC"), "Web data");
    }
    {
        SCOPED_TRACE("the sequence by the form");
        uitest::tmux_session tmux(command("sequence_menu"));
        ASSERT_TRUE(shows(tmux, "Sequence Selection"));
        tmux.send_keys({"Enter"});  // [New]: the domain list first
        ASSERT_TRUE(shows(tmux, "Select Backup Domain"));
        ASSERT_TRUE(shows(tmux, "webdom"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Edit Backup Sequence"));
        tmux.send_text("websq");
        tmux.send_keys({"Down"});
        tmux.send_text("Web sequence");
        tmux.send_keys({"Down", "Down", "Left", "Left", "Enter"});
        expect_end(tmux, "result=400");
        EXPECT_EQ(value("vsequence/websq", "VSEQ_VDOMAIN"), "vdomain/webdom");
        EXPECT_EQ(value("vsequence/websq", "PCONFIG_DESC"), "Web sequence");
    }
    {
        SCOPED_TRACE("the notifier by [New]");
        uitest::tmux_session tmux(command("select_notifier"));
        ASSERT_TRUE(shows(tmux, "Vornsafe Notification System Selection"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Edit Vornsafe Notifier"));
        tmux.send_keys({"Up", "Up", "Up"});
        // The semicolon ends the entry and is not stored: "root admin;" becomes "root admin".
        tmux.send_text("root admin;");
        tmux.send_keys({"Up", "Up", "Up", "Up", "Up"});
        tmux.send_text("opsnote");
        // Three Ups and then five led to the name field, so eight Downs return to the button that
        // had the focus at the start.
        for (int i = 0; i < 8; ++i)
            tmux.send_keys({"Down"});
        tmux.send_keys({"Enter"});
        expect_end(tmux, "result=400");
        EXPECT_EQ(value("notifier/opsnote", "NF_NAME"), "root admin");
        EXPECT_EQ(value("notifier/opsnote", "NF_PROGRAM"), "|mail -s %S %n");
        EXPECT_EQ(vorntest::read_file(file("notifier/rename_me")), "") << "saved under its new name";
    }
    // The sequence goes before the domain it refers to.
    const struct {
        const char* dialog;
        const char* title;
        const char* entry;
        const char* group_name;
    } deletions[] = {
        {"sequence_menu", "Sequence Selection", "websq", "vsequence/websq"},
        {"domain_menu", "Select Backup Domain", "webdom", "vdomain/webdom"},
        {"select_notifier", "Vornsafe Notification System Selection", "opsnote", "notifier/opsnote"},
    };
    for (const auto& d : deletions) {
        SCOPED_TRACE(d.dialog);
        // An empty read also stands for a missing file, so the file must be seen with content
        // first; otherwise the last check could pass without any deletion.
        ASSERT_NE(vorntest::read_file(file(d.group_name)), "");
        uitest::tmux_session tmux(command(d.dialog));
        ASSERT_TRUE(shows(tmux, d.title));
        ASSERT_TRUE(shows(tmux, d.entry));
        // No key moves the selection first, so F6 acts on the entry that is current when the list
        // opens.
        tmux.send_keys({"F6"});
        EXPECT_TRUE(tmux.wait_gone(d.entry)) << tmux.screen();
        tmux.send_keys({"Right", "Enter"});
        expect_end(tmux, "result=402");
        EXPECT_EQ(vorntest::read_file(file(d.group_name)), "");
    }
}

}  // namespace
