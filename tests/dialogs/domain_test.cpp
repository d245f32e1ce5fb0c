// The domain dialog, the domain wizard and the domain selection: how each
// value shows and is saved, the two rules of Next, the wizard's pages and
// its Cancel, and the selection's roles.
#include <gtest/gtest.h>

#include <map>

#include "dialogs/vdomain_question.h"
#include "dialogs/vdomain_sel.h"
#include "dialogs/vdomain_wiz.h"
#include "dialogs_fixture.h"
#include "records/vdomain.h"

namespace dialogs_test {
namespace {

// Drives the domain form, wizard and selection through queued keys. A test stores record files,
// builds a dialog on a record, queues the keys and installs a probe before show(), because show()
// returns only once the dialog has ended. The probe runs while a window waits for a key, the one
// time its widgets can be read. Afterwards the tests compare show()'s result (400 Next, 401 Prev,
// 402 Cancel), the record in memory and the stored file. FORM is the window class that the probes
// look up.
constexpr const char* FORM = "vdomain_question";
// Rows of the form from Name (100) to Diff/Incr Level (117); one more Down
// reaches the buttons.
constexpr int ROWS = 18;

class DomainTest : public DialogTest {
protected:
    // Gets the domain record of this machine by name and leaves it in held, so the caller must not
    // free it. Call store() first when the test needs stored values in the record.
    vdomain* load(const std::string& name)
    {
        vdomain* d = vdomain::get_vdomain((host() + ":vdomain/" + name).c_str());
        held.push_back(d);
        return d;
    }
    // The dialogs are locals of the test body and are gone by now, so no record is freed while a
    // dialog still refers to it.
    void TearDown() override
    {
        for (vdomain* d : held)
            pconfig::free_pconfig(d);
        DialogTest::TearDown();
    }
    // Every field of the form while it waits for its first key.
    std::map<int, std::string> fields;
    void read_fields()
    {
        display.probe = [this] {
            if (!fields.empty() || window(FORM) == nullptr)
                return;
            for (int id = 100; id <= 117; ++id) {
                const int state = state_of(FORM, id);
                fields[id] = state >= 0 ? std::string(1, "NYUE12"[0]) + std::to_string(state) : text_of(FORM, id);
            }
        };
    }
    // Records to free at the end, one entry for each record obtained. A record from
    // get_vdomain(nullptr) or take_selected() does not come through load(), so the test adds it
    // here itself.
    std::vector<vdomain*> held;
};

TEST_F(DomainTest, ValuesShowAsTheirFieldsAndAreSavedBackInTheirWords)
{
    // The values are deliberately untidy: runs of blanks, lower-case words and unset keys. The
    // form shows texts as stored, and only Next rewrites them, so "  /home   /srv  /etc " is
    // displayed unchanged but saved as "/home /srv /etc".
    store("vdomain/alpha",
          "PCONFIG_NAME=alpha\nPCONFIG_DESC='Home dirs'\nVDOM_INCLUDE='  /home   /srv  /etc '\n"
          "VDOM_EXCLUDE=/tmp\nVDOM_NETMOUNTS=yes\nVDOM_READMOUNTS=off\nVDOM_READLOCK=unenforced\n"
          "VDOM_FOLLOW_SYMLINKS=1\nVDOM_RAW_SCRIPT='/bin/raw  -x'\n");
    // A state of -1 sends the row to the text comparison with shown; other rows compare the
    // checkbox state and leave shown null. The -1 can't clash with a real state, as state_of()
    // returns it where there is no checkbox.
    const struct {
        int id;
        int state;  // -1: a text field
        const char* shown;
    } expected_fields[] = {
        {100, -1, "alpha"},
        {101, -1, "Home dirs"},
        {102, -1, "  /home   /srv  /etc "},
        {103, -1, "/tmp"},
        {104, 1, nullptr},  // Y
        {105, 0, nullptr},  // N
        {106, 0, nullptr},  // unset: N
        {112, -1, "/bin/raw  -x"},
        {114, 1, nullptr},  // Follow Symlinks Y
        {115, 0, nullptr},  // "unenforced" is not exactly UNENFORCED: N
        {116, 0, nullptr},  // Preserve Atime unset: N
        {117, 1, nullptr},  // VDOM_INCREM1 unset: level 2
    };
    vdomain_question dialog(load("alpha"), "Next", "Prev", "Cancel", 2);
    std::map<int, std::string> texts;
    std::map<int, int> states;
    display.probe = [&] {
        // Only the first wait is recorded, so the maps hold what the form showed before a key
        // could change it. Reading both kinds for each id is harmless: the lookup of the wrong
        // kind yields "(no field)" or -1.
        if (!texts.empty())
            return;
        for (int id = 100; id <= 117; ++id) {
            texts[id] = text_of(FORM, id);
            states[id] = state_of(FORM, id);
        }
    };
    keys({RET});
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.focus_ids.front(), 400) << "a named domain opens on Next";
    for (const auto& f : expected_fields) {
        SCOPED_TRACE(f.id);
        if (f.state < 0)
            EXPECT_EQ(texts[f.id], f.shown);
        else
            EXPECT_EQ(states[f.id], f.state);
    }

