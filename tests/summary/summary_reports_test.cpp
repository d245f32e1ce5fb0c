// A job's reports on the real delivery paths: the summary mailed (also to
// a pager and as HTML mail) and printed, the failure report only after a
// failed run.
#include <unistd.h>

#include "mailprint.h"
#include "summary_fixture.h"

namespace {

using summary_test::Summary;

// Adds working mailboxes, two print queues and the notifier records to the record directories of
// Summary, so that send_reports can be judged by what arrives.
class Reports : public Summary {
protected:
    void SetUp() override
    {
        // Has to run first: it creates the folders that the records below are written into, and
        // write_file does not create folders.
        Summary::SetUp();
        vorntest::start_mail({"root", "ops", "web", "5551234"});
        // Two queues, so that a printed failure report can be told from a printed summary.
        printed_ = vorntest::start_printer("vornprn");
        printed_fail_ = vorntest::start_printer("vornfail");
        vorntest::write_file(record_file("defaults/email"),
                             "NF_TYPE=email\nNF_FORMAT=TEXT\nNF_PROGRAM=\"|/usr/bin/mail -s %S %n\"\n");
        vorntest::write_file(record_file("defaults/printer"),
                             "NF_TYPE=printer\nNF_FORMAT=TEXT\nNF_PROGRAM=\"|/usr/bin/lp -s -d %n\"\n");
        // The job lists this notifier as webmaster, but NF_NAME directs the mail to the mailbox
        // web, which is where the test looks for it.
        vorntest::write_file(record_file("notifier/webmaster"),
                             "NF_TYPE=email\nNF_FORMAT=HTML\nNF_NAME=web\nNF_PROGRAM=\"|/usr/sbin/sendmail %n\"\n");
    }
    // Waits until every message and print job has arrived.
    static void settle()
    {
        // A missing message may merely be late, so both queues must be empty before a test can
        // claim that nothing was sent.
        vorntest::wait_mail_settled();
        vorntest::wait_print_settled();
    }
    static std::string subject_of(const std::string& message)
    {
        // The 10 is the length of the searched text with its leading line break. In "\nSubject:
        // Hi\n" the match is at 0 and the next line break at 12, which leaves 12 - 0 - 10 = 2
        // characters. An empty subject gives "", a missing one "(none)".
        const size_t at = message.find("\nSubject: ");
        return at == std::string::npos ? "(none)" : message.substr(at + 10, message.find('\n', at + 1) - at - 10);
    }
    static std::string body_of(const std::string& message)
    {
        // The first empty line ends the headers; the 2 skips both line breaks.
        const size_t at = message.find("\n\n");
        return at == std::string::npos ? "" : message.substr(at + 2);
    }
    static vjob* job_with_recipients()
    {
        vjob* job = make_job();
        job->set_value(vjob::KEY_MAILTO, "root 5551234 webmaster");
        job->set_value(vjob::KEY_MAILFAIL, "ops");
        job->set_value(vjob::KEY_PRINTTO, "vornprn");
        job->set_value(vjob::KEY_PRINTFAIL, "vornfail");
        return job;
    }
    // The directories in which the jobs of the two queues arrive, as returned by start_printer.
    std::string printed_, printed_fail_;
};

TEST_F(Reports, PassedRunGoesToTheSummaryRecipients)
{
    vjob* job = job_with_recipients();
    fill_passed_run(*job->get_summary(), job);
    // If this run counted as failed, reports to ops and vornfail would be right and the checks at
    // the end would mean nothing.
    ASSERT_FALSE(job->get_summary()->failed());
    EXPECT_EQ(job->send_reports(), 0);

    const auto root = vorntest::wait_for_mail("root", 1);
    const auto pager = vorntest::wait_for_mail("5551234", 1);
    const auto web = vorntest::wait_for_mail("web", 1);
    const auto printed = vorntest::wait_for_printed(printed_, 1);
    // The waits above end as soon as one item is there. Only after this can the empty mailbox of
    // ops and the empty failure queue be trusted.
    settle();
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(subject_of(root[0]), "BACKUP_PASS/VERIFY_PASS (alpha:nightly)");
    EXPECT_NE(body_of(root[0]).find("Quelmark Vornsafe Data Archiving System       Unattended Backup Summary\n"),
              std::string::npos)
        << root[0];
    EXPECT_NE(body_of(root[0]).find("\nVerify Type [Status]   = BIT-LEVEL [PASSED!]\n"), std::string::npos);
    // A recipient of seven digits is a pager: the short text, no subject.
    ASSERT_EQ(pager.size(), 1u);
    EXPECT_EQ(subject_of(pager[0]), "");
    // F: shows the backup's 203 files, not the 205 of the verify.
    EXPECT_EQ(body_of(pager[0]), "Vornsafe\nBKP_OK/VFY_OK\nF:203\nalpha\nnightly\n\n") << pager[0];
    // The HTML notifier sends a MIME message that reads as a page.
    ASSERT_EQ(web.size(), 1u);
    const vorntest::run_result html =
        vorntest::run({"python3", vorntest::source_dir() + "/tests/summary/check_html.py", "/var/mail/web"});
    EXPECT_EQ(html.status, 0) << html.err << web[0];
    EXPECT_NE(html.out.find("\"subject\": \"BACKUP_PASS/VERIFY_PASS (alpha:nightly)\""), std::string::npos)
        << html.out;
    // Printed: the text summary.
    ASSERT_EQ(printed.size(), 1u);
    // The printout opens with a rule of 74 equals signs; with its line break that makes 75
    // characters.
    EXPECT_EQ(printed[0].compare(0, 75, std::string(74, '=') + "\n"), 0) << printed[0];
    EXPECT_NE(printed[0].find("[End of Summary]\n"), std::string::npos);
    // No failure report anywhere.
    EXPECT_EQ(vorntest::mbox_messages("ops").size(), 0u);
    EXPECT_EQ(vorntest::printed_jobs(printed_fail_).size(), 0u);
    // The message files must be gone after delivery. When nothing matches, ls complains only on
    // its error output, which is discarded, so the result is empty.
    EXPECT_EQ(vorntest::sh("ls /tmp/vornnotify* 2>/dev/null").out, "") << "message files left";
}

TEST_F(Reports, FailedRunAlsoGoesToTheFailureRecipients)
{
    vjob* job = job_with_recipients();
    // What the job runner reports when its lock file exists.
    vorn_summary* summary = job->get_summary();
    summary->set_title("Unattended Backup");
    summary->next_entry();
    summary->set_operation(vorn_summary::OP_BACKUP);
    summary->set_status(1);
    summary->add_detail("Lock File Existed!  Backup Aborted!");
    summary->set_job(job);
    // The same notice shows as "Error Detected" in the mailed text and as "[Lockfile Found]" on
    // the pager.
    summary->add_notice(vorn_summary::NOTICE_LOCKFILE);
    EXPECT_EQ(job->send_reports(), 0);

    const auto root = vorntest::wait_for_mail("root", 1);
    const auto ops = vorntest::wait_for_mail("ops", 1);
    const auto pager = vorntest::wait_for_mail("5551234", 1);
    const auto printed = vorntest::wait_for_printed(printed_, 1);
    const auto printed_fail = vorntest::wait_for_printed(printed_fail_, 1);
    settle();
    // The summary to root and the failure report to ops must show the same subject and error.
    for (const auto* box : {&root, &ops}) {
        ASSERT_EQ(box->size(), 1u);
        EXPECT_EQ(subject_of((*box)[0]), "BACKUP_FAIL (alpha:nightly)");
        EXPECT_NE((*box)[0].find("\nError Detected         = Lockfile Found - Aborting\n"), std::string::npos);
        EXPECT_NE((*box)[0].find("\nLock File Existed!  Backup Aborted!\n"), std::string::npos);
    }
    ASSERT_EQ(pager.size(), 1u);
    // No files were added to the only entry, hence F:0.
    EXPECT_EQ(body_of(pager[0]), "Vornsafe\nBKP_FL\n[Lockfile Found]\nF:0\nalpha\nnightly\n\n");
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printed_fail.size(), 1u);
    EXPECT_EQ(printed[0], printed_fail[0]);
}

