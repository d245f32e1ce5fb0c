// The sequence dialog, the sequence wizard and the sequence selection: the
// domain chosen first for a new sequence, the Domain button, what reaches
// VSEQ_VDOMAIN, Cancel, and the selection's hand-down of list options.
#include <gtest/gtest.h>

#include "dialogs/vsequence_question.h"
#include "dialogs/vsequence_sel.h"
#include "dialogs/vsequence_wiz.h"
#include "dialogs_fixture.h"
#include "records/vsequence.h"

namespace dialogs_test {
namespace {

// Drives the dialogs with scripted keys and checks the result of show(), the fields of the record
// in memory and the stored file. The keys are queued before show() is called, because show()
// returns only when the dialog has ended; what is on the screen meanwhile is seen by
// display.probe, which steer_lists() or the test itself installs. Throughout, 400 is the result of
// leaving with Next or Save, 401 with Prev and 402 with Cancel.
constexpr const char* FORM = "vsequence_question";
constexpr const char* LIST = "pconfig_question";

// Owns the records of a test. Both fresh() and load() put what they return into held, and TearDown
// frees each entry once, so a test must not free a record itself.
class SequenceTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        store("vdomain/alpha", "PCONFIG_NAME=alpha\n");
        store("vdomain/beta", "PCONFIG_NAME=beta\n");
    }
    void TearDown() override
    {
        for (pconfig* r : held)
            pconfig::free_pconfig(r);
        DialogTest::TearDown();
    }
    vsequence* fresh()
    {
        vsequence* s = vsequence::get_vsequence(nullptr);
        held.push_back(s);
        return s;
    }
    vsequence* load(const std::string& name)
    {
        vsequence* s = vsequence::get_vsequence((host() + ":vsequence/" + name).c_str());
        held.push_back(s);
        return s;
    }
    void script(const std::vector<int32_t>& k)
    {
        for (int32_t key : k)
            keys({key});
    }
    // While a record list waits for a key the probe makes the wanted domain
    // its current item (the list's order is the registry's); scripts type a
    // 0 (no key) where that should happen first.
    std::string wanted;
    // Replaces whatever probe was installed. The lambda captures this rather than copies, so
    // wanted and extra are read at each call and may be set after steer_lists(), as the tests do
    // with wanted.
    void steer_lists()
    {
        display.probe = [this] {
            extra();
            listbox* list = window(LIST) != nullptr ? widget<listbox>(LIST, 400) : nullptr;
            if (list == nullptr || wanted.empty())
                return;
            // An item's data is the full id of its record, so wanted needs the machine part:
            // host() + ":vdomain/beta" matches, while a bare "vdomain/beta" would leave the
            // current item where it was.
            for (int i = 0; i < list->get_count(); ++i)
                if (static_cast<const char*>(list->item(i)->data) == wanted)
                    list->set_current(list->item(i));
        };
    }
    // Starts as a function that does nothing because the probe calls it unconditionally; an empty
    // std::function would throw there.
    std::function<void()> extra = [] {};
    std::vector<pconfig*> held;
};

TEST_F(SequenceTest, ANewSequenceChoosesItsDomainFirstThenOpensOnItsName)
{
    vsequence* sequence = fresh();
    vsequence_question dialog(sequence, "Next", "Prev", "Cancel", 2);
    std::string domain_label;
    bool list_before_form = false;
    extra = [&] {
        // The label is filled in once the form is up, so an empty label means the form has not
        // been seen yet. A list opened later from the form could not set the flag.
        if (window(LIST) != nullptr && window(FORM) == nullptr && domain_label.empty())
            list_before_form = true;
        if (window(FORM) != nullptr)
            domain_label = button_label(FORM, 412);
    };
    steer_lists();
    wanted = host() + ":vdomain/beta";
    keys({RET});
    type("nightly");
    keys({DOWN});
    type("A  B");
    keys({DOWN, DOWN, LEFT, LEFT, RET});
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_TRUE(list_before_form);
    EXPECT_EQ(domain_label, host() + ":vdomain/beta");
    // Entry 0 belongs to the domain list, so entry 1 is the first focus inside the form. Id 100 is
    // the name field.
    EXPECT_EQ(display.focus_ids[1], 100) << "the form opens on the empty name";
    // The button shows the id with its machine, but the form stores it without: host() +
    // ":vdomain/beta" becomes "vdomain/beta".
    EXPECT_EQ(stored_value("vsequence/nightly", "VSEQ_VDOMAIN"), "vdomain/beta");
    EXPECT_EQ(stored_value("vsequence/nightly", "PCONFIG_DESC"), "A  B") << "stored as typed";
}

