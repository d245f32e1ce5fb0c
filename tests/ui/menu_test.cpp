// The menu bar and its drop-downs on the recording display: hotkeys, moving
// along the bar, opening and closing, and what reaches the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/tlw.h"
#include "toolkit_probes.h"
#include "widgets/button.h"
#include "widgets/menubar.h"

namespace {

// The commands the window got, each with whether a drop-down was open then.
struct command_note {
    int32_t id;
    bool menu_open;
    bool operator==(const command_note& o) const { return id == o.id && menu_open == o.menu_open; }
};
// Both of these are globals because the window's callback is a plain function. The pointer is set
// once the menu exists and cleared before it is destroyed, so a command arriving outside that time
// is noted as having no open menu.
std::vector<command_note> commands;
framemenu* the_menu = nullptr;

// Notes activations with a positive id and answers -1 even then, so the event goes on as if nobody
// had handled it.
int note_command(kwindow*, kevent* event)
{
    if (event->type == EV_ACTIVATE && event->mod0 > 0)
        commands.push_back({event->mod0, the_menu != nullptr && the_menu->is_open() != 0});
    return -1;
}

// What the menu's callback answers to the announcements (-1 passes).
int answer_opening = -1, answer_closing = -1;
// Holds 1 for an announced opening and 0 for an announced closing, in order. An announcement is
// noted before it is answered, so refused ones are in the list too.
std::vector<int> announced;
int menu_callback(kwidget*, kevent* event)
{
    if (event->type != EV_MENU_OPEN)
        return -1;
    announced.push_back(event->mod0);
    return event->mod0 == 1 ? answer_opening : answer_closing;
}

// The at sign stands before the letter that becomes the hotkey, and an entry with an empty text
// ends the table.
const dropdown_entry file_entries[] = {
    {"@Open", 10, "Opens a resource"},
    {"E@xit Resource Manager", 11, nullptr},
    {"", 0, nullptr},
};
const dropdown_entry view_entries[] = {
    {"@Details", 20, nullptr},
    {"", 0, nullptr},
};
// Save Changes has no table of its own, which makes it a command entry: choosing it sends 2008
// instead of opening something.
const framemenu_entry bar_entries[] = {
    {"@File", 2500, "File menu", file_entries},
    {"@View", 2501, nullptr, view_entries},
    {"@Save Changes", 2008, nullptr, nullptr},
    {"", 0, nullptr, nullptr},
};

// Keys go straight to the toolkit through k_deliver_key, so no terminal decoding is involved. Each
// test starts with the focus in the menu, on the File entry, and with a button after the menu that
// can receive the focus when it leaves.
class MenuTest : public uitest::toolkit_test {
protected:
    void SetUp() override
    {
        toolkit_test::SetUp();
        commands.clear();
        announced.clear();
        // A test may have left a refusal here, so both answers go back to passing before the menu
        // is built.
        answer_opening = answer_closing = -1;
        window = std::make_unique<kTLW>(note_command);
        KRegion* in = window->get_interior();
        KPoint* ul = in->get_ul();
        KPoint* lr = in->get_lr();
        menu = std::make_unique<framemenu>(window.get(), 2504, bar_entries, Align("tlrb+2", {ul, ul, lr, ul}));
        the_menu = menu.get();
        after = std::make_unique<button>(window.get(), " Ok ", 400, Align("l+2t+10", {ul, ul}));
        window->show();
        k_focus(k_focus_ring(), menu.get(), nullptr);
    }
    void TearDown() override
    {
        // Cleared first, so that a command sent during the teardown cannot reach a menu that is
        // already gone. The base class comes last because the widgets need its display until they
        // are destroyed.
        the_menu = nullptr;
        after.reset();
        menu.reset();
        window.reset();
        toolkit_test::TearDown();
    }
    int key(int32_t k) { return k_deliver_key(k); }
    kwidget* focus() const { return k_state.focus_widget; }

