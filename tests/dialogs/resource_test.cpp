// The resource dialogs: the pages of each resource type loaded and stored
// through the resource manager stand-in, the required values, the resource
// list (preset, NONE, [NEW], the delete key, the machine field, the bound)
// and the changer association.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dialogs/auto_assoc.h"
#include "dialogs/devices_sel.h"
#include "dialogs/resmgr_question.h"
#include "dialogs/resource_pages.h"
#include "dialogs/setup_question.h"
#include "config/pconfig.h"
#include "dialogs_fixture.h"
#include "resource/resource.h"
#include "widgets/label.h"

namespace dialogs_test {
namespace {

const std::string STORE = "/usr/lib/vorn/system/resources/";
const std::string FIXTURES = "/etc/vorntest/devices/";

class ResourceTest : public DialogTest {
protected:
    // A value of a stored resource, "(unset)" when the file has none.
    static std::string value(const std::string& name, const std::string& key)
    {
        // The newline in front of the key makes the search match whole keys only; the first line
        // has none and is compared separately. In "VM_A=1\nVM_B=2" the key VM_B is found at 6,
        // moved to 7, and its value starts at 12. Without a closing newline the length runs past
        // the end and substr stops at the end of the text.
        const std::string content = vorntest::read_file(STORE + name);
        const std::string prefix = key + "=";
        size_t at = content.rfind("\n" + prefix);
        if (content.compare(0, prefix.size(), prefix) == 0)
            at = 0;
        else if (at == std::string::npos)
            return "(unset)";
        else
            ++at;
        const size_t end = content.find('\n', at);
        return content.substr(at + prefix.size(), end - at - prefix.size());
    }
    static bool stored_resource(const std::string& name)
    {
        return vorntest::sh("test -f '" + STORE + name + "'").status == 0;
    }
};

constexpr const char* DIALOG = "resmgr_question";
constexpr const char* LIST = "setup_question";

TEST_F(ResourceTest, EachTypeShowsItsFieldsAndStoresThemBack)
{
    // Each row is one trip: fill sets values before the resource is stored, check reads the
    // widgets, edit changes them, and stored lists what the file must hold after Next. The
    // expected value is the one from edit where a row changes a field, otherwise the one from
    // fill.
    const struct {
        const char* name;
        int type;
        std::function<void(resource*)> fill;
        const char* heading;
        const char* assoc;
        bool cnode_shown, iface_shown, page3_shown;
        std::function<void(resource_form*)> check;  // before Next
        std::function<void(resource_form*)> edit;   // then typed over
        std::vector<std::pair<const char*, const char*>> stored;
    } cases[] = {
        {"tape1", RTYPE_TAPE,
         [](resource* r) {
             r->set_nrnode("/dev/n0");
             // The value -1 does not stand for the same choice everywhere: the tape alert shows it
             // as state 2, the partition as state 0, and a number field left empty is stored as
             // -1.
             r->set_tapealert(-1);
             r->set_part(-1);
             r->set_tblk(512);
             r->set_assoc("jb9", "dt1");
         },
         " Tape Drive Information ", "", true, true, true,
         [](resource_form* w) {
             EXPECT_EQ(w->tapealert->get_state(), 2);  // N
             EXPECT_EQ(w->part->get_state(), 0);       // C
             EXPECT_EQ(std::string(w->tblk->get_edit_buffer()), "512");
             EXPECT_TRUE(w->manual_check->is_shown());
             EXPECT_FALSE(w->mnode->is_shown());
         },
         [](resource_form* w) {
             w->tblk->set_text("", 0);
             w->locth->set_text("", 0);
         },
         {{"VM_TAPEALERT", "-1"}, {"VM_PART", "-1"}, {"VM_TBLK", "-1"}, {"VM_LOCTH", "-1"}, {"VM_NRNODE", "/dev/n0"}}},
        {"jb1", RTYPE_CHANGER,
         [](resource* r) {
             r->set_cnode("/dev/ch0");
             // The page asks the opposite question, whether to wait, so nowait 0 appears as Y,
             // state 0, and has to be turned back when stored.
             r->set_nowait(0);
             r->set_barcode_support(-1);
         },
         " Media Jukebox Information ", "Modify Associated Devices", true, true, false,
         [](resource_form* w) {
             EXPECT_FALSE(w->dnode->is_shown());
             EXPECT_EQ(w->wait->get_state(), 0);     // Y
             EXPECT_EQ(w->barcode->get_state(), 2);  // N
         },
         [](resource_form* w) { w->barcode->set_state(1); },
         {{"VM_NOWAIT", "0"}, {"VM_BARCODE", "1"}, {"VM_CNODE", "/dev/ch0"}}},
        {"dvd1", RTYPE_DVD,
         [](resource* r) {
             r->set_mnode("/dev/sr0");
             // The media line is put together from the write commands that are set: 7 gives DVD-R
             // and 8 gives DVD+RW. The CD-ROM row sets none and is shown as unable to write.
             r->set_wcmd(7, "echo r");
             r->set_wcmd(8, "echo rw");
             r->set_burnproof(1);
         },
         " DVD / DVD-R / DVD-RAM Information ", "Standalone Device", true, true, true,
         [](resource_form* w) {
             EXPECT_EQ(uitest::label_text(w->media), "DVD-R, DVD+RW");
             // The edit below sets this hidden field to 0, yet the file keeps 1: a field that is
             // not shown must not overwrite its stored value.
             EXPECT_FALSE(w->burnproof->is_shown());
             EXPECT_FALSE(w->hdbuf->is_shown());
         },
         [](resource_form* w) { w->burnproof->set_state(0); },
         {{"VM_BURNPROOF", "1"}, {"VM_MNODE", "/dev/sr0"}}},
        {"cd1", RTYPE_CDROM, [](resource* r) { r->set_mnode("/dev/sr1"); }, " CD-ROM / CD-R / CD-RW Information ",
         "Standalone Device", true, true, true,
         [](resource_form* w) {
             EXPECT_EQ(uitest::label_text(w->media), "(Device Cannot Write)");
             EXPECT_TRUE(w->burnproof->is_shown());
         },
         [](resource_form* w) {
             w->burnproof->set_state(1);
             w->comp->set_state(2);
         },
         {{"VM_BURNPROOF", "1"}, {"VM_COMP", "2"}}},
        {"file1", RTYPE_OTHER, [](resource* r) { r->set_seek(1); }, " Other Device Information ",
         "Standalone Device", false, false, true,
         [](resource_form* w) { EXPECT_EQ(w->seek->get_state(), 1); },
         [](resource_form* w) { w->volsz->set_text("", 0); }, {{"VM_SEEK", "1"}, {"VM_VOLSZ", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resource* r = saved(c.name, c.type, c.fill);
        resmgr_question dialog(r, 2, "Next", "Prev", "Cancel");
        steps({[&] {
            resource_form* w = the_resource_form();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(uitest::label_text(w->page2_heading), c.heading);
            // An empty assoc in the table means the label is built from the resource, because the
            // changer id holds the machine's name. For tape1 it is that id followed by :dt1.
            const std::string assoc = *c.assoc ? c.assoc : std::string(r->get_chgresc()) + ":dt1";
            EXPECT_EQ(button_label(DIALOG, resource_form::ASSOC), assoc);
            EXPECT_EQ(w->cnode->is_shown() != 0, c.cnode_shown);
            EXPECT_EQ(w->iface->is_shown() != 0, c.iface_shown);
            EXPECT_EQ(w->volsz->is_shown() != 0, c.page3_shown);
            // An existing resource opens on Next.
            EXPECT_EQ(uitest::focus_id(), 400);
            c.check(w);
            c.edit(w);
            keys({RET});
        }});
        EXPECT_EQ(dialog.show(), 400);
        for (const auto& [key, expected] : c.stored)
            EXPECT_EQ(value(c.name, key), expected) << key;
    }
}

TEST_F(ResourceTest, TheAssociationButtonIsHiddenUnderTheHold)
{
    resource* r = saved("held1", RTYPE_TAPE, [](resource* t) { t->set_nrnode("/dev/n1"); });
    resmgr_question dialog(r, 0, "Next", "Prev", "Cancel");
    // The hold is a static shared by all dialogs and is looked at on each show(), as one dialog
    // object serves both rounds. Ending with 0 leaves it off for the tests that follow.
    for (int hold : {1, 0}) {
        resource_question1::assoc_button_hold = hold;
        steps({[&] {
            EXPECT_EQ(button_label(DIALOG, resource_form::ASSOC), hold ? "(hidden)" : "Standalone Device");
            keys({RET});
        }});
        EXPECT_EQ(dialog.show(), 400);
    }
}

TEST_F(ResourceTest, RequiredValuesAreReportedTogetherInOrder)
{
    // Messages are joined in a fixed order, one line each, and an empty string means the resource
    // may be stored. A tape needs a no-rewind node unless appendable is 0, and the block factor is
    // required of a tape but not of a changer. Mount nodes are matched by whole path parts: /mnt
    // and /mnt/cd count as directories, /mntcd does not.
    const struct {
        int type;
        std::function<void(resource*)> fill;
        std::string messages;
    } cases[] = {
        {RTYPE_TAPE, [](resource*) {},
         "You Must Supply a Data Node.\nYou Must Supply a No-Rewind Node.\nYou Must Supply a Description.\n"},
        {RTYPE_TAPE, [](resource* r) { r->set_appendable(0), r->set_dnode("/dev/t"), r->set_desc("d"); }, ""},
        {RTYPE_TAPE, [](resource* r) { r->set_eblk(0), r->set_dnode("/dev/t"), r->set_desc("d"), r->set_appendable(0); },
         "You Must Supply a Vornsafe Block Factor.\n"},
        {RTYPE_CHANGER, [](resource*) {}, "You Must Supply a Control Node.\nYou Must Supply a Description.\n"},
        {RTYPE_CHANGER, [](resource* r) { r->set_cnode("/dev/c"), r->set_desc("d"), r->set_eblk(0); }, ""},
        {RTYPE_DVD, [](resource* r) { r->set_dnode("/dev/d"), r->set_desc("d"), r->set_mnode("/mnt"); },
         "The Mount Node Should Be a Device Node, NOT a Directory!\n"},
        {RTYPE_CDROM, [](resource* r) { r->set_dnode("/dev/d"), r->set_desc("d"), r->set_mnode("/mnt/cd"); },
         "The Mount Node Should Be a Device Node, NOT a Directory!\n"},
        {RTYPE_CDROM, [](resource* r) { r->set_dnode("/dev/d"), r->set_desc("d"), r->set_mnode("/mntcd"); }, ""},
        {RTYPE_CDROM, [](resource* r) { r->set_dnode("/dev/d"), r->set_desc("d"); },
         "You Must Supply a Mount Node.\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(++n);
        resource r(nullptr);
        r.set_rtype(c.type);
        c.fill(&r);
        EXPECT_EQ(resmgr_question::validate(&r), c.messages);
    }
}

TEST_F(ResourceTest, NextWithAMissingValueStaysInTheDialog)
{
    resource* r = saved("nodesc", RTYPE_OTHER, [](resource*) {});
    resmgr_question dialog(r, 2, "Next", "Prev", "Cancel");
    // Next with an empty description brings up the message box, its Enter returns to the dialog,
    // and Exit then leaves. The file must still hold the description that saved() gave it.
    steps({[&] { the_resource_form()->desc->set_text("", 0), keys({RET}); },
           [&] {
               ASSERT_NE(window("infoquestion"), nullptr);
               keys({RET});
           },
           [&] { press(DIALOG, RESULT_EXIT); }});
    EXPECT_EQ(dialog.show(), 402);
    EXPECT_EQ(value("nodesc", "VM_RDESC"), "a device");
}

TEST_F(ResourceTest, AFailedSaveIsShownAsAnErrorNotAsDone)
{
    resource* r = saved("stuck", RTYPE_OTHER, [](resource*) {});
    // The store cannot take the rewritten file: its name is a directory
    // the rename cannot replace.
    ASSERT_EQ(vorntest::sh("rm -f " + STORE + "stuck && mkdir -p " + STORE + "stuck/x").status, 0);
    resmgr_question dialog(r, 2, "Next", "Prev", "Cancel");
    bool error_shown = false;
    steps({[&] { keys({RET}); },
           [&] {
               // The error window replaces the dialog while it is up. The third step can press
               // Exit only if the dialog came back afterwards, so the count of three steps is
               // checked as well.
               error_shown = window(DIALOG) == nullptr;
               keys({RET});
           },
           [&] { press(DIALOG, RESULT_EXIT); }});
    EXPECT_EQ(dialog.show(), 402);
    EXPECT_TRUE(error_shown);
    EXPECT_EQ(steps_done(), 3u);
}

TEST_F(ResourceTest, ManualCheckConvertsBlocksToKilobytesAndBack)
{
    ASSERT_EQ(vorntest::sh("mkdir -p " + FIXTURES).status, 0);
    // The fixture is named after the device node with each slash written as %2F, since a file name
    // cannot contain one. The 100 that ends its line is what locth must hold after the test.
    vorntest::write_file(FIXTURES + "%2Fdev%2Fffr0", "CHECKFFR_LINES=A,A,A,A,100\n");
    resource* r = saved("ffr1", RTYPE_TAPE, [](resource* t) {
        t->set_dnode("/dev/ffr0");
        t->set_nrnode("/dev/n");
        // The block factor counts units of half a kilobyte. The 64 is offered as 32 KB, and the 16
        // KB typed over it comes back as 32.
        t->set_eblk(64);
    });
    resmgr_question dialog(r, 0, "Next", "Prev", "Cancel");
    std::string offered = "(not shown)";
    bool checked = false;
    // Whatever page is up: the fields page offers its block size (typed
    // over with 16 KB); the warning and the test page take Enter; the
    // dialog (visible under the test) is left with Next after the test.
    auto step = [&] {
        // The order of these checks matters: the dialog is still found while the test page lies
        // over it, so it has to be asked for after the other pages. The checked flag tells its
        // first appearance, which starts the manual check, from the one after the test.
        if (kTLW* fields = window("ffr_fields_question")) {
            auto* size = dynamic_cast<textbox*>(uitest::find_widget(fields, 11));
            ASSERT_NE(size, nullptr);
            offered = size->get_edit_buffer();
            size->set_text("16", 0);
            press("ffr_fields_question", RESULT_NEXT);
        } else if (window("infoquestion") != nullptr || window("ffr_question") != nullptr) {
            keys({RET});  // Run Test, then the end of the test
        } else if (window(DIALOG) != nullptr && !checked) {
            checked = true;
            press(DIALOG, resource_form::MANUAL_CHECK);
        } else if (window(DIALOG) != nullptr) {
            press(DIALOG, RESULT_NEXT);
        } else {
            keys({RET});
        }
    };
    // One step repeated twelve times lets the page on screen decide what to do, so the test does
    // not depend on how many pages come up.
    steps(std::vector<std::function<void()>>(12, step));
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(offered, "32");
    EXPECT_EQ(r->get_eblk(), 32);
    EXPECT_EQ(r->get_locth(), 100);
}

// --- The resource list ---

TEST_F(ResourceTest, TheListOffersPresetNoneAndNew)
{
    saved("alpha1", RTYPE_TAPE, [](resource* t) { t->set_nrnode("/dev/n"); });
    saved("alpha2", RTYPE_OTHER, [](resource*) {});
    saved("jb7", RTYPE_CHANGER, [](resource* t) { t->set_cnode("/dev/c"); });
    // The changer jb7 appears in no row, since this list leaves changers out. A preset is matched
    // by the name after the exclamation mark: x:other!alpha2 selects alpha2 and comes back with
    // this machine's name in place of x. NONE and an empty preset both select NONE when it is
    // allowed and give an empty result.
    const struct {
        const char* what;
        int allow_none, options;
        const char* preset;
        std::vector<std::string> items;
        std::string current;
        std::string result;
    } cases[] = {
        {"plain", 0, 0, nullptr, {"alpha1", "alpha2"}, "alpha1", short_host() + ":tape!alpha1"},
        {"preset", 0, 0, "x:other!alpha2", {"alpha1", "alpha2"}, "alpha2", short_host() + ":other!alpha2"},
        {"none", 1, 0, "NONE", {"alpha1", "alpha2", "NONE"}, "NONE", ""},
        {"empty preset", 1, 1, "", {"alpha1", "alpha2", "NONE", "[NEW]"}, "NONE", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setup_question list("Next", "Prev", "Cancel", c.allow_none, c.options);
        list.set_result(c.preset);
        steps({[&] {
            auto* box = widget<listbox>(LIST, setup_question::LIST_ID);
            EXPECT_EQ(items(box), c.items);
            EXPECT_EQ(box != nullptr && box->get_current_text() ? box->get_current_text() : "", c.current);
            keys({RET});
        }});
        EXPECT_EQ(list.show(), 400);
        EXPECT_EQ(list.get_result(), c.result);
    }
}

TEST_F(ResourceTest, ADamagedResourceFileLeavesTheOthersListedAndChosen)
{
    saved("good1", RTYPE_OTHER, [](resource*) {});
    vorntest::write_file(STORE + "broken", std::string("\x01\x02junk\nVM_RTYPE\n=\xff\n", 14));
    setup_question list("Next", "Prev", "Cancel", 0, 0);
    list.set_result("x:other!good1");
    std::vector<std::string> shown;
    steps({[&] {
        shown = items(widget<listbox>(LIST, setup_question::LIST_ID));
        keys({RET});
    }});
    EXPECT_EQ(list.show(), 400);
    // Whether the damaged file gets an entry of its own is left open. What counts is that good1
    // can still be found, chosen and read.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "good1"), shown.end());
    EXPECT_EQ(list.get_result(), short_host() + ":other!good1");
    EXPECT_EQ(value("good1", "VM_RDESC"), "a device");
}

TEST_F(ResourceTest, NewCreatesAndF6DeletesUnasked)
{
    setup_question list("Next", "Prev", "Cancel", 0, pcui_question::LIST_NEW | pcui_question::LIST_DELETE);
    // Three windows follow each other: the list, the name and type page, and the form. The new
    // resource has no nodes or description yet, so the third step fills in what Next requires of a
    // tape.
    steps({[&] { keys({RET}); },  // [NEW] is the only entry
           // The name and type page: a tape named as proposed.
           [&] { keys({RET}); },
           [&] {
               resource_form* w = the_resource_form();
               w->desc->set_text("made here", 0);
               w->dnode->set_text("/dev/nd", 0);
               w->nrnode->set_text("/dev/nn", 0);
               press(DIALOG, RESULT_NEXT);
           }});
    ASSERT_EQ(list.show(), 400);
    const std::string id = list.get_result();
    // The name was proposed by the program, so the test takes it from the result, after the
    // exclamation mark, instead of expecting a fixed one.
    const std::string name = id.substr(id.find('!') + 1);
    EXPECT_EQ(id, short_host() + ":tape!" + name);
    EXPECT_EQ(value(name, "VM_RDESC"), "made here");

    // The preset puts the selection on the new resource, so F6 hits it. The next step already
    // finds the list without it, with no question in between.
    list.set_result(id.c_str());
    steps({[&] { keys({F6}); },
           [&] {
               EXPECT_EQ(items(widget<listbox>(LIST, setup_question::LIST_ID)), std::vector<std::string>{"[NEW]"});
               press(LIST, RESULT_EXIT);
           }});
    EXPECT_EQ(list.show(), 402);
    EXPECT_FALSE(stored_resource(name));
}

TEST_F(ResourceTest, AnUnusableMachineListsNothing)
{
    // The first name starts with a hyphen and is refused as a name; the other is well formed but
    // cannot be reached. In both cases the list stays empty, without [NEW] and without NONE, even
    // where these were asked for.
    const struct {
        const char* machine;
        const char* status;
        int allow_none;
    } cases[] = {
        {"-oProxyCommand=x", " ERROR: Invalid Machine Name ", 0},
        {"no-such-host.invalid", " ERROR: Machine Is Down ", 1},
        {"no-such-host.invalid", " ERROR: Machine Is Down ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        setup_question list("Next", "Prev", "Cancel", c.allow_none, pcui_question::LIST_NEW);
        list.set_machine(c.machine);
        bool must_select_shown = false;
        std::vector<std::function<void()>> s = {[&] {
            EXPECT_EQ(setup_question::status_line(), c.status);
            EXPECT_EQ(items(widget<listbox>(LIST, setup_question::LIST_ID)), std::vector<std::string>{});
            keys({RET});
        }};
        // Where NONE is allowed, Enter on the empty list ends with 400 and no resource. Otherwise
        // a message box says that a choice is needed, which takes one more step, and leaving it
        // ends with 402.
        if (!c.allow_none)
            s.push_back([&] {
                must_select_shown = window("infoquestion") != nullptr;
                press("infoquestion", RESULT_EXIT);
            });
        steps(s);
        EXPECT_EQ(list.show(), c.allow_none ? 400 : 402);
        EXPECT_EQ(list.get_result(), std::string());
        EXPECT_EQ(must_select_shown, !c.allow_none);
    }
}

TEST_F(ResourceTest, AMachineListingTooManyResourcesIsCutWithANotice)
{
    ASSERT_EQ(vorntest::sh("mkdir -p " + STORE + " && cd " + STORE +
                           " && for i in $(seq 1 600); do printf 'VM_RTYPE=other\\nVM_RDESC=d\\nVM_DNODE=/f\\n' > r$i; "
                           "done")
                  .status,
              0);
    setup_question list("Next", "Prev", "Cancel", 1, 1);
    steps({[&] {
        EXPECT_EQ(setup_question::status_line(), " Only The First 498 Resources Are Listed ");
        auto* box = widget<listbox>(LIST, setup_question::LIST_ID);
        ASSERT_NE(box, nullptr);
        // The 498 resources, NONE and [NEW] make 500 entries, so the cut leaves room for the two
        // extra ones.
        EXPECT_EQ(box->get_count(), 500);
        press(LIST, RESULT_EXIT);
    }});
    EXPECT_EQ(list.show(), 402);
}

TEST_F(ResourceTest, AResourceOfAnUnknownTypeEndsTheProgramAfterTheDisplay)
{
    // The id carries no type and none is set, so the type is 0, which the form has no pages for.
    // The exit runs in a child process, and the message names the resource and shows an unset node
    // as (unnamed).
    resource* odd = resource::get_resource(host() + ":odd1");
    odd->set_name("odd1");
    resmgr_question dialog(odd, 0, "Next", "Prev", "Cancel");
    EXPECT_EXIT(dialog.show(), ::testing::ExitedWithCode(44),
                "unsupported type 0!\n.*Offending resource: 'odd1'\n.*dnode: '\\(unnamed\\)'");
}

// --- The device selection ---

class DevicesTest : public ResourceTest {
protected:
    static void overflow(bool enabled)
    {
        // This has to be stored before a dialog is made, because a value already read would stay
        // in force for the rest of the process.
        store("defaults/default", std::string("ENABLE_OVERFLOW=") + (enabled ? "YES" : "NO") + "\n");
    }
    void select_with_overflow(bool enabled);
};

// The machine's variables are read once per process: one setting a test.
void DevicesTest::select_with_overflow(bool enabled)
{
    overflow(enabled);
    saved("p1", RTYPE_TAPE, [](resource* t) { t->set_nrnode("/dev/n"); });
    saved("p2", RTYPE_OTHER, [](resource*) {});
    {
        devices_sel devices(0, 0, "Done", "Back", "Cancel");
        devices.set_notice("Weekly.");
        devices.set_resource(1, "x:other!p2");
        int overflow_shown = 0;
        std::string notice;
        // The notice line tells the two lists apart. With overflow the path is primary, overflow,
        // Prev, primary again, overflow again, then DOWN to NONE, which uses four of the six
        // steps. Without it the first Enter ends the selection.
        steps(std::vector<std::function<void()>>(6, [&] {
            ASSERT_NE(window(LIST), nullptr);
            const std::string shown = setup_question::notice_line();
            if (shown.find("the Primary Resource used.") != std::string::npos) {
                notice = shown;
                keys({RET});
            } else if (++overflow_shown == 1) {
                press(LIST, RESULT_PREV);  // back to the primary list
            } else {
                keys({DOWN, RET});  // from the preset p2 to NONE
            }
        }));
        EXPECT_EQ(devices.show(), 400);
        EXPECT_EQ(overflow_shown, enabled ? 2 : 0);
        EXPECT_EQ(notice, "Weekly.  This will be the Primary Resource used.");
        EXPECT_EQ(std::string(devices.get_resource(0)), short_host() + ":tape!p1");
        // NONE chosen, or no overflow list: no overflow resource.
        EXPECT_EQ(devices.get_resource(1), nullptr);
        pconfig job;
        devices.store_job_resources(&job);
        EXPECT_EQ(std::string(job.get_value("VJOB_RESOURCE1")), short_host() + ":tape!p1");
        // The job counts its resources from 1 while get_resource counts from 0, so index 1 is
        // VJOB_RESOURCE2. With no overflow resource the key is left out of the job, not stored
        // empty.
        EXPECT_EQ(job.get_value("VJOB_RESOURCE2"), nullptr);
        EXPECT_EQ(std::string(job.get_value("VJOB_USE_CHANGER")), "NO");
    }
}

TEST_F(DevicesTest, WithoutOverflowThePrimaryListAloneChooses)
{
    select_with_overflow(false);
}

TEST_F(DevicesTest, TheOverflowListsPrevGoesBackToThePrimaryList)
{
    select_with_overflow(true);
}

TEST_F(DevicesTest, ADriveInAChangerAsksWhetherTheChangerChangesTapes)
{
    overflow(true);
    saved("c1", RTYPE_TAPE, [](resource* t) {
        t->set_nrnode("/dev/n");
        t->set_assoc("jbX", "dt0");
    });
    devices_sel devices(0, 0, "Next", "Prev", "Cancel");
    // The overflow list is not shown for a drive in a changer even though overflow is on: the two
    // steps are enough to finish. The preset for index 1 therefore comes back as it was given,
    // with its machine x unchanged and although no such resource is stored.
    devices.set_resource(1, "x:other!kept");
    steps({[&] { keys({RET}); },
           [&] {
               ASSERT_NE(window("yesno_question"), nullptr);
               press("yesno_question", RESULT_NEXT);
           }});
    EXPECT_EQ(devices.show(), 400);
    EXPECT_EQ(devices.get_use_changer(), 1);
    EXPECT_STREQ(devices.get_resource(1), "x:other!kept");
}

// --- The changer association ---

class AssocTest : public ResourceTest {
protected:
    // A changer with the given number of drive elements.
    void changer(const std::string& name, int elements)
    {
        // For two elements the fixture reads VC_DT=2, dt0= and dt1=. The elements are numbered
        // from 0 and hold no tape.
        std::string fixture = "VC_DT=" + std::to_string(elements) + "\n";
        for (int i = 0; i < elements; ++i)
            fixture += "dt" + std::to_string(i) + "=\n";
        ASSERT_EQ(vorntest::sh("mkdir -p " + FIXTURES).status, 0);
        vorntest::write_file(FIXTURES + name, fixture);
        saved(name, RTYPE_CHANGER, [](resource* r) { r->set_cnode("/dev/c"); });
    }
    resource* drive(const std::string& name, const char* changer, const char* element)
    {
        // A null changer and element leave the drive standalone, so it is offered in the list of
        // free drives.
        return saved(name, RTYPE_TAPE, [&](resource* r) {
            r->set_nrnode("/dev/n");
            r->set_assoc(changer, element);
        });
    }
    std::vector<std::string> elements() { return items(widget<listbox>("auto_assoc", auto_assoc::CHANGER_LIST)); }
    std::vector<std::string> free_drives() { return items(widget<listbox>("auto_assoc", auto_assoc::DRIVE_LIST)); }
};

TEST_F(AssocTest, DetachAndAttachKeepOtherChangersDrives)
{
    changer("jbA", 2);
    changer("jbB", 1);
    drive("ta", "jbA", "dt0");
    // This drive sits in dt0 as well, but of the other changer. Taking ta out of dt0 by the
    // element name alone would detach it too.
    drive("tb", "jbB", "dt0");
    drive("tc", nullptr, nullptr);
    resource* jb = resource::get_resource(host() + ":changer!jbA");
    auto_assoc dialog;
    dialog.set_changer(jb);
    steps({[&] {
               EXPECT_EQ(elements(), (std::vector<std::string>{"jbA:dt0:ta", "jbA:dt1:NONE"}));
               // ta out of element 0.
               keys({RET});
           },
           [&] {
               EXPECT_EQ(elements(), (std::vector<std::string>{"jbA:dt0:NONE", "jbA:dt1:NONE"}));
               // Element 1: the drive list opens; tc into it.
               keys({DOWN, RET});
           },
           [&] {
               // Enter on a filled element empties it, while on an empty one it opens this list.
               // The free drive ta is offered here too, so tc is picked by its text and not by
               // position.
               auto* drives = widget<listbox>("auto_assoc", auto_assoc::DRIVE_LIST);
               ASSERT_NE(drives, nullptr);
               ASSERT_TRUE(drives->is_shown());
               drives->select_text("tc");
               keys({RET});
           },
           [&] {
               EXPECT_EQ(elements(), (std::vector<std::string>{"jbA:dt0:NONE", "jbA:dt1:tc"}));
               press("auto_assoc", RESULT_NEXT);
           }});
    EXPECT_EQ(dialog.show(), 400);
    // Detaching removes the key from the file; it does not store an empty value.
    EXPECT_EQ(value("ta", "VM_CHGRESC"), "(unset)") << vorntest::read_file(STORE + "ta");
    EXPECT_EQ(value("tc", "VM_CHGDTE"), "dt1");
    EXPECT_EQ(value("tb", "VM_CHGDTE"), "dt0");
    EXPECT_NE(value("tb", "VM_CHGRESC").find("jbB"), std::string::npos);
}

TEST_F(AssocTest, ExitChangesNothingAndOneDriveIsAttachedAtOnce)
{
    changer("jbC", 2);
    drive("td", "jbC", "dt0");
    resource* te = drive("te", nullptr, nullptr);
    const std::string before = vorntest::read_file(STORE + "td");
    {
        auto_assoc dialog;
        dialog.set_changer(resource::get_resource(host() + ":changer!jbC"));
        // The first step takes td out of its element on screen only. Since Exit leaves the file
        // the same byte for byte, changes are held in the dialog until Next stores them.
        steps({[&] { keys({RET}); }, [&] { press("auto_assoc", RESULT_EXIT); }});
        EXPECT_EQ(dialog.show(), 402);
        EXPECT_EQ(vorntest::read_file(STORE + "td"), before);
    }
    auto_assoc dialog;
    dialog.set_drive(te);
    // No changer is named, and jbC, the only one, is taken. With te as the only free drive, Enter
    // on the empty element attaches it without opening the drive list and moves the focus to Next,
    // so a single further Enter stores it.
    dialog.set_changer(nullptr);
    steps({[&] {
               EXPECT_EQ(free_drives(), std::vector<std::string>{"te"});
               keys({DOWN, RET});
           },
           [&] {
               EXPECT_EQ(elements(), (std::vector<std::string>{"jbC:dt0:td", "jbC:dt1:te"}));
               EXPECT_EQ(uitest::focus_id(), 400);
               keys({RET});
           }});
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(value("te", "VM_CHGDTE"), "dt1");
    EXPECT_EQ(value("td", "VM_CHGDTE"), "dt0");
}

TEST_F(AssocTest, NoChangerAtAllReturnsAtOnce)
{
    drive("tf", nullptr, nullptr);
    auto_assoc dialog;
    dialog.set_flags(1);
    steps({});
    EXPECT_EQ(dialog.show(), 400);
    // With a drive but no changer there is nothing to associate, so show() returns the code of
    // Next. The count of zero steps shows that no window waited for input.
    EXPECT_EQ(steps_done(), 0u);
}

}  // namespace
}  // namespace dialogs_test
