// The new-medium request message in each form.
#include "config/vorn_vars.h"
#include "job/vjob.h"
#include "nextvol_msg.h"
#include "nightly_fixture.h"

namespace {

using nightly_test::Nightly;
using testing::HasSubstr;
using testing::Not;

// Checks the text that nextvol_msg produces for its short, plain, pager, HTML and PostScript
// forms, and its result when the output cannot be opened. Each test fills a local message from the
// shared job, then either asks for the short text or composes into a file and compares what was
// written. The base fixture must be set up before the job is looked up, and the job must outlive
// the messages that were given it. Messages are locals of the test bodies, so they are gone before
// TearDown frees the job.
class NextvolMsg : public Nightly {
protected:
    void SetUp() override
    {
        Nightly::SetUp();
        job_ = vjob::get_vjob("nightly_master");
        // The angle brackets and ampersand are there for the HTML test, which expects them as
        // &lt;, &gt; and &amp;.
        job_->set_value(pconfig::KEY_DESC, "(Master) Backup <of> /home & more");
        job_->set_value(vjob::KEY_PAGER_ID, "0042");
    }
    void TearDown() override
    {
        pconfig::free_pconfig(job_);
        Nightly::TearDown();
    }

    // The message composed in format into a file: its text.
    static std::string composed(nextvol_msg& m, int format, std::string* err = nullptr)
    {
        // The format has to be chosen before compose, which takes only the path.
        m.set_format(format, 0, 0, 0, nullptr);
        // Every call reuses this path, and the exact comparisons after a second call hold only if
        // compose replaces the old content.
        std::string path = "/tmp/nextvol.out";
        testing::internal::CaptureStderr();
        const int result = m.compose(path);
        // The capture ends before any expectation runs, so a failure message is not swallowed by
        // it.
        const std::string errors = testing::internal::GetCapturedStderr();
        if (err != nullptr)
            *err = errors;
        EXPECT_EQ(result, 0);
        return vorntest::read_file(path);
    }

    // Sets operation 1, the one named Backup; a test that wants another kind overrides it after
    // this call.
    void fill(nextvol_msg& m, int volume, const char* failure = nullptr)
    {
        m.set_job(job_);
        m.set_operation(1);
        m.set_volume(volume);
        m.set_resource("tape1");
        m.set_last_failure(failure);
    }