    std::unique_ptr<kTLW> window;
    std::unique_ptr<framemenu> menu;
    std::unique_ptr<button> after;
};

TEST_F(MenuTest, EntryTextsLoseTheirAtSignAndGiveTheHotkey)
{
    // Only the first at sign that has a letter after it counts. In "Two @a@b" the one at index 4
    // is removed, the hotkey is the upper-case A now at index 4, and the second sign stays in the
    // text. In "Trailing@" no letter follows, so the text is kept whole and the index is -1.
    const struct {
        const char* text;
        const char* shown;
        int hotkey;
        int index;
    } cases[] = {
        {"E@xit Resource Manager", "Exit Resource Manager", 'X', 1},
        {"@file", "file", 'F', 0},
        {"No hotkey", "No hotkey", 0, -1},
        {"Trailing@", "Trailing@", 0, -1},
        {"Two @a@b", "Two a@b", 'A', 4},
    };
    for (const auto& c : cases) {
        const menu_text m = parse_menu_text(c.text);
        EXPECT_EQ(m.shown, c.shown) << c.text;
        EXPECT_EQ(m.hotkey, c.hotkey) << c.text;
        EXPECT_EQ(m.hotkey_index, c.index) << c.text;
    }
    EXPECT_EQ(parse_menu_text(std::string(100, 'w').c_str()).shown.size(), 63u) << "a text holds 63 characters";

    dropdown* file = menu->entry_dropdown(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->entry_button(1)->get_label(), "Exit Resource Manager");
    EXPECT_EQ(file->hotkey(1), 'X');
    EXPECT_EQ(file->entry_button(1)->state().highlight_index, 1);
    EXPECT_EQ(menu->entry_button(2)->get_label(), "Save Changes");
    EXPECT_EQ(menu->entry_dropdown(2), nullptr) << "a command entry has no drop-down";
}

TEST_F(MenuTest, TypingTheHotkeyInTheOpenDropDownChoosesItsEntryAfterClosingTheMenu)
{
    // The second round starts from what the first one left: the menu closed and the focus on the
    // File entry, so Down opens the same drop-down again.
    for (int32_t letter : {'x', 'X'}) {
        commands.clear();
        ASSERT_EQ(key(kkey::down), 0);
        ASSERT_TRUE(menu->is_open());
        EXPECT_EQ(focus(), menu->entry_dropdown(0)->entry_button(0)) << "the first entry has the focus";
        EXPECT_EQ(key(letter), 0);
        // The false was taken while the window handled the command, so it proves that the menu
        // closed before the command was sent and not just afterwards.
        EXPECT_EQ(commands, (std::vector<command_note>{{11, false}})) << static_cast<char>(letter);
        EXPECT_FALSE(menu->is_open());
        EXPECT_FALSE(menu->entry_dropdown(0)->is_shown());
        EXPECT_EQ(focus(), menu->entry_button(0)) << "the focus is back on the entry";
    }
}

TEST_F(MenuTest, ReturnOnADropDownEntrySendsItsIdWithTheMenuClosed)
{
    // The first Down opens the drop-down with its first entry focused, and the second moves on to
    // the Exit entry with id 11.
    key(kkey::down);
    key(kkey::down);
    EXPECT_EQ(focus(), menu->entry_dropdown(0)->entry_button(1));
    key(kkey::ret);
    EXPECT_EQ(commands, (std::vector<command_note>{{11, false}}));
}

TEST_F(MenuTest, OnlyThirtyTwoEntriesAreReadAndAnEmptyTextEndsTheListEarly)
{
    // All texts are stored before any pointer to them is taken. Adding another string can move the
    // earlier ones and leave the pointers in the entries dangling.
    std::vector<std::string> texts;
    std::vector<dropdown_entry> many;
    for (int i = 0; i < 33; ++i)
        texts.push_back("Entry " + std::to_string(i));
    for (int i = 0; i < 33; ++i)
        many.push_back({texts[static_cast<size_t>(i)].c_str(), 100 + i, nullptr});
    // The end mark stands after 33 entries, so a count of 32 comes from the limit and not from the
    // mark.
    many.push_back({"", 0, nullptr});
    KPoint* ul = window->get_interior()->get_ul();
    dropdown full(window.get(), 1, many.data(), Align("l+1t+3", {ul, ul}));
    EXPECT_EQ(full.count(), 32);
    EXPECT_EQ(full.get_region()->height(), 34) << "the entries and the border";
    // "Entry 10" and the later ones have 8 characters, which gives a width of 14.
    EXPECT_EQ(full.get_region()->width(), 8 + 6) << "the longest text plus six";

    // The third entry becomes the end mark, so the entries after it are not counted although their
    // texts are still there.
    many[2].text = "";
    dropdown early(window.get(), 2, many.data(), Align("l+1t+3", {ul, ul}));
    EXPECT_EQ(early.count(), 2);

    std::vector<framemenu_entry> bar;
    for (int i = 0; i < 33; ++i)
        bar.push_back({texts[static_cast<size_t>(i)].c_str(), 200 + i, nullptr, nullptr});
    bar.push_back({nullptr, 0, nullptr, nullptr});
    framemenu long_bar(window.get(), 3, bar.data(), Align("l+1t+5", {ul, ul}));
    EXPECT_EQ(long_bar.count(), 32);
}

// One Tab does both things: the drop-down closes and the focus goes to the button after the menu,
// not to another entry of the bar.
TEST_F(MenuTest, TabClosesTheOpenDropDownBeforeTheFocusMovesOn)
{
    key(kkey::down);
    ASSERT_TRUE(menu->is_open());
    EXPECT_EQ(key(kkey::tab), 0);
    EXPECT_FALSE(menu->is_open());
    EXPECT_FALSE(menu->entry_dropdown(0)->is_shown());
    EXPECT_EQ(focus(), after.get());
}

TEST_F(MenuTest, LeftAndRightWrapAlongTheBarAndCarryTheOpenDropDown)
{
    // The bar has the entries 0 to 2, so Left from 0 gives 2 and Right from 2 gives 0 again.
    EXPECT_EQ(key(kkey::left), 0);
    EXPECT_EQ(focus(), menu->entry_button(2)) << "Left on the first entry goes to the last";
    EXPECT_EQ(key(kkey::right), 0);
    EXPECT_EQ(focus(), menu->entry_button(0)) << "Right on the last goes to the first";

    menu->set_callback(menu_callback);
    key(kkey::down);
    key(kkey::right);
    EXPECT_TRUE(menu->is_open());
    EXPECT_EQ(menu->open_dropdown(), menu->entry_dropdown(1));
    EXPECT_FALSE(menu->entry_dropdown(0)->is_shown());
    EXPECT_EQ(focus(), menu->entry_dropdown(1)->entry_button(0));
    EXPECT_EQ(announced, std::vector<int>{1}) << "moving between open drop-downs is not announced";

    // Right goes from View to Save Changes. With no drop-down to carry on to, the open one closes
    // and the focus must come back to the bar, as its old place is no longer shown.
    key(kkey::right);
    EXPECT_FALSE(menu->is_open()) << "a command entry opens nothing";
    EXPECT_EQ(focus(), menu->entry_button(2)) << "the focus left the hidden drop-down";
}

TEST_F(MenuTest, UpEscapeAndF10CloseTheMenu)
{
    menu->set_callback(menu_callback);
    for (int32_t k : {kkey::up, kkey::escape, kkey::f(10)}) {
        key(kkey::down);
        ASSERT_TRUE(menu->is_open());
        EXPECT_EQ(key(k), 0) << k;
        EXPECT_FALSE(menu->is_open()) << k;
        EXPECT_EQ(focus(), menu->entry_button(0)) << k;
    }
    // Each of the three keys closes what Down opened, which gives one pair of 1 and 0 per round.
    EXPECT_EQ(announced, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_TRUE(commands.empty());
}

TEST_F(MenuTest, ACallbackTakingTheAnnouncementsKeepsTheMenuAsItIs)
{
    menu->set_callback(menu_callback);
    // An answer of 0 takes the announcement, and the menu then leaves the step undone. The first
    // Down is refused, the second passes and the Escape is refused, hence 1, 1, 0 at the end.
    answer_opening = 0;
    key(kkey::down);
    EXPECT_FALSE(menu->is_open());
    EXPECT_FALSE(menu->entry_dropdown(0)->is_shown());

    answer_opening = -1;
    answer_closing = 0;
    key(kkey::down);
    ASSERT_TRUE(menu->is_open());
    key(kkey::escape);
    EXPECT_TRUE(menu->is_open()) << "closing was refused";
    EXPECT_EQ(announced, (std::vector<int>{1, 1, 0}));
}

TEST_F(MenuTest, ACommandEntrySendsItsIdWithoutOpeningAnything)
{
    struct {
        const char* how;
        std::vector<int32_t> keys;
    } cases[] = {
        {"Return on the entry", {kkey::right, kkey::right, kkey::ret}},
        {"its hotkey", {'s'}},
    };
    for (const auto& c : cases) {
        commands.clear();
        // The focus is given to the menu again for each case, so the second does not depend on
        // where the first one left it.
        k_focus(k_focus_ring(), menu.get(), nullptr);
        for (int32_t k : c.keys)
            key(k);
        EXPECT_EQ(commands, (std::vector<command_note>{{2008, false}})) << c.how;
        EXPECT_FALSE(menu->is_open()) << c.how;
    }
}

// The hotkeys work in both cases, as v and F show. Opening File puts the focus on its Open entry,
// so the caption is that entry's status text and not the "File menu" of the bar.
TEST_F(MenuTest, AHotkeyOnTheBarOpensItsDropDownAndTheStatusTextShows)
{
    key('v');
    EXPECT_EQ(menu->open_dropdown(), menu->entry_dropdown(1));
    key(kkey::escape);
    key('F');
    EXPECT_EQ(menu->open_dropdown(), menu->entry_dropdown(0));
    EXPECT_STREQ(window->state().caption, "Opens a resource") << "the window shows the entry's status text";
}

}  // namespace
