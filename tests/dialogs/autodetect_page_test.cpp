// The autodetect page: the question, the warnings for drives without a
// medium, the walk through one resource dialog per detected device, and
// what is saved and prepared afterwards. Devices are fixture files of the
// device stand-ins on nodes made in the sandbox's own /dev.
#include <gtest/gtest.h>

#include "autodetect.h"
#include "dialogs/auto_question.h"
#include "dialogs/resmgr_question.h"
#include "dialogs/resource_pages.h"
#include "dialogs_fixture.h"
#include "resource/resource.h"

namespace dialogs_test {
namespace {

constexpr const char* QUESTION = "yesno_question";
constexpr const char* INFO = "infoquestion";
constexpr const char* DIALOG = "resmgr_question";

const std::string TAPE_WITHOUT_MEDIUM = "VT_SCSILEV=2\nVT_VENDOR=HP\nVT_PRODUCT=Ultrium\nVT_RTYPE=2\nVT_MEDIA=0\n";
const std::string CHANGER = "VT_SCSILEV=2\nVT_VENDOR=ADIC\nVT_PRODUCT=FastStor\nVT_RTYPE=1\n";
const std::string CD_DRIVE = "VT_SCSILEV=2\nVT_PRODUCT=\"CD-RW CRX\"\nVT_RTYPE=4\n";

class AutodetectPage : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        vorntest::sh("mkdir -p /etc/vorntest/devices");
        // After the base configuration is in place.
        detector = std::make_unique<autodetector>();
        page = std::make_unique<auto_question>(detector.get());
    }
    void TearDown() override
    {
        EXPECT_EQ(resource_question1::assoc_button_hold, 0) << "the association button stays hidden";
        DialogTest::TearDown();
    }
    static bool stored_resource(const std::string& name)
    {
        return vorntest::run({"/usr/lib/vorn/bin/vorn.resmgr", "-terse", name}).status == 0;
    }
    // The text of the shown information page.
    static std::string info_text()
    {
        kTLW* w = window(INFO);
        return w != nullptr ? uitest::label_text(uitest::find_widget(w, 1000)) : "(no page)";
    }
    // Enter on the question's Next with "Perform Autodetection" chosen.
    void perform() { keys({RET}); }

    std::unique_ptr<autodetector> detector;
    std::unique_ptr<auto_question> page;
};

TEST_F(AutodetectPage, TheQuestionCanSkipOrLeave)
{
    vorntest::fake_device("/dev/xStp0", TAPE_WITHOUT_MEDIUM);
    const struct {
        const char* what;
        int answer;  // the choice
        int button;
        int result;
    } cases[] = {
        {"Skip Autodetection", 0, RESULT_NEXT, 400},
        {"Exit, scanning chosen", 1, RESULT_EXIT, 402},
        {"Exit, skipping chosen", 0, RESULT_EXIT, 402},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        steps({[&] {
            ASSERT_NE(window(QUESTION), nullptr);
            EXPECT_EQ(button_label(QUESTION, RESULT_PREV), "(hidden)");
            if (c.answer == 0)
                keys({DOWN});
            press(QUESTION, c.button);
        }});
        EXPECT_EQ(page->show(), c.result);
        EXPECT_EQ(page->was_run(), 0);
    }
    EXPECT_EQ(vorntest::device_log("/dev/xStp0"), "") << "nothing was scanned";
}

TEST_F(AutodetectPage, WarningsComeFirstThenOnePagePerDeviceAndAllIsSaved)
{
    vorntest::fake_device("/dev/xStp0", TAPE_WITHOUT_MEDIUM);
    vorntest::fake_device("/dev/Sjk0", CHANGER);
    std::vector<std::string> seen;
    steps({[&] { perform(); },
           [&] {
               ASSERT_NE(window(INFO), nullptr);
               EXPECT_EQ(window(DIALOG), nullptr) << "the warning comes before any resource page";
               EXPECT_EQ(info_text(),
                         "WARNING: no media detected in /dev/rStp0!\nDefault values may be substituted for correct "
                         "ones.");
               EXPECT_EQ(button_label(INFO, RESULT_NEXT), "OK");
               EXPECT_EQ(button_label(INFO, RESULT_EXIT), "(hidden)");
               keys({RET});
           },
           [&] {
               ASSERT_NE(window(DIALOG), nullptr);
               seen.push_back(the_resource_form()->name->get_edit_buffer());
               EXPECT_EQ(button_label(DIALOG, RESULT_PREV), "(hidden)") << "the first page has no Prev";
               EXPECT_EQ(button_label(DIALOG, RESULT_EXIT), "Cancel");
               EXPECT_EQ(button_label(DIALOG, resource_form::ASSOC), "(hidden)");
               EXPECT_FALSE(stored_resource("tape0")) << "nothing is saved during the walk";
               keys({RET});
           },
           [&] {
               seen.push_back(the_resource_form()->name->get_edit_buffer());
               EXPECT_EQ(button_label(DIALOG, RESULT_PREV), "Prev");
               EXPECT_EQ(button_label(DIALOG, resource_form::ASSOC), "(hidden)");
               EXPECT_FALSE(stored_resource("tape0"));
               keys({RET});
           }});
    EXPECT_EQ(page->show(), 400);
    EXPECT_EQ(page->was_run(), 1);
    EXPECT_EQ(steps_done(), 4u);
    EXPECT_EQ(seen, (std::vector<std::string>{"tape0", "changer0"}));
    for (const char* name : {"tape0", "changer0"}) {
        EXPECT_TRUE(stored_resource(name)) << name;
        EXPECT_EQ(vorntest::device_log(name), std::string("-i ") + name + "\n") << name;
    }
    EXPECT_EQ(resource_question1::assoc_button_hold, 0);
}