    // Next writes keys the file never had as well: VDOM_ALLMOUNTS was unset, showed as N and is
    // saved as NO. Words are normalised on the way, so yes becomes YES and off becomes NO.
    const std::pair<const char*, const char*> saved[] = {
        {"PCONFIG_DESC", "Home dirs"},  {"VDOM_INCLUDE", "/home /srv /etc"}, {"VDOM_EXCLUDE", "/tmp"},
        {"VDOM_NETMOUNTS", "YES"},      {"VDOM_READMOUNTS", "NO"},           {"VDOM_ALLMOUNTS", "NO"},
        {"VDOM_READLOCK", "NONE"},      {"VDOM_FOLLOW_SYMLINKS", "YES"},     {"VDOM_PRESERVE_ATIME", "NO"},
        {"VDOM_INCREM1", "NO"},         {"VDOM_RAW_SCRIPT", "/bin/raw -x"},
    };
    for (const auto& [key, value] : saved)
        EXPECT_EQ(stored_value("vdomain/alpha", key), value) << key;
}

TEST_F(DomainTest, ReadLockingAndTheLevelShowOnlyTheirExactWords)
{
    // The lock is matched by exact case, so "enforced" falls to state 0 and is saved as NONE. The
    // level is read more loosely: "true" counts as yes, giving state 0 (level 1) and YES, while
    // "maybe" gives state 1 (level 2) and NO.
    const struct {
        const char* lock;
        const char* increm;
        int lock_state, level_state;
        const char* lock_saved;
        const char* level_saved;
    } cases[] = {
        {"UNENFORCED", "YES", 1, 0, "UNENFORCED", "YES"},
        {"ENFORCED", "true", 2, 0, "ENFORCED", "YES"},
        {"enforced", "NO", 0, 1, "NONE", "NO"},
        {"", "maybe", 0, 1, "NONE", "NO"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        // Each case gets its own record, d1 to d4, so a value saved by one case can't be read by
        // the next.
        const std::string name = "d" + std::to_string(++n);
        store("vdomain/" + name, "PCONFIG_NAME=" + name + "\nVDOM_READLOCK='" + c.lock + "'\nVDOM_INCREM1='" +
                                     c.increm + "'\n");
        vdomain_question dialog(load(name), "Next", "Prev", "Cancel", 2);
        int lock = -1, level = -1;
        // The lambda refers to this iteration's locals, so each iteration must install its own
        // before calling show().
        display.probe = [&] {
            lock = state_of(FORM, 115);
            level = state_of(FORM, 117);
        };
        keys({RET});
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(lock, c.lock_state);
        EXPECT_EQ(level, c.level_state);
        EXPECT_EQ(stored_value("vdomain/" + name, "VDOM_READLOCK"), c.lock_saved);
        EXPECT_EQ(stored_value("vdomain/" + name, "VDOM_INCREM1"), c.level_saved);
    }
}

TEST_F(DomainTest, ANewDomainShowsTheDefaultsAndAnEmptyNameKeepsTheForm)
{
    // A null name gives a new, unnamed domain filled with the defaults; its name comes from what
    // is typed into the form.
    vdomain* domain = vdomain::get_vdomain(nullptr);
    held.push_back(domain);
    vdomain_question dialog(domain, "Next", "Prev", "Cancel", 2);
    std::map<int, std::string> texts;
    int lock = -1;
    display.probe = [&] {
        if (!texts.empty())
            return;
        for (int id : {100, 102, 109, 111})
            texts[id] = text_of(FORM, id);
        lock = state_of(FORM, 115);
    };
    // "/" cannot be typed into the name.
    down(ROWS);
    keys({RET});
    type("new/dom");
    down(ROWS);
    keys({RET});
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(texts[100], "");
    EXPECT_EQ(texts[102], "/");
    EXPECT_EQ(texts[109], "/etc/vorn.virtual");
    EXPECT_EQ(texts[111], "/etc/vorn.raw");
    EXPECT_EQ(lock, 1) << "U";
    EXPECT_EQ(display.focus_ids[0], 100) << "an unnamed domain opens on its name";
    // focus_ids gets one entry per wait for a key. The 18 Downs and the Enter use entries 0 to 18,
    // so entry 19 is the first wait after the refused Next.
    EXPECT_EQ(display.focus_ids[ROWS + 1], 100) << "Next with an empty name: the form again, on the name";
    EXPECT_STREQ(domain->get_value("PCONFIG_NAME"), "newdom");
    EXPECT_EQ(stored_value("vdomain/newdom", "VDOM_INCLUDE"), "/");
    EXPECT_EQ(stored_value("vdomain/newdom", "VDOM_READLOCK"), "UNENFORCED");
}

TEST_F(DomainTest, PreserveAtimeWithLevelTwoShowsTheMessageAtEveryNext)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\nVDOM_PRESERVE_ATIME=YES\n");
    const std::string before = stored("vdomain/alpha");
    vdomain_question dialog(load("alpha"), "Next", "Prev", "Cancel", 2);
    int messages = 0;
    // The message takes a single key each time it appears, so counting its waits counts its
    // appearances. The test on the focus id leaves out waits where the form has the focus.
    display.probe = [&] {
        if (window("infoquestion") != nullptr && display.focus_ids.back() == 402)
            ++messages;
    };
    keys({RET, RET, RET, RET});  // Next, the message's Next, twice
    keys({UP});                  // to the level
    type("1");
    keys({DOWN, RET});
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(stored_value("vdomain/alpha", "VDOM_PRESERVE_ATIME"), "YES");
    EXPECT_EQ(stored_value("vdomain/alpha", "VDOM_INCREM1"), "YES");
}

TEST_F(DomainTest, TheCommitModeDecidesWhetherNextSaves)
{
    store("vdomain/stored", "PCONFIG_NAME=stored\n");
    // The stored cases share one file, and mode 0 runs first on purpose: the file has no
    // VDOM_NETMOUNTS yet, so a wrong save would change it. After the mode 1 case has added the
    // key, such a save could go unnoticed.
    const struct {
        const char* what;
        bool stored_record;
        int mode;
        bool saved;
    } cases[] = {
        {"mode 0, stored", true, 0, false}, {"mode 1, stored", true, 1, true}, {"mode 1, new", false, 1, false},
        {"mode 2, new", false, 2, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vdomain* domain = c.stored_record ? load("stored") : vdomain::get_vdomain(nullptr);
        if (!c.stored_record)
            held.push_back(domain);
        // The counter also advances for stored cases, so the two new domains are n3 and n4 and
        // don't share a file.
        const std::string name = "n" + std::to_string(++n);
        const std::string group_name = c.stored_record ? "vdomain/stored" : "vdomain/" + name;
        const std::string before = stored(group_name);
        vdomain_question dialog(domain, "Next", "Prev", "Cancel", c.mode);
        if (!c.stored_record) {
            type(name);  // an unnamed domain opens on its name
            down(ROWS);
        }
        keys({RET});
        EXPECT_EQ(dialog.show(), 400);
        // Checked for each mode, as Next fills the record in memory even when no file is written.
        EXPECT_STREQ(domain->get_value("VDOM_NETMOUNTS"), "NO") << "written into the record";
        if (c.saved)
            EXPECT_EQ(stored_value(group_name, "VDOM_NETMOUNTS"), "NO");
        else
            EXPECT_EQ(stored(group_name), before) << "no file written";
    }
}

// --- the wizard ---

constexpr const char* TEXT_PAGE = "text_question";
constexpr int TEXT_FIELD = 50;

// The keys through the wizard's pages, the name and description typed, the
// yes/no page declined, the last page's Next.
std::vector<int32_t> through_wizard(const std::string& name)
{
    // Five Enters accept the pages before the name page as they stand. An unnamed domain's name
    // page opens in its field, so typing can start at once and Tab then moves to Next.
    std::vector<int32_t> k = {RET, RET, RET, RET, RET};
    for (char c : name)
        k.push_back(c);
    k.push_back(TAB);
    k.push_back(RET);
    // A range-for over a string literal also visits its terminating null, which must not be queued
    // as a key.
    for (char c : "Described")
        if (c != '\0')
            k.push_back(c);
    // Tab and Enter leave the description page, Down and Enter decline on the yes/no page, and the
    // final Enter is the last page's Next.
    k.insert(k.end(), {TAB, RET, DOWN, RET, RET});
    return k;
}

class DomainWizardTest : public DomainTest {
protected:
    // keys() takes an initializer list, which can't be made from a vector, so the keys are queued
    // one by one in order.
    void script(const std::vector<int32_t>& k)
    {
        for (int32_t key : k)
            keys({key});
    }
    // The text page's value and title each time one waits for a key.
    std::vector<std::string> page_texts;
    void note_pages()
    {
        display.probe = [this] {
            if (window(TEXT_PAGE) != nullptr)
                page_texts.push_back(text_of(TEXT_PAGE, TEXT_FIELD));
        };
    }
};

TEST_F(DomainWizardTest, ANewDomainStartsFromTheRecordDefaultsAndIsSavedAtTheEnd)
{
    vdomain* domain = vdomain::get_vdomain(nullptr);
    held.push_back(domain);
    vdomain_wiz wizard(domain, 2, "Finish", "Prev", "Cancel");
    std::string last_next;
    display.probe = [&] {
        // One entry is added per wait, not per page. Entries 0 to 2 still match the first three
        // text pages, because each of them is left with a single Enter.
        if (window(TEXT_PAGE) != nullptr)
            page_texts.push_back(text_of(TEXT_PAGE, TEXT_FIELD));
        // Overwritten at each wait, so what remains after show() is the label from the last such
        // page.
        if (window("infoquestion") != nullptr)
            last_next = button_label("infoquestion", 400);
    };
    script(through_wizard("web"));
    EXPECT_EQ(wizard.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    ASSERT_GE(page_texts.size(), 4u);
    EXPECT_EQ(page_texts[0], "/") << "the record's include, not the page's \".\"";
    EXPECT_EQ(page_texts[1], "");
    EXPECT_EQ(page_texts[2], "/proc");
    EXPECT_EQ(last_next, "Finish") << "the last page shows the wizard's Next label";
    EXPECT_EQ(stored_value("vdomain/web", "VDOM_INCLUDE"), "/");
    EXPECT_EQ(stored_value("vdomain/web", "VDOM_EXCLUDE"), "/proc");
    EXPECT_EQ(stored_value("vdomain/web", "PCONFIG_DESC"), "Described");
}

TEST_F(DomainWizardTest, PagesAreStoredAsTypedAndABlankNameCannotPass)
{
    vdomain* domain = vdomain::get_vdomain(nullptr);
    held.push_back(domain);
    vdomain_wiz wizard(domain, 2, "Save", "Prev", "Cancel");
    // Include typed with runs of blanks; on the name page Next first with
    // the field blank.
    script({RET, TAB});
    type("  /a   /b ");
    script({TAB, RET, RET, RET, RET, TAB, RET});
    type("web2");
    script({TAB, RET});
    type("Two");
    script({TAB, RET, DOWN, RET, RET});
    EXPECT_EQ(wizard.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(stored_value("vdomain/web2", "VDOM_INCLUDE"), "  /a   /b ") << "the wizard squeezes nothing";
}

TEST_F(DomainWizardTest, TheFormOpenedFromTheYesNoPageChangesWhatThePagesShow)
{
    vdomain* domain = vdomain::get_vdomain(nullptr);
    held.push_back(domain);
    vdomain_wiz wizard(domain, 2, "Save", "Prev", "Cancel");
    std::vector<int32_t> k = through_wizard("web");
    // Drops the closing Down, Enter, Enter, so the keys stop on the yes/no page with nothing
    // chosen yet.
    k.resize(k.size() - 3);  // up to the yes/no page
    script(k);
    script({RET});  // accept: the form, on Next
    for (int i = 0; i < ROWS; ++i)
        keys({UP});
    // The 18 Ups lead from Next to the name row. Typing into a field just entered replaces its
    // text, so the name becomes "renamed" and not "webrenamed".
    type("renamed");
    down(ROWS);
    script({RET});                      // the form's Next: on to the last page
    script({RIGHT, RET, RIGHT, RET});   // Prev twice: yes/no, description
    script({RIGHT, RET});               // Prev: the name page
    script({RIGHT, RIGHT, RET});        // Cancel there
    note_pages();
    EXPECT_EQ(wizard.show(), 402);
    EXPECT_EQ(display.keys_left(), 0u);
    ASSERT_FALSE(page_texts.empty());
    EXPECT_EQ(page_texts.back(), "renamed");
    EXPECT_NE(std::string(domain->get_value("PCONFIG_NAME")), "renamed") << "Cancel put the record back";
    EXPECT_EQ(all_records(), "") << "nothing saved";
}

TEST_F(DomainWizardTest, CancelAnywhereLeavesTheStoredFileAndTheRecordAsTheyWere)
{
    // The file is compared as a whole text, so a rewrite that kept the values but lost the comment
    // line would fail too.
    const std::string content = "# kept comment\nPCONFIG_NAME=alpha\nPCONFIG_DESC=Alpha\nVDOM_INCLUDE=/home\n";
    store("vdomain/alpha", content);
    const struct {
        const char* where;
        std::vector<int32_t> keys;
    } cases[] = {
        {"the include page, edited", {RET, TAB, 'x', TAB, RIGHT, RIGHT, RET}},
        {"the last page", {RET, RET, RET, RET, RET, RET, RET, DOWN, RET, RIGHT, RIGHT, RET}},
        {"the form from the yes/no page", {RET, RET, RET, RET, RET, RET, RET, UP, RET, LEFT, RIGHT, RIGHT, RET}},
        {"Prev on the first page", {RIGHT, RET}},
    };
    // The four cases share one record, so an edit that Cancel failed to undo, such as the typed x,
    // would show in the checks on the record.
    vdomain* domain = load("alpha");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        vdomain_wiz wizard(domain, 2, "Save", "Prev", "Cancel");
        script(c.keys);
        const int r = wizard.show();
        // Only the Prev case has two keys, which is how it is told apart: it ends with 401 and the
        // others with 402.
        EXPECT_EQ(r, c.keys.size() == 2 ? 401 : 402);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(stored("vdomain/alpha"), content);
        EXPECT_STREQ(domain->get_value("VDOM_INCLUDE"), "/home");
        EXPECT_STREQ(domain->get_value("PCONFIG_DESC"), "Alpha");
    }
}

// --- the selection ---

class DomainSelectionTest : public DomainTest {};

TEST_F(DomainSelectionTest, ANewDomainMadeInTheChooserIsHeldWithTheDialogsMachine)
{
    // The arguments are the list options, the commit mode, three button labels and the flags. With
    // nothing stored, [New] is the first row, so Enter alone opens the form.
    vdomain_sel chooser(1, 0, "Next", "Prev", "Cancel", 0);
    chooser.set_machine("elsewhere");
    keys({RET});  // [New]: the form on the name
    type("fresh");
    down(ROWS);
    keys({RET});
    EXPECT_EQ(chooser.show(), 400);
    // Taking the record passes it to the caller, who must free it; here held does that.
    vdomain* domain = chooser.take_selected();
    ASSERT_NE(domain, nullptr);
    held.push_back(domain);
    EXPECT_STREQ(domain->get_value("PCONFIG_NAME"), "fresh");
    EXPECT_STREQ(domain->get_machine(), "elsewhere");
    EXPECT_EQ(chooser.take_selected(), nullptr) << "taken once";
    EXPECT_EQ(all_records(), "") << "commit mode 0 saves nothing";
}

TEST_F(DomainSelectionTest, BackToSelectShowsTheListAgainWithoutTheUnsavedDomain)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\n");
    vdomain_sel chooser(3, 2, "Next", "Prev", "Cancel", 0);
    std::vector<std::vector<std::string>> lists;
    std::string back_label;
    display.probe = [&] {
        if (window("pconfig_question") != nullptr)
            lists.push_back(items(widget<listbox>("pconfig_question", 400)));
        if (window(FORM) != nullptr)
            back_label = button_label(FORM, 401);
    };
    keys({DOWN, RET});   // [New]
    type("dropped");
    down(ROWS);
    keys({RIGHT, RET});  // Back To Select
    keys({RET});         // alpha chosen
    EXPECT_EQ(chooser.show(), 400);
    EXPECT_EQ(back_label, "Back To Select");
    // The list waits three times: before Down, before Enter and after Back To Select. Equal first
    // and last lists show that "dropped" left no row, although the commit mode is 2.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists.back(), lists.front());
    vdomain* domain = chooser.take_selected();
    ASSERT_NE(domain, nullptr);
    held.push_back(domain);
    EXPECT_STREQ(domain->get_value("PCONFIG_NAME"), "alpha");

    // The same chooser is shown again after its record was taken, so a null result here also
    // proves that the earlier choice isn't handed out twice.
    keys({RIGHT, RET});
    EXPECT_EQ(chooser.show(), 401);
    EXPECT_EQ(chooser.take_selected(), nullptr) << "Prev holds nothing";
    EXPECT_EQ(stored("vdomain/dropped"), "");
}

TEST_F(DomainSelectionTest, TheEditingMenuOpensTheChosenDomainAndSavesItThere)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\nVDOM_NETMOUNTS=Y\n");
    // The last argument makes this an editing menu: Enter opens the chosen domain, Back To Select
    // returns to the list, and Save in the form ends the menu with 400. The form takes over the
    // labels Save and Done, while the list shows Edit in place of Save.
    vdomain_sel menu(5, 2, "Save", "", "Done", 4);
    std::string list_next, form_next, form_prev, form_exit;
    display.probe = [&] {
        if (window("pconfig_question") != nullptr && list_next.empty())
            list_next = button_label("pconfig_question", 400);
        if (window(FORM) != nullptr) {
            form_next = button_label(FORM, 400);
            form_prev = button_label(FORM, 401);
            form_exit = button_label(FORM, 402);
        }
    };
    keys({RET, RIGHT, RET});  // Edit, then Back To Select
    keys({RET, RET});         // Edit, then Save
    EXPECT_EQ(menu.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(list_next, "Edit");
    EXPECT_EQ(form_next, "Save");
    EXPECT_EQ(form_prev, "Back To Select");
    EXPECT_EQ(form_exit, "Done");
    EXPECT_EQ(menu.take_selected(), nullptr) << "the editing menu hands nothing back";
    EXPECT_EQ(stored_value("vdomain/alpha", "VDOM_NETMOUNTS"), "YES");
}

TEST_F(DomainSelectionTest, TheDeleteKeyRemovesTheFileWithoutAQuestion)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\n");
    store("vdomain/beta", "PCONFIG_NAME=beta\n");
    vdomain_sel menu(5, 2, "Save", "", "Done", 4);
    std::vector<size_t> counts;
    display.probe = [&] { counts.push_back(items(widget<listbox>("pconfig_question", 400)).size()); };
    keys({F6, RIGHT, RIGHT, RET});
    EXPECT_EQ(menu.show(), 402);
    // One count per key: two domains and [New] before F6, then one domain fewer for the remaining
    // three waits. A confirmation would need a key of its own and upset this sequence.
    EXPECT_EQ(counts, (std::vector<size_t>{3, 2, 2, 2}));
    EXPECT_EQ(vorntest::sh("ls " + std::string(vorntest::USER_RECORDS) + "/vdomain | wc -l").out, "1\n");
}

}  // namespace
}  // namespace dialogs_test