// A report that cannot be delivered is written to the log, but it changes neither the return value
// of send_reports nor the job's result.
TEST_F(Reports, FailingNotifiersLeaveTheJobAlone)
{
    vorntest::write_file(record_file("defaults/email"),
                         "NF_TYPE=email\nNF_FORMAT=TEXT\nNF_PROGRAM=\"|/usr/lib/vorn/bin/no-such-mailer %n\"\n");
    vjob* job = make_job();
    // The last two recipients would create /tmp/pwned if a shell ran them, which is checked below.
    // They use ${IFS} because a real space would split the list.
    job->set_value(vjob::KEY_MAILTO, "root x;touch${IFS}/tmp/pwned $(touch${IFS}/tmp/pwned)");
    job->set_value(vjob::KEY_PRINTTO, "no-such-queue");
    // A value other than 0, so that an overwritten result would show.
    job->set_result(7);
    fill_passed_run(*job->get_summary(), job);
    EXPECT_EQ(job->send_reports(), 0);
    EXPECT_EQ(job->get_result(), 7);
    const std::string log = vorntest::read_file("/usr/lib/vorn/lists/LogFile");
    // 127 is the shell's status for a command it cannot find.
    EXPECT_NE(log.find("Command For 'root' Exited With Status 127"), std::string::npos) << log;
    EXPECT_NE(log.find("Command For 'no-such-queue' Exited With Status"), std::string::npos) << log;
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
    EXPECT_EQ(vorntest::sh("ls /tmp/vornnotify* 2>/dev/null").out, "") << "message files left";

    // A job with no recipients and a summary without entries must still report success.
    vjob bare;
    bare.new_summary();
    EXPECT_EQ(bare.send_reports(), 0);
}

}  // namespace