// Cancel on a resource page ends the page: no resource is saved, the tape
// utility prepares none, and the association button shows again.
TEST_F(AutodetectPage, CancelOnAResourcePageSavesNothing)
{
    vorntest::fake_device("/dev/xStp0", TAPE_WITHOUT_MEDIUM);
    vorntest::fake_device("/dev/Sjk0", CHANGER);
    steps({[&] { perform(); }, [&] { keys({RET}); }, [&] { press(DIALOG, RESULT_NEXT); },
           [&] { press(DIALOG, RESULT_EXIT); }});
    EXPECT_EQ(page->show(), 402);
    EXPECT_EQ(page->was_run(), 1);
    EXPECT_EQ(steps_done(), 4u);
    for (const char* name : {"tape0", "changer0"}) {
        EXPECT_FALSE(stored_resource(name)) << name;
        EXPECT_EQ(vorntest::device_log(name), "") << name;
    }
    EXPECT_EQ(resource_question1::assoc_button_hold, 0);

    resource* other = resource::get_resource(host() + ":tape!spare");
    other->set_rtype(RTYPE_TAPE);
    other->set_name("spare");
    resmgr_question dialog(other, 0, "Next", "Prev", "Cancel");
    steps({[&] {
        EXPECT_EQ(button_label(DIALOG, resource_form::ASSOC), "Standalone Device");
        press(DIALOG, RESULT_EXIT);
    }});
    EXPECT_EQ(dialog.show(), 402);
}

// A resource the resource manager cannot store is reported, not passed
// over as saved; the other devices are saved all the same.
TEST_F(AutodetectPage, AFailedSaveIsShown)
{
    vorntest::fake_device("/dev/xStp0", TAPE_WITHOUT_MEDIUM);
    vorntest::fake_device("/dev/Sjk0", CHANGER);
    bool error_shown = false;
    steps({[&] { perform(); }, [&] { keys({RET}); },
           [&] {
               // The store cannot take the file: its name is a directory
               // the rename cannot replace.
               ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/system/resources/tape0/x").status, 0);
               press(DIALOG, RESULT_NEXT);
           },
           [&] { press(DIALOG, RESULT_NEXT); },
           [&] {
               error_shown = window(DIALOG) == nullptr && window(INFO) == nullptr;
               keys({RET});
           }});
    EXPECT_EQ(page->show(), 400);
    EXPECT_EQ(steps_done(), 5u);
    EXPECT_TRUE(error_shown);
    EXPECT_TRUE(stored_resource("changer0"));
}

TEST_F(AutodetectPage, NoDeviceFoundEndsWithThatPagesButton)
{
    for (int button : {RESULT_NEXT, RESULT_EXIT}) {
        SCOPED_TRACE(button);
        steps({[&] { perform(); },
               [&] {
                   EXPECT_EQ(info_text(), "No (new) backup devices were found.");
                   EXPECT_EQ(button_label(INFO, RESULT_NEXT), "Next");
                   EXPECT_EQ(button_label(INFO, RESULT_EXIT), "Exit");
                   press(INFO, button);
               }});
        EXPECT_EQ(page->show(), button);
        EXPECT_EQ(page->was_run(), 1);
    }
    EXPECT_TRUE(stored_resource("NullDevice"));
}

// A name the user gives a resource reaches the tape utility as one word of
// its command line.
TEST_F(AutodetectPage, TheNameIsOneWordOfTheCommand)
{
    // Blanks are refused by the resource manager; the shell splits at $IFS.
    const std::string name = "cd1;touch${IFS}/tmp/aq_ran";
    vorntest::fake_device("/dev/rcd0", CD_DRIVE);
    steps({[&] { perform(); },
           [&] {
               ASSERT_NE(window(DIALOG), nullptr);
               the_resource_form()->name->set_text(name.c_str(), 0);
               keys({RET});
           },
           [&] { press(INFO, RESULT_NEXT); }});
    EXPECT_EQ(page->show(), 400);
    EXPECT_EQ(steps_done(), 3u);
    EXPECT_TRUE(stored_resource(name));
    EXPECT_EQ(vorntest::device_log(name), "-i " + name + "\n");
    EXPECT_EQ(vorntest::device_log("cd1"), "");
    EXPECT_EQ(vorntest::sh("test -e /tmp/aq_ran").status, 1) << "the name ran as a command";
}

// A CD drive can make bootable backups: its notice comes after the
// resources were saved, and its Exit ends the page with 402.
TEST_F(AutodetectPage, TheBootableNoticeComesLast)
{
    vorntest::fake_device("/dev/rcd0", CD_DRIVE);
    steps({[&] { perform(); }, [&] { press(DIALOG, RESULT_NEXT); },
           [&] {
               EXPECT_EQ(info_text().rfind("One or more detected backup resource are capable of being used to Crash "
                                           "Recover your machine.",
                                           0),
                         0u)
                   << info_text();
               EXPECT_EQ(button_label(INFO, RESULT_NEXT), "Next");
               EXPECT_TRUE(stored_resource("cdrom0")) << "saved before the notice";
               EXPECT_EQ(vorntest::device_log("cdrom0"), "-i cdrom0\n");
               press(INFO, RESULT_EXIT);
           }});
    EXPECT_EQ(page->show(), 402);
    EXPECT_EQ(steps_done(), 3u);
}

}  // namespace
}  // namespace dialogs_test
