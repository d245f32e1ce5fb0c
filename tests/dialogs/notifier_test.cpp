// The notifier dialog and the notifier selection: the delivery command
// kept per message kind, the format and type words, the recipients (only
// address characters reach the record), "[New]" and the installer's
// notifier menu.
#include <gtest/gtest.h>

#include "dialogs/notifier_question.h"
#include "dialogs/notifier_sel.h"
#include "dialogs_fixture.h"
#include "notify/notifier.h"

namespace dialogs_test {
namespace {

// Each test stores a record, queues the keys the dialog will read and only then calls show(), so a
// script has to match the path of the focus exactly. The form opens on Next, and up() and down()
// count rows from there to a field and back. What a window shows is caught by display.probe while
// a key is awaited, copied into locals and checked after show() returns. The return code, 400 for
// Next or 402 for Exit, and the stored file give the outcome.
constexpr const char* FORM = "notifier_question";
constexpr const char* LIST = "pconfig_question";
// From Next up to the Message Format list, and from there down to Next.
constexpr int FORMAT_ROWS = 5;

class NotifierTest : public DialogTest {
protected:
    void TearDown() override
    {
        // The dialogs are locals of the test bodies and are gone by now, so the records they were
        // given can be freed.
        for (pconfig* r : held)
            pconfig::free_pconfig(r);
        DialogTest::TearDown();
    }
    notifier* load(const std::string& name)
    {
        // The id is machine, group and name, as in host:notifier/ops. The caller must not free the
        // result, because TearDown does.
        notifier* n = notifier::get_notifier((host() + ":notifier/" + name).c_str());
        held.push_back(n);
        return n;
    }
    void script(const std::vector<int32_t>& k)
    {
        for (int32_t key : k)
            keys({key});
    }
    void up(int n)
    {
        for (int i = 0; i < n; ++i)
            keys({UP});
    }
    std::vector<pconfig*> held;
};

TEST_F(NotifierTest, TheCommandFollowsTheMessageKindOfAnEmailNotifier)
{
    // The command on screen belongs to the text or the HTML kind, and Next stores it under that
    // kind as well. Going from HTML to Text swaps in the other command: LEFT turns loaded into
    // text-cmd, and loaded is dropped. Numeric to Text swaps nothing, although its two LEFT pass
    // HTML at item 2 on the way from 3 to 1. A printer keeps its command and leaves both mail
    // commands alone.
    const struct {
        const char* what;
        const char* type;
        const char* format;
        std::vector<int32_t> format_keys;  // on the Message Format list
        const char* typed_command;         // null: left as loaded
        const char* program, *textmail, *mimemail;
    } cases[] = {
        {"HTML to Text, command untouched", "email", "HTML", {LEFT}, nullptr, "text-cmd", "text-cmd", "mime-cmd"},
        {"HTML to Text, command edited", "email", "HTML", {LEFT}, "edited", "edited", "edited", "mime-cmd"},
        {"Text to HTML", "email", "ASCII", {RIGHT}, nullptr, "mime-cmd", "text-cmd", "mime-cmd"},
        {"Numeric to Text: no swap", "email", "NUM", {LEFT, LEFT}, nullptr, "loaded", "loaded", "mime-cmd"},
        {"HTML kept", "email", "HTML", {}, nullptr, "loaded", "text-cmd", "loaded"},
        {"a printer", "printer", "HTML", {LEFT}, nullptr, "loaded", "text-cmd", "mime-cmd"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "n" + std::to_string(++n);
        store("notifier/" + name, "PCONFIG_NAME=" + name + "\nNF_TYPE=" + c.type + "\nNF_FORMAT=" + c.format +
                                      "\nNF_PROGRAM=loaded\nNF_TEXTMAIL=text-cmd\nNF_MIMEMAIL=mime-cmd\n");
        notifier_question dialog(load(name), "Next", "Prev", "Cancel", 2);
        up(FORMAT_ROWS);
        script(c.format_keys);
        // DOWN moves from the format list to the command, the first of the five rows back, so four
        // more reach Next.
        keys({DOWN});
        if (c.typed_command != nullptr)
            type(c.typed_command);
        down(FORMAT_ROWS - 1);
        keys({RET});
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(stored_value("notifier/" + name, "NF_PROGRAM"), c.program);
        EXPECT_EQ(stored_value("notifier/" + name, "NF_TEXTMAIL"), c.textmail);
        EXPECT_EQ(stored_value("notifier/" + name, "NF_MIMEMAIL"), c.mimemail);
    }
}

TEST_F(NotifierTest, FormatAndTypeWordsShowAsTheirItemsAndAreSavedInTheFirstWord)
{
    const struct {
        const char* type;
        const char* format;
        // Items count from 1: the types are email and printer, the formats text, HTML, NUM and
        // ALNUM. An unknown or empty word falls to item 1. So does Printer, whose capital letter
        // does not match, and saving then writes email in its place.
        int type_item, format_item;
        const char* type_saved;
        const char* format_saved;
    } cases[] = {
        {"email", "NUMERIC", 1, 3, "email", "NUM"},   {"email", "ALPHA", 1, 4, "email", "ALNUM"},
        {"email", "TEXT", 1, 1, "email", "ASCII"},    {"email", "text", 1, 1, "email", "ASCII"},
        {"email", "HTML", 1, 2, "email", "HTML"},     {"Printer", "junk", 1, 1, "email", "ASCII"},
        {"printer", "ALNUM", 2, 4, "printer", "ALNUM"}, {"", "", 1, 1, "email", "ASCII"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.format);
        const std::string name = "f" + std::to_string(++n);
        store("notifier/" + name,
              "PCONFIG_NAME=" + name + "\nNF_TYPE='" + c.type + "'\nNF_FORMAT='" + c.format + "'\n");
        notifier_question dialog(load(name), "Next", "Prev", "Cancel", 2);
        int type_item = -1, format_item = -1;
        display.probe = [&] {
            type_item = widget<listbox>(FORM, 102)->get_current_id();
            format_item = widget<listbox>(FORM, 103)->get_current_id();
        };
        keys({RET});
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(type_item, c.type_item);
        EXPECT_EQ(format_item, c.format_item);
        EXPECT_EQ(stored_value("notifier/" + name, "NF_TYPE"), c.type_saved);
        EXPECT_EQ(stored_value("notifier/" + name, "NF_FORMAT"), c.format_saved);
    }
}

TEST_F(NotifierTest, RecipientsAreSavedSqueezedAndTakeOnlyAddressCharacters)
{
    store("notifier/ops", "PCONFIG_NAME=ops\nNF_TYPE=email\n");
    notifier_question dialog(load("ops"), "Next", "Prev", "Cancel", 2);
    up(FORMAT_ROWS - 2);  // the recipients
    // The ; $ ( and ) are dropped as they are typed, which leaves root@alpha and opsx with blanks
    // around them. Saving trims the ends and cuts the three blanks between to one.
    type("  root@alpha;   ops$(x)  ");
    down(FORMAT_ROWS - 2);
    keys({RET});
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(stored_value("notifier/ops", "NF_NAME"), "root@alpha opsx") << "; $ ( ) cannot be typed";
}

TEST_F(NotifierTest, StoredRecipientsWithOtherCharactersAreShownButRefused)
{
    for (const char* loaded : {"root&reboot", "$(touch x)", "a|b", "x;y", "`id`"}) {
        SCOPED_TRACE(loaded);
        const std::string content = std::string("PCONFIG_NAME=bad\nNF_TYPE=email\nNF_NAME='") + loaded + "'\n";
        store("notifier/bad", content);
        // This record is not fetched with load(), since it is freed at the end of each round and
        // TearDown would free it a second time.
        notifier* record = notifier::get_notifier((host() + ":notifier/bad").c_str());
        record->refresh();
        notifier_question dialog(record, "Next", "Prev", "Cancel", 2);
        std::string shown;
        int notices = 0;
        // The probe runs for each key awaited. The form is up for the first key and the last
        // three, the notice for the second, so exactly one round finds no form window.
        display.probe = [&] {
            if (window(FORM) != nullptr)
                shown = text_of(FORM, 105);
            else
                ++notices;
        };
        keys({RET, RET});            // Next: the notice; its Ok
        keys({RIGHT, RIGHT, RET});   // the form again: Cancel
        EXPECT_EQ(dialog.show(), 402);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(shown, loaded);
        EXPECT_EQ(notices, 1);
        // A refused value must reach neither the file, compared byte for byte, nor the record in
        // memory.
        EXPECT_EQ(stored("notifier/bad"), content);
        EXPECT_STREQ(record->get_value("NF_NAME"), loaded);
        pconfig::free_pconfig(record);
    }
    // Had a shell run the stored $(touch x), a file x would now be in the working directory or the
    // root. Errors are discarded, so no such file means no output.
    EXPECT_EQ(vorntest::sh("ls x /x 2>/dev/null").out, "");
}

// --- the selection ---

TEST_F(NotifierTest, NewOpensTheStoredRenameMeNotifier)
{
    store("defaults/email", "NF_TYPE=email\nNF_PROGRAM='|mail -s %S %n'\nPCONFIG_NAME=email\n");
    notifier_sel chooser(7, 2, "Select", "", "Done", 0);
    std::vector<std::vector<std::string>> lists;
    std::string list_next, list_prev, list_exit, name;
    // The list is read once for each key it waits for: RET, then DOWN and RET, then RIGHT and RET,
    // which makes the five readings. The first holds [New] alone, the other four hold rename_me as
    // well.
    display.probe = [&] {
        if (window(LIST) != nullptr) {
            lists.push_back(items(widget<listbox>(LIST, 400)));
            list_next = button_label(LIST, 400);
            list_prev = button_label(LIST, 401);
            list_exit = button_label(LIST, 402);
        }
        if (window(FORM) != nullptr)
            name = text_of(FORM, 100);
    };
    keys({RET});           // [New]
    keys({RIGHT, RET});    // Back To Select
    keys({DOWN, RET});     // [New] again
    keys({RIGHT, RET});    // Back To Select
    keys({RIGHT, RET});    // Done
    EXPECT_EQ(chooser.show(), 402);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(list_next, "Select");
    EXPECT_EQ(list_prev, "(hidden)");
    EXPECT_EQ(list_exit, "Done");
    EXPECT_EQ(name, "rename_me");
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists[0], std::vector<std::string>{"[New]"}) << "never [New From Wizard]";
    EXPECT_EQ(lists[1].size(), 2u) << "rename_me is stored and listed";
    EXPECT_EQ(lists[4], lists[1]) << "the second [New] opened the same notifier";
    EXPECT_EQ(stored_value("notifier/rename_me", "NF_FORMAT"), "TEXT");
    EXPECT_EQ(stored_value("notifier/rename_me", "PCONFIG_DESC"), "Vornsafe Notifier");
    EXPECT_EQ(stored_value("notifier/rename_me", "NF_PROGRAM"), "|mail -s %S %n");
}

TEST_F(NotifierTest, TheNotifierMenuEditsAndSavesWithItsOwnButtons)
{
    store("notifier/ops", "PCONFIG_NAME=ops\nNF_TYPE=email\nNF_NAME=root\n");
    std::string list_next, list_prev, form_next, form_prev, form_exit;
    display.probe = [&] {
        if (window(LIST) != nullptr) {
            list_next = button_label(LIST, 400);
            list_prev = button_label(LIST, 401);
        }
        if (window(FORM) != nullptr) {
            form_next = button_label(FORM, 400);
            form_prev = button_label(FORM, 401);
            form_exit = button_label(FORM, 402);
        }
    };
    keys({RET});  // Edit
    up(FORMAT_ROWS - 2);
    type("root  admin");
    down(FORMAT_ROWS - 2);
    keys({RET});  // Save
    EXPECT_EQ(select_notifier(nullptr), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(list_next, "Edit");
    EXPECT_EQ(list_prev, "(hidden)");
    EXPECT_EQ(form_next, "Save");
    EXPECT_EQ(form_prev, "Back To Select");
    EXPECT_EQ(form_exit, "Done");
    EXPECT_EQ(stored_value("notifier/ops", "NF_NAME"), "root admin");

    // F6 acts on ops at once. A confirming window would have taken the keys that follow, and the
    // record would still be there when the list ends on Done.
    keys({F6, RIGHT, RIGHT, RET});
    EXPECT_EQ(select_notifier(nullptr), 402);
    EXPECT_EQ(stored("notifier/ops"), "") << "deleted without a question";
}

}  // namespace
}  // namespace dialogs_test