// The list opens with its first button focused, so one RIGHT reaches Prev and two reach Cancel.
// Either way the dialog hands on the list's own result, and the new record gets no domain, not
// even an empty one.
TEST_F(SequenceTest, LeavingTheFirstDomainChoiceEndsTheDialogBeforeTheForm)
{
    for (const auto& [keys_to, result] : {std::pair<std::vector<int32_t>, int>{{RIGHT, RET}, 401},
                                          {{RIGHT, RIGHT, RET}, 402}}) {
        SCOPED_TRACE(result);
        vsequence* sequence = fresh();
        vsequence_question dialog(sequence, "Next", "Prev", "Cancel", 2);
        bool form_shown = false;
        display.probe = [&] { form_shown = form_shown || window(FORM) != nullptr; };
        script(keys_to);
        EXPECT_EQ(dialog.show(), result);
        EXPECT_FALSE(form_shown);
        EXPECT_EQ(sequence->get_value("VSEQ_VDOMAIN"), nullptr);
    }
}

// The first UP and RET open the domain list from the form, and the next keys answer it. In the
// Prev case the list has already been steered to beta, yet alpha is saved: highlighting an entry
// is not choosing it.
TEST_F(SequenceTest, TheDomainButtonsPrevKeepsTheDomainAndItsCancelEndsTheDialog)
{
    store("vsequence/daily", "PCONFIG_NAME=daily\nVSEQ_VDOMAIN=vdomain/alpha\n");
    const std::string before = stored("vsequence/daily");
    const struct {
        const char* what;
        std::vector<int32_t> keys;
        int result;
        const char* saved_domain;
    } cases[] = {
        {"Prev in the list", {UP, RET, RIGHT, RET, LEFT, LEFT, DOWN, RET}, 400, "vdomain/alpha"},
        {"Cancel in the list", {UP, RET, RIGHT, RIGHT, RET}, 402, nullptr},
        {"another domain", {UP, RET, 0, RET, DOWN, RET}, 400, "vdomain/beta"},
    };
    vsequence* sequence = load("daily");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the file is put back between cases; the sequence object is carried over. A case
        // added after the one that picks beta would start from what that one left in memory.
        vorntest::write_file(file_of("vsequence/daily"), before);
        vsequence_question dialog(sequence, "Next", "Prev", "Cancel", 2);
        steer_lists();
        wanted = host() + ":vdomain/beta";
        script(c.keys);
        EXPECT_EQ(dialog.show(), c.result);
        EXPECT_EQ(display.keys_left(), 0u);
        if (c.saved_domain != nullptr)
            EXPECT_EQ(stored_value("vsequence/daily", "VSEQ_VDOMAIN"), c.saved_domain);
        else
            EXPECT_EQ(stored("vsequence/daily"), before);
    }
}

// The last constructor argument is the commit mode. With 0, leaving by Next still returns 400 and
// changes the record in memory, so the caller sees "Edited" there while the file keeps its old
// text.
TEST_F(SequenceTest, CommitModeZeroWritesTheRecordButNoFile)
{
    store("vsequence/daily", "PCONFIG_NAME=daily\nVSEQ_VDOMAIN=vdomain/alpha\n");
    const std::string before = stored("vsequence/daily");
    vsequence* sequence = load("daily");
    vsequence_question dialog(sequence, "Next", "Prev", "Cancel", 0);
    keys({UP, UP});
    type("Edited");
    keys({DOWN, DOWN, LEFT, LEFT, RET});
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_STREQ(sequence->get_value("PCONFIG_DESC"), "Edited");
    EXPECT_EQ(stored("vsequence/daily"), before);
}

// --- the wizard ---

TEST_F(SequenceTest, TheWizardStoresTheChosenDomainOnceByItsFullId)
{
    const struct {
        const char* what;
        bool view;  // accept the yes/no page and leave the form with Next
        bool full_id;  // the form writes the domain as the job model does, without this machine
    } cases[] = {{"declining the form", false, true}, {"through the form", true, false}};
    // Declining the form stores the id as the domain page gave it, with the machine; going through
    // the form stores it without. Both runs must also use up their script, which shows that no
    // page was added or skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vsequence* sequence = fresh();
        vsequence_wiz wizard(sequence, 2, "Save", "Prev", "Cancel");
        steer_lists();
        wanted = host() + ":vdomain/alpha";
        // Each case gets a name of its own, so the second new sequence does not meet the file
        // stored by the first.
        const std::string name = c.view ? "viewed" : "plain";
        keys({RET, 0, RET});  // the information page, the domain page
        type(name);
        keys({TAB, RET});
        type("Described");
        keys({TAB, RET});
        if (c.view)
            keys({UP, RET, RET});  // accept (the page keeps the last answer); the form's Next
        else
            keys({DOWN, RET});
        keys({RET});
        EXPECT_EQ(wizard.show(), 400);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(stored_value("vsequence/" + name, "VSEQ_VDOMAIN"),
                  c.full_id ? host() + ":vdomain/alpha" : std::string("vdomain/alpha"))
            << "the last store finds no domain held and leaves the key alone";
        EXPECT_EQ(stored_value("vsequence/" + name, "PCONFIG_DESC"), "Described");
    }
}