    vjob* job_ = nullptr;
};

TEST_F(NextvolMsg, ShortTextAndOperationNames)
{
    struct {
        int kind;
        const char* failure;
        const char* text;
    } cases[] = {
        {1, nullptr, "Please Insert Volume 2 into tape1 for Backup"},
        {2, nullptr, "Please Insert Volume 2 into tape1 for Verify"},
        {4, nullptr, "Please Insert Volume 2 into tape1 for Restore"},
        {34, nullptr, "Please Insert Volume 2 into tape1 for Listing"},
        {8, nullptr, "Please Insert Volume 2 into tape1 for Unknown Operation"},
        {1, "Medium Is Write-Protected", "Please Insert Volume 2 into tape1 for Backup,(Last Attempt Failed with: "
                                         "Medium Is Write-Protected)"},
    };
    for (const auto& c : cases) {
        nextvol_msg m;
    fill(m, 2, c.failure);
        // Must follow fill, which has just set the operation to 1.
        m.set_operation(c.kind);
        EXPECT_EQ(m.short_text(), c.text);
    }
    // A message nobody filled: its operation is 8, the same kind that reads "Unknown Operation"
    // above.
    nextvol_msg fresh;
    EXPECT_EQ(fresh.get_operation(), 8);
    EXPECT_EQ(fresh.get_pager_id(), "0000");
    EXPECT_EQ(fresh.get_machine(), "unknown");
    EXPECT_EQ(fresh.subject(), "Vornsafe: NEW MEDIUM REQUEST");
}

TEST_F(NextvolMsg, PlainTextIsTheBodyAlone)
{
    const std::string name = job_->get_dispname();
    nextvol_msg plain;
    fill(plain, 2);
    EXPECT_EQ(composed(plain, nmessage::FORMAT_TEXT), "New Medium Request For:\n" + name +
                                                          "\n\nPlease Insert Volume 2 into tape1 and Continue\n"
                                                          "(Use vornmenu:Schedule:Acknowledge All)\n");
    nextvol_msg failed;
    fill(failed, 2, "No Medium Detected");
    EXPECT_EQ(composed(failed, nmessage::FORMAT_TEXT),
              "New Medium Request For:\n" + name +
                  "\n\nPlease Insert Volume 2 into tape1 and Continue\n(Last Attempt Failed with: No Medium "
                  "Detected)\n(Use vornmenu:Schedule:Acknowledge All)\n");
}

TEST_F(NextvolMsg, PagerForms)
{
    nextvol_msg m;
    fill(m, 3);
    // The page joins a site part, a 1, the volume in two digits and the job's pager id: 000, 1,
    // 03, 0042.
    EXPECT_EQ(composed(m, nmessage::FORMAT_PAGER_NUMERIC), "0001030042");
    EXPECT_EQ(composed(m, nmessage::FORMAT_PAGER_TEXT),
              "VORN MEDIUM 3 NEEDED FOR " + std::string(job_->get_dispname()) + " IN tape1");
    vorn_vars* local = vorn_vars::get_vorn_vars(nullptr);
    // The value is not saved here, yet later pages must start with it: volume 12 gives 77, 1, 12,
    // 0042.
    local->set_value("SITECODE", "77");
    pconfig::free_pconfig(local);
    nextvol_msg twelve;
    fill(twelve, 12);
    EXPECT_EQ(composed(twelve, nmessage::FORMAT_PAGER_NUMERIC), "771120042");
    // A job without pager id keeps the default one.
    job_->set_value(vjob::KEY_PAGER_ID, "");
    nextvol_msg unpaged;
    fill(unpaged, 1);
    // The empty id leaves 0000 in place, so volume 1 gives 77, 1, 01, 0000.
    EXPECT_EQ(composed(unpaged, nmessage::FORMAT_PAGER_NUMERIC), "771010000");
}

TEST_F(NextvolMsg, HtmlMailNamesTheMediumNeeded)
{
    struct {
        int volume;
        const char* failure;
        // Volume 1 is titled as the first medium and volume 2 as the next; the second case also
        // carries markup in its failure text to check escaping.
        const char* title;
    } cases[] = {{1, nullptr, "First Medium Needed"}, {2, "Bad <label>", "Next Medium Needed"}};
    for (const auto& c : cases) {
        nextvol_msg m;
    fill(m, c.volume, c.failure);
        std::string err;
        const std::string html = composed(m, nmessage::FORMAT_HTML, &err);
        EXPECT_EQ(err, "") << "every template is there and every variable filled";
        EXPECT_THAT(html, HasSubstr("Subject: Vornsafe: NEW MEDIUM REQUEST\n"));
        EXPECT_THAT(html, HasSubstr(std::string("<TITLE>") + c.title + "</TITLE>"));
        EXPECT_THAT(html, HasSubstr("<TD BGCOLOR=\"#0000ff\"><FONT COLOR=\"#ffffff\""));
        EXPECT_THAT(html, HasSubstr("Quelmark <I>Vorn<B>safe</B></I> User Intervention Request"));
        EXPECT_THAT(html, HasSubstr("From: Quelmark Vornsafe <root@" + host() + ">"));
        EXPECT_THAT(html, HasSubstr("(Master) Backup &lt;of&gt; /home &amp; more"));
        EXPECT_THAT(html, HasSubstr("<B>Volume #</B>"));
        EXPECT_THAT(html, HasSubstr(">" + std::to_string(c.volume) + "</FONT>"));
        EXPECT_THAT(html, HasSubstr("Use vornmenu:Schedule:Acknowledge All to Continue Job"));
        EXPECT_THAT(html, HasSubstr("name=\"medium.png\""));
        // A placeholder left in the output would mean the template was copied without
        // substitution.
        EXPECT_THAT(html, Not(HasSubstr("%title%")));
        if (c.failure != nullptr) {
            EXPECT_THAT(html, HasSubstr("Last Attempt Failed With:"));
            EXPECT_THAT(html, HasSubstr("Bad &lt;label&gt;"));
        } else {
            EXPECT_THAT(html, Not(HasSubstr("Last Attempt Failed")));
        }
    }
}

TEST_F(NextvolMsg, PostScriptPage)
{
    nextvol_msg m;
    fill(m, 2, "(worn)");
    const std::string ps = composed(m, nmessage::FORMAT_POSTSCRIPT);
    // rfind with position 0 matches only at the start, so this tests that the page begins with the
    // PostScript header.
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_THAT(ps, HasSubstr("(New Medium Request) show"));
    // PostScript strings are delimited by parentheses, so those inside the text must come out with
    // a backslash; "(worn)" becomes \(worn\).
    EXPECT_THAT(ps, HasSubstr("Please Insert Volume 2 into tape1 and Continue)BR(\\(Last Attempt Failed with: "
                              "\\(worn\\)\\))BR("));
}

TEST_F(NextvolMsg, AnOutputThatCannotBeOpenedIsReported)
{
    nextvol_msg m;
    fill(m, 2);
    m.set_format(nmessage::FORMAT_TEXT, 0, 0, 0, nullptr);
    std::string path = "/nonexistent/dir/out";
    testing::internal::CaptureStderr();
    // Called directly because composed expects a result of 0.
    EXPECT_EQ(m.compose(path), 1);
    // The text is dropped, but the capture must still be ended, since googletest allows one stderr
    // capture at a time.
    testing::internal::GetCapturedStderr();
}

}  // namespace
