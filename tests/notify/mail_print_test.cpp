// Notifiers on the real delivery paths: mail(1) through exim to a mailbox,
// lp through cupsd to a printed file.
#include <unistd.h>

#include "mailprint.h"
#include "notify/notifier.h"
#include "notify_fixture.h"

namespace {

using notify_test::fixed_message;
using notify_test::Notify;

TEST_F(Notify, MailArrivesWithItsSubject)
{
    vorntest::start_mail({"root", "ops"});
    // Neither recipient has a record yet, so both take their type, form and command from this
    // defaults record. It must be there before the first send.
    vorntest::write_file(record_file("defaults/email"),
                         "NF_TYPE=email\nNF_FORMAT=TEXT\nNF_PROGRAM=\"|/usr/bin/mail -s %S %n\"\n");
    fixed_message message;
    // The title holds both kinds of quotes, a command substitution and parentheses, which a shell
    // would act on if the subject were not passed as one quoted word.
    message.title = "BACKUP_PASS \"it's\" $(touch /tmp/pwned) (alpha:nightly)";
    message.body = "Backup of alpha:/ passed.\nSecond line.\n";
    EXPECT_EQ(notify_recipients("root ops@alpha", notifier::KIND_EMAIL, &message, nullptr), 0);
    for (const char* box : {"root", "ops"}) {
        // The mail command may return before exim has delivered, so the mailbox is polled instead
        // of read at once.
        const std::vector<std::string> mail = vorntest::wait_for_mail(box, 1);
        ASSERT_EQ(mail.size(), 1u) << box;
        // The newlines on both sides tie the match to a whole header line, so a cut or extended
        // subject fails.
        EXPECT_NE(mail[0].find("\nSubject: BACKUP_PASS \"it's\" $(touch /tmp/pwned) (alpha:nightly)\n"),
                  std::string::npos)
            << mail[0];
        // The empty line ends the headers, so this finds the text at the start of the body.
        EXPECT_NE(mail[0].find("\n\nBackup of alpha:/ passed.\nSecond line.\n"), std::string::npos) << mail[0];
    }
    // The file would exist if a shell had run the substitution in the title.
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
    EXPECT_EQ(vorntest::sh("ls /tmp/vornnotify* 2>/dev/null").out, "");
}

TEST_F(Notify, PrintJobArrives)
{
    const std::string printed = vorntest::start_printer("vornprn");
    // Here %n names the print queue, and NF_FF=YES is what puts the form feed at the end of the
    // printed job.
    vorntest::write_file(record_file("defaults/printer"),
                         "NF_TYPE=printer\nNF_FORMAT=TEXT\nNF_FF=YES\nNF_PROGRAM=\"|/usr/bin/lp -s -d %n\"\n");
    fixed_message message;
    message.body = "Summary for the printer\n";
    EXPECT_EQ(notify_recipients("vornprn", notifier::KIND_PRINTER, &message, nullptr), 0);
    const std::vector<std::string> jobs = vorntest::wait_for_printed(printed, 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], "Summary for the printer\n\f");

    // A printer that does not exist: lp fails, which is logged.
    EXPECT_EQ(notify_recipients("noprinter", notifier::KIND_PRINTER, &message, nullptr), 0);
    EXPECT_NE(log_text().find("Notifier " + host() + ":notifier/noprinter: Command For 'noprinter' Exited With Status"),
              std::string::npos)
        << log_text();
    // The count is taken once the queue is quiet, so a job wrongly made by the failed request
    // would still be seen.
    vorntest::wait_print_settled();
    EXPECT_EQ(vorntest::printed_jobs(printed).size(), 1u);
}

// A recipient word that the command would take as an option is refused
// and logged; the other recipients of the list are still served.
TEST_F(Notify, OptionLikeRecipientsAreRefused)
{
    vorntest::start_mail({"root", "ops"});
    const std::string printed = vorntest::start_printer("vornprn");
    vorntest::write_file(record_file("defaults/email"),
                         "NF_TYPE=email\nNF_FORMAT=TEXT\nNF_PROGRAM=\"|/usr/bin/mail -s %S %n\"\n");
    vorntest::write_file(record_file("defaults/printer"),
                         "NF_TYPE=printer\nNF_FORMAT=TEXT\nNF_PROGRAM=\"|/usr/bin/lp -s -d %n\"\n");
    // A stored notifier may name one among its recipients too.
    vorntest::write_file(record_file("notifier/team"),
                         "NF_TYPE=email\nNF_NAME=\"-cops root\"\nNF_PROGRAM=\"|/usr/bin/mail -s %S %n\"\n");
    fixed_message message;
    message.body = "The report\n";
    const struct {
        const char* list;
        const char* kind;
        const char* refused;
    } cases[] = {
        {"-cops root", notifier::KIND_EMAIL, "-cops"},
        {"alpha:-bops", notifier::KIND_EMAIL, "alpha:-bops"},
        {"-h@alpha", notifier::KIND_EMAIL, "-h@alpha"},
        {"-dvornprn vornprn", notifier::KIND_PRINTER, "-dvornprn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(notify_recipients(c.list, c.kind, &message, nullptr), 0);
        EXPECT_NE(log_text().find(std::string("Recipient '") + c.refused + "' Is Not A Valid Name, Nothing Sent To It"),
                  std::string::npos)
            << log_text();
    }
    EXPECT_EQ(notify_recipients("team", notifier::KIND_EMAIL, &message, nullptr), 0);
    // The log already names '-cops' from the first case. Searching from the later '-h@alpha' entry
    // makes sure that the match belongs to the stored notifier.
    EXPECT_NE(log_text().find("Recipient '-cops' Is Not A Valid Name", log_text().find("'-h@alpha'")), std::string::npos)
        << log_text();

    // root gets one mail from "-cops root" and one from the team notifier; vornprn gets one job
    // from the last case.
    EXPECT_EQ(vorntest::wait_for_mail("root", 2).size(), 2u);
    EXPECT_EQ(vorntest::wait_for_printed(printed, 1).size(), 1u);
    // The waits above return once the expected number is there. Settling first and counting again
    // shows up any extra mail or job.
    vorntest::wait_mail_settled();
    vorntest::wait_print_settled();
    EXPECT_EQ(vorntest::mbox_messages("root").size(), 2u);
    EXPECT_EQ(vorntest::mbox_messages("ops").size(), 0u);
    EXPECT_EQ(vorntest::printed_jobs(printed).size(), 1u);
    // A refused word must not reach the command at all, so no run can have failed because of it.
    EXPECT_EQ(log_text().find("Exited With Status"), std::string::npos) << log_text();
    // Refusal also comes before storing: no notifier record is left under the bad name.
    EXPECT_NE(access(record_file("notifier/-cops").c_str(), F_OK), 0);
}

}  // namespace