// By the last page the script has picked beta and typed an x into the name, so Cancel has real
// edits to undo, both in the file and in the record. The "# note" line is part of the comparison,
// so a file rewritten from its fields alone would not pass.
TEST_F(SequenceTest, CancelInTheWizardLeavesTheStoredSequenceAsItWas)
{
    const std::string content = "# note\nPCONFIG_NAME=daily\nPCONFIG_DESC=Daily\nVSEQ_VDOMAIN=vdomain/alpha\n";
    store("vsequence/daily", content);
    const struct {
        const char* where;
        std::vector<int32_t> keys;
    } cases[] = {
        {"the domain page", {RET, RIGHT, RIGHT, RET}},
        {"the last page", {RET, 0, RET, TAB, 'x', TAB, RET, RET, DOWN, RET, RIGHT, RIGHT, RET}},
    };
    vsequence* sequence = load("daily");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        vsequence_wiz wizard(sequence, 2, "Save", "Prev", "Cancel");
        steer_lists();
        wanted = host() + ":vdomain/beta";
        script(c.keys);
        EXPECT_EQ(wizard.show(), 402);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(stored("vsequence/daily"), content);
        EXPECT_STREQ(sequence->get_value("PCONFIG_NAME"), "daily");
        EXPECT_STREQ(sequence->get_value("VSEQ_VDOMAIN"), "vdomain/alpha");
    }
}

// --- the selection ---

TEST_F(SequenceTest, ANewSequencesDomainChooserOffersBothNewEntries)
{
    vsequence_sel chooser(3, 2, "Next", "Prev", "Cancel", 0);
    chooser.set_machine(host().c_str());
    std::vector<std::vector<std::string>> lists;
    display.probe = [&] {
        if (window(LIST) != nullptr)
            lists.push_back(items(widget<listbox>(LIST, 400)));
    };
    keys({RET});                 // [New] (no sequence yet)
    keys({RIGHT, RIGHT, RET});   // Cancel in the domain list
    EXPECT_EQ(chooser.show(), 402);
    // The probe ran once for each of the four keys: once on the sequence list, then three times on
    // the domain list, so lists[1] is the first view of the latter.
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"[New]", "[New From Wizard]"}));
    // Two domains come from SetUp and the two new entries follow them. The domains' own order is
    // not fixed, so only positions 2 and 3 are compared.
    ASSERT_EQ(lists[1].size(), 4u);
    EXPECT_EQ(lists[1][2], "[New]");
    EXPECT_EQ(lists[1][3], "[New From Wizard]");
    EXPECT_EQ(chooser.take_selected(), nullptr);
}

// With a single stored sequence the form comes up directly, and one RET leaves it by its first
// button. The name is read in the probe because the form's window exists only during show().
TEST_F(SequenceTest, FlagsSixOpenTheOnlySequenceAtOnce)
{
    store("vsequence/daily", "PCONFIG_NAME=daily\nVSEQ_VDOMAIN=vdomain/alpha\n");
    vsequence_sel menu(0, 2, "Save", "", "Done", 6);
    bool list_shown = false;
    std::string name;
    display.probe = [&] {
        list_shown = list_shown || window(LIST) != nullptr;
        if (window(FORM) != nullptr)
            name = text_of(FORM, 100);
    };
    keys({RET});
    EXPECT_EQ(menu.show(), 400);
    EXPECT_FALSE(list_shown);
    EXPECT_EQ(name, "daily");
}

// The preset record is also in held, so TearDown frees it even though the chooser no longer hands
// it out.
TEST_F(SequenceTest, APresetSequenceIsDroppedByAShowEndedWithPrev)
{
    store("vsequence/daily", "PCONFIG_NAME=daily\nVSEQ_VDOMAIN=vdomain/alpha\n");
    vsequence_sel chooser(0, 2, "Next", "Prev", "Cancel", 0);
    chooser.set_selected(load("daily"));
    keys({RIGHT, RET});
    EXPECT_EQ(chooser.show(), 401);
    EXPECT_EQ(chooser.take_selected(), nullptr);
}

}  // namespace
}  // namespace dialogs_test
