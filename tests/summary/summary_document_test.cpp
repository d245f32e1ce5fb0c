// The summary document in each form: text (against a golden file), HTML
// from the installed templates (checked by an HTML parser), PostScript
// (checked by ghostscript) and the two pager forms.
#include <sys/wait.h>
#include <unistd.h>


#include "summary_fixture.h"

namespace {

using summary_test::Summary;

// The text with the value of its "Message Time" line replaced.
std::string without_message_time(const std::string& text)
{
    // The leading line end makes the header match at the start of a line only.
    const std::string header = "\nMessage Time           = ";
    const size_t at = text.find(header);
    // Without the header the text comes back unchanged, and the comparison with the golden file
    // then shows the difference.
    if (at == std::string::npos)
        return text;
    const size_t value = at + header.size();
    // Cuts from the value to the next line end, which must exist: substr() throws when given npos.
    // The line end itself is kept.
    return text.substr(0, value) + "(time of the run)" + text.substr(text.find('\n', value));
}

TEST_F(Summary, TextOfAPassedBackupAndVerify)
{
    // The contact is set before composing because its text is part of the golden file.
    set_contact();
    vorn_summary summary;
    fill_passed_run(summary, make_job());
    const std::string text = composed(summary, nmessage::FORMAT_TEXT);
    EXPECT_EQ(without_message_time(text),
              vorntest::read_file(vorntest::source_dir() + "/tests/summary/golden/passed_backup_verify.txt"));
}

TEST_F(Summary, TextHeadersFollowTheTitle)
{
    // The detail line is centred in 76 columns: 32 characters of fixed text and the 17 of
    // "Unattended Backup" make 49, and (76 - 49) / 2 gives 13 spaces. A null title drops "About
    // This", while an empty one keeps it with its trailing space.
    struct {
        const char* title;  // nullptr: none
        const char* system_line;
        const char* detail_line;
    } cases[] = {
        {"Unattended Backup", "Quelmark Vornsafe Data Archiving System       Unattended Backup Summary\n",
         "             Detailed Information About This Unattended Backup\n"},
        {nullptr, "Quelmark Vornsafe Data Archiving System                         Summary\n",
         "                            Detailed Information\n"},
        {"", "Quelmark Vornsafe Data Archiving System                         Summary\n",
         "                      Detailed Information About This \n"},
        // 76 characters or more: no indentation.
        {"A title long enough to fill the whole line by itself, no room", nullptr,
         "Detailed Information About This A title long enough to fill the whole line by itself, no room\n"},
    };
    for (const auto& c : cases) {
        vorn_summary summary(c.title);
        const std::string text = composed(summary, nmessage::FORMAT_TEXT);
        if (c.system_line != nullptr) {
            EXPECT_NE(text.find(std::string("\n") + c.system_line), std::string::npos) << text;
        }
        // The line end in front makes the indentation part of the check, since one space too many
        // or too few no longer matches.
        EXPECT_NE(text.find(std::string("\n") + c.detail_line), std::string::npos) << text;
    }
}

TEST_F(Summary, TextWithNoticesPromotionAndPairs)
{
    vorn_summary summary("Unattended Backup");
    fill_passed_run(summary, make_job());
    // Where a notice shows up is decided by the document and not by the order of these calls: the
    // cleaning line stands after the device, the promotion lines before the job name.
    summary.add_notice(vorn_summary::NOTICE_NOT_BOOTABLE);
    summary.add_notice(vorn_summary::NOTICE_CLEANING);
    summary.add_notice(vorn_summary::NOTICE_OVERWRITE_PROMOTION);
    summary.set_promotion(BACKUP_INCREMENTAL, BACKUP_MASTER);
    // The value is a printf format, so "%d%%" with 100 gives "100%".
    summary.add_pair("Catalog", "%s %d%%", "indexed", 100);
    const std::string text = composed(summary, nmessage::FORMAT_TEXT);
    // Each fragment holds neighbouring lines, so a line in the wrong place or an extra one between
    // them fails the search.
    const char* lines[] = {
        "System Name            = alpha\n"
        "WARNING:               = Re-make Vornrescue Media!\n"
        "WARNING:               = Backup IS NOT BOOTABLE!\n"
        "Promote From Type      = Incremental\n"
        "Promote To Type        = Master\n"
        "Overwrite Promotion    = Yes\n"
        "Job Name               = alpha:nightly\n",
        "Primary Device         = alpha:file0\n"
        "** Cleaning Needed **  = Yes\n"
        "Software Block Size(s) = 20\n",
        "Verify Type [Status]   = BIT-LEVEL [PASSED!]\n"
        "Catalog                = indexed 100%\n",
    };
    for (const char* l : lines)
        EXPECT_NE(text.find(l), std::string::npos) << text;
}

TEST_F(Summary, TextDevicesOfTheFirstEntry)
{
    vorn_summary summary;
    // An entry has to be opened before its devices are set; the setters work on the entry opened
    // last.
    summary.next_entry();
    summary.set_device(0, "alpha:tape0");
    // An empty device keeps its line and shows as "(Unknown)".
    summary.set_device(1, "");  // set, but empty
    summary.set_device(2, "alpha:changer0");
    summary.next_entry();
    summary.set_device(0, "alpha:other");  // only the first entry's show
    const std::string text = composed(summary, nmessage::FORMAT_TEXT);
    EXPECT_NE(text.find("Primary Device         = alpha:tape0\n"
                        "Overflow Device        = (Unknown)\n"
                        "Autochanger            = alpha:changer0\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("alpha:other"), std::string::npos);
}

// Runs check_html.py on a composed HTML message: its JSON report.
std::string html_report(const std::string& file)
{
    // The message is read from the file that composed() wrote. A failed check does not stop the
    // caller, which still gets whatever report was printed.
    const vorntest::run_result r =
        vorntest::run({"python3", vorntest::source_dir() + "/tests/summary/check_html.py", file});
    EXPECT_EQ(r.status, 0) << r.err << vorntest::read_file(file);
    return r.out;
}

TEST_F(Summary, HtmlIsWellFormedAndEscapesTheJobsTexts)
{
    set_contact();
    vorn_summary summary;
    // The description holds markup, quotes, a bare percent sign and the name of a template
    // variable. It must reach the reader as plain text.
    fill_passed_run(summary, make_job("Nightly <b>&</b> \"backup\" 100% %title%"));
    // Details are printf formats too: "5%% of %s" with "it" gives "5% of it", while the markup in
    // the text is left for the HTML form to escape.
    summary.add_detail("line with <tags> & 5%% of %s", "it");
    composed(summary, nmessage::FORMAT_HTML);
    const std::string report = html_report("/tmp/summary.out");
    // These are pieces of the JSON report, hence the doubled escapes. The parser has already
    // decoded the HTML, so "<b>" here means that the tag arrived as text. The last item of a row
    // is its colour, null where none is set.
    const char* expected[] = {
        "\"subject\": \"BACKUP_PASS/VERIFY_PASS (alpha:nightly)\"",
        "\"title\": \"BACKUP_PASS/VERIFY_PASS (alpha:nightly)\"",
        "\"title_colour\": \"#30af30\"",
        "\"picture\": \"passed.png\"",
        "\"alt\": \"Backup Pass\"",
        "\"Job Description\",\n   \"Nightly <b>&</b> \\\"backup\\\" 100% %title%\",\n   null",
        "\"Backup Type [Status]\",\n   \"Master [PASSED!]\",\n   \"#30af30\"",
        "\"Verified 100% of the archive\\nline with <tags> & 5% of it\\n\"",
        "\"Summary: BACKUP_PASS/VERIFY_PASS (alpha:nightly)\\n\"",
        "\"[End of Summary]\\n\"",
    };
    for (const char* e : expected)
        EXPECT_NE(report.find(e), std::string::npos) << e << "\n" << report;
    const std::string raw = vorntest::read_file("/tmp/summary.out");
    EXPECT_NE(raw.find("Quelmark Support"), std::string::npos);
    EXPECT_NE(raw.find("For Technical Assistance, Please Contact:"), std::string::npos);
    // The description itself contains this name, and the parsed report shows it, yet it must not
    // stand in the raw message. Its percent signs therefore have to be written in another form, or
    // filling in the template could replace them.
    EXPECT_EQ(raw.find('%' + std::string("title") + '%'), std::string::npos) << "a value made a variable";
}

TEST_F(Summary, HtmlColoursAndPictureFollowTheResult)
{
    // The verify passes in each case, so the backup's status, the notice and the alerts decide.
    // Status 0 is green, 15 is partial and yellow, 4 is failed and red. A single alert or a
    // cleaning notice turns a passed backup yellow and changes its picture.
    struct {
        int backup_status;
        int notice;      // 0: none
        int tapealerts;
        const char* title_colour;
        const char* picture;
        const char* alt;
    } cases[] = {
        {0, 0, 0, "#30af30", "passed.png", "Backup Pass"},
        {0, 0, 1, "#e4e000", "tapealert.png", "TapeAlert(tm) Queued"},
        {0, vorn_summary::NOTICE_CLEANING, 0, "#e4e000", "cleaning.png", "Cleaning Needed"},
        {15, 0, 0, "#e4e000", "partial.png", "Backup Partial"},
        {4, 0, 0, "#ff0000", "failed.png", "Backup FAILED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        vorn_summary summary;
        summary.set_machine("alpha");
        summary.next_entry();
        summary.set_operation(vorn_summary::OP_BACKUP);
        summary.set_status(c.backup_status);
        // Called before the next next_entry(), so the alerts belong to the backup. With 0 the
        // result stays as if there were none.
        summary.add_tapealert(c.tapealerts);
        summary.next_entry();
        summary.set_operation(vorn_summary::OP_VERIFY);
        summary.set_status(0);
        if (c.notice != 0)
            summary.add_notice(c.notice);
        composed(summary, nmessage::FORMAT_HTML);
        const std::string report = html_report("/tmp/summary.out");
        EXPECT_NE(report.find(std::string("\"title_colour\": \"") + c.title_colour + "\""), std::string::npos)
            << report;
        EXPECT_NE(report.find(std::string("\"picture\": \"") + c.picture + "\""), std::string::npos) << report;
        EXPECT_NE(report.find(std::string("\"alt\": \"") + c.alt + "\""), std::string::npos) << report;
    }
}

// ghostscript's verdict on a PostScript file, and the text it shows.
struct ps_result {
    // 0 when the interpreter ended well and also printed nothing.
    int status;
    std::string text;
};
ps_result run_ghostscript(const std::string& file)
{
    ps_result result;
    // Without a display device the file is just interpreted, which is enough to find errors in the
    // PostScript.
    const vorntest::run_result check = vorntest::run(
        {"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dSAFER", file});
    // Ghostscript can print a message and still end with 0, so any output counts as a failure as
    // well.
    result.status = check.status != 0 || !check.out.empty() || !check.err.empty() ? 1 : 0;
    EXPECT_EQ(check.out + check.err, "");
    // A second pass that really draws the pages, through the PDF writer.
    const vorntest::run_result pdf = vorntest::run({"ps2pdf", file, "/tmp/summary.pdf"});
    EXPECT_EQ(pdf.status, 0) << pdf.err;
    // The txtwrite device gives the text as it would appear on the page, here on standard output.
    result.text = vorntest::run({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=txtwrite",
                                 "-sOutputFile=-", file})
                      .out;
    return result;
}

TEST_F(Summary, PostScriptIsAcceptedByGhostscript)
{
    // Skipping leaves the test at once, so nothing below runs without both tools.
    if (vorntest::sh("command -v gs && command -v ps2pdf").status != 0)
        GTEST_SKIP() << "ghostscript is not installed";
    set_contact();
    vorn_summary summary;
    // Parentheses and backslashes delimit and escape PostScript strings. The unbalanced ones here
    // would end a string early or swallow what follows if written as they are.
    fill_passed_run(summary, make_job("Nightly (main) backup \\ of ) everything ( 100%"));
    // The line break splits the detail in two, and the second part has an opening parenthesis that
    // is never closed.
    summary.add_detail("two\nlines (with parentheses");
    const std::string ps = composed(summary, nmessage::FORMAT_POSTSCRIPT, "/tmp/summary.ps");
    EXPECT_EQ(ps.compare(0, 4, "%!PS"), 0);
    // The page is filled in through numbered fields; one that is left over would be shown to the
    // reader as it stands.
    EXPECT_EQ(ps.find("%hdr"), std::string::npos) << "numbered fields left";
    EXPECT_EQ(ps.find("%line"), std::string::npos) << "numbered fields left";
    const ps_result gs = run_ghostscript("/tmp/summary.ps");
    EXPECT_EQ(gs.status, 0);
    for (const char* shown : {"Nightly (main) backup \\ of ) everything ( 100%", "Master [PASSED!]",
                              "lines (with parentheses", "[End of Summary]", "Quelmark Support"})
        EXPECT_NE(gs.text.find(shown), std::string::npos) << shown << "\n" << gs.text;
}

TEST_F(Summary, PostScriptKeepsItsNumberedFields)
{
    if (vorntest::sh("command -v gs && command -v ps2pdf").status != 0)
        GTEST_SKIP() << "ghostscript is not installed";
    vorn_summary summary;
    fill_passed_run(summary, make_job());
    // 16 body lines of the run; with the pairs 29: the 26th and later drop.
    for (int i = 1; i <= 13; ++i)
        summary.add_pair(("Extra " + std::to_string(i)).c_str(), "value %d", i);
    composed(summary, nmessage::FORMAT_POSTSCRIPT, "/tmp/summary.ps");
    const ps_result gs = run_ghostscript("/tmp/summary.ps");
    EXPECT_EQ(gs.status, 0);
    // 16 lines and nine pairs make 25, so "Extra 9" takes the last field and "Extra 10" is the
    // 26th. The space after the 9 keeps the search to the whole label.
    EXPECT_NE(gs.text.find("Extra 9 "), std::string::npos) << gs.text;
    EXPECT_EQ(gs.text.find("Extra 10"), std::string::npos) << gs.text;
}

TEST_F(Summary, PagerForms)
{
    // The numeric form starts with the site code, 000 when it is unset or empty, and ends in 2300;
    // the digits between change with alerts and notices. The text form has its own order: in the
    // third case "[No Media]" comes first although it was added last, and the other two notices
    // share one line. The unset case has to come first, because the file a child writes outlives
    // that child.
    struct {
        const char* sitecode;  // of the machine variables; nullptr: unset
        int tapealerts;
        std::vector<int> notices;
        const char* numeric;
        const char* text;
    } cases[] = {
        {nullptr, 0, {}, "0007072300", "Vornsafe\nBKP_OK/VFY_OK\nF:203\nalpha\nnightly\n"},
        {"042", 12, {vorn_summary::NOTICE_CLEANING}, "0427932300",
         "Vornsafe\nBKP_OK/VFY_OK\nCLN\nTapeAlert - 12\nF:203\nalpha\nnightly\n"},
        {"", 0, {vorn_summary::NOTICE_OVERWRITE_WARNING, vorn_summary::NOTICE_CLEANING,
                 vorn_summary::NOTICE_NO_MEDIUM},
         "0003032300", "Vornsafe\nBKP_OK/VFY_OK\n[No Media]\nOVR CLN\nF:203\nalpha\nnightly\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numeric);
        const pid_t child = fork();  // the machine variables are read once per process
        // Checked before the child branch, since a failed fork returns -1 and there would be no
        // child to wait for.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Written before the summary is filled, so that the file is there when this process
            // first reads its variables.
            if (c.sitecode != nullptr)
                vorntest::write_file(record_file("defaults/default"), std::string("SITECODE=") + c.sitecode + "\n");
            vorn_summary summary;
            fill_passed_run(summary, make_job());
            summary.add_tapealert(c.tapealerts);
            for (int n : c.notices)
                summary.add_notice(n);
            // Both forms are composed from the same summary, so composing one must not use up or
            // change what the other needs.
            const std::string numeric = composed(summary, nmessage::FORMAT_PAGER_NUMERIC);
            const std::string text = composed(summary, nmessage::FORMAT_PAGER_TEXT);
            // A failure recorded in the child would not reach the parent's results. The child
            // therefore prints both texts itself and passes on just its exit code.
            if (numeric != c.numeric || text != c.text) {
                fprintf(stderr, "numeric '%s'\ntext '%s'\n", numeric.c_str(), text.c_str());
                _exit(1);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
