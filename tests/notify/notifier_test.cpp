// Notifiers: command lines, sending, recipients and their records.
#include <unistd.h>

#include "notify/notifier.h"
#include "notify_fixture.h"

namespace {

using notify_test::CAPTURE;
using notify_test::CAPTURE_INPUT;
using notify_test::fixed_message;
using notify_test::Notify;

TEST_F(Notify, CommandLines)
{
    // A leading bar makes the command read the message from standard input through cat; without it
    // the program names the file itself with %f. The path holds a blank to show its quoting.
    // Formats 4 and 5, NUM and ALNUM, get an empty subject. An unknown letter after a backslash or
    // percent sign stays without the sign, and a lone sign at the end is dropped, so "100%% %x%"
    // gives "100% x". A quote inside a word closes it, adds an escaped quote and opens it again.
    struct {
        const char* program;
        const char* recipient;
        const char* subject;
        int format;
        const char* command;
    } cases[] = {
        {"|mail -s %S %n", "root", "BACKUP_PASS (alpha:nightly)", 0,
         "cat '/tmp/m 1' |mail -s 'BACKUP_PASS (alpha:nightly)' 'root'"},
        {"lp -d %n %f", "lp0", "x", 0, "lp -d 'lp0' '/tmp/m 1'"},
        {"page %n %S", "5551234", "BKP_OK", 4, "page '5551234' ''"},
        {"page %n %S", "5551234", "BKP_OK", 5, "page '5551234' ''"},
        {"mail -s %S %n", "root", "", 0, "mail -s '' 'root'"},
        {"a\\nb\\rc\\\\d\\qe", "", "", 0, "a\nb\rc\\dqe"},
        {"100%% %x%", "", "", 0, "100% x"},
        {"end %", "", "", 0, "end "},
        {"end \\", "", "", 0, "end "},
        // Names, subjects and paths are single words whatever they hold.
        {"mail %n", "a;touch /tmp/pwned", "", 0, "mail 'a;touch /tmp/pwned'"},
        {"mail -s %S %n", "$(id)", "it's `id`", 0, "mail -s 'it'\\''s `id`' '$(id)'"},
    };
    for (const auto& c : cases) {
        notifier n;
        n.set_value(notifier::KEY_PROGRAM, c.program);
        EXPECT_EQ(n.expand_program("/tmp/m 1", c.recipient, c.subject, c.format), c.command) << c.program;
    }
}

TEST_F(Notify, SendsToEveryRecipientAndRemovesTheMessage)
{
    // The recipients are split at blanks, however many stand between them, and the command runs
    // once for each word. The expected runs are in sending order, which captured() keeps by
    // sorting its files by their time stamp.
    struct {
        const char* program;
        const char* names;  // nullptr: unset
        std::vector<std::string> runs;
    } cases[] = {
        {"|/tmp/capture-input %n", "alice  bob",
         {"[alice]\n|the body\n", "[bob]\n|the body\n"}},
        {"/tmp/capture -s %S %n", "alice",
         {"[-s]\n[BACKUP_PASS/VERIFY_PASS (alpha:nightly)]\n[alice]\n"}},
        // No recipient: one run with an empty name.
        {"/tmp/capture %n", "   ", {"[]\n"}},
        {"/tmp/capture %n", nullptr, {"[]\n"}},
        // What a recipient name holds stays data.
        {"/tmp/capture %n", "x;touch${IFS}/tmp/pwned $(touch${IFS}/tmp/pwned) `touch${IFS}/tmp/pwned`",
         {"[x;touch${IFS}/tmp/pwned]\n", "[$(touch${IFS}/tmp/pwned)]\n", "[`touch${IFS}/tmp/pwned`]\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // captured() reads whatever lies in the directory, so runs of the case before have to go
        // first.
        vorntest::sh("rm -f /tmp/captured/* /tmp/vornnotify*");
        notifier n;
        n.set_value(notifier::KEY_PROGRAM, c.program);
        n.set_value(notifier::KEY_RECIPIENTS, c.names);
        fixed_message message;
        EXPECT_EQ(n.notify(message), 0);
        EXPECT_EQ(Notify::captured(), c.runs);
        // The message file must outlive the last recipient's command and be gone when notify()
        // returns.
        EXPECT_EQ(vorntest::sh("ls /tmp/vornnotify* 2>/dev/null").out, "") << "message file left";
        // The names use ${IFS} where a blank would split the list. A shell that expanded it would
        // run touch, and the file would exist.
        EXPECT_NE(access("/tmp/pwned", F_OK), 0);
    }
}

TEST_F(Notify, SendingTakesTheFormFromTheNotifier)
{
    // The settings start out in the notifier as text, and notify() has to hand them to the message
    // before it is composed. No recipient is set, so there is one run.
    notifier n;
    n.set_value(notifier::KEY_PROGRAM, "|/tmp/capture-input");
    n.set_value(notifier::KEY_FORMAT, "HTML");
    // The switch is accepted in small letters as well.
    n.set_value(notifier::KEY_CR, "yes");
    n.set_value(notifier::KEY_FF, "NO");
    n.set_value(notifier::KEY_MAXLEN, "160");
    n.set_value(notifier::KEY_SPECIAL, "special");
    fixed_message message;
    message.body = "a\nb\n";
    ASSERT_EQ(n.notify(message), 0);
    EXPECT_EQ(message.get_format(), nmessage::FORMAT_HTML);
    EXPECT_EQ(message.get_max_length(), 160);
    EXPECT_EQ(message.get_special(), "special");
    // The output starts with the bar because the command has no arguments. CR changed both
    // newlines and FF stayed off. The body went through put_text(), so even in the HTML form its
    // newlines did not become <BR>.
    EXPECT_EQ(Notify::captured(), (std::vector<std::string>{"|a\r\nb\r\n"}));
}

TEST_F(Notify, FailuresAreReportedAndTheOthersStillSent)
{
    // Status 127 is the shell's answer for a command it cannot find. In the second case the
    // capture runs before exit 3, so two runs and a log entry for bob prove that the failure for
    // alice did not stop the list. Without a command, or without a message, nothing is run for
    // either.
    struct {
        const char* program;  // nullptr: unset
        bool compose_fails;
        const char* logged;
        size_t runs;
    } cases[] = {
        {"/tmp/no-such-program %n", false, "Command For 'alice' Exited With Status 127", 0},
        {"/tmp/capture %n; exit 3", false, "Command For 'bob' Exited With Status 3", 2},
        {nullptr, false, "No Command Set, Nothing Sent", 0},
        {"/tmp/capture %n", true, "Message Could Not Be Written, Nothing Sent", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        vorntest::sh("rm -f /tmp/captured/*");
        notifier n;
        n.set_value(pconfig::KEY_NAME, "ops");
        n.set_value(notifier::KEY_PROGRAM, c.program);
        n.set_value(notifier::KEY_RECIPIENTS, "alice bob");
        fixed_message message;
        message.fail = c.compose_fails;
        EXPECT_EQ(n.notify(message), 1);
        // The name set above becomes the record part of the notifier's id, which opens each log
        // entry.
        EXPECT_NE(log_text().find("Notifier " + host() + ":notifier/ops: " + c.logged), std::string::npos)
            << log_text();
        EXPECT_EQ(Notify::captured().size(), c.runs);
    }
}

TEST_F(Notify, RecipientNotifiers)
{
    vorntest::write_file(record_file("defaults/email"), "NF_TYPE=email\nNF_PROGRAM=\"|/tmp/capture %n\"\n");
    vorntest::write_file(record_file("defaults/printer"), "NF_TYPE=printer\nNF_PROGRAM=\"|/tmp/capture -d %n\"\n");
    // NF_NAME differs from the record's name and the form from the default, so the case below can
    // tell a stored record from a newly made one.
    vorntest::write_file(record_file("notifier/boss"), "NF_TYPE=email\nNF_NAME=chief\nNF_FORMAT=HTML\n");
    // A host before the colon becomes the machine, in small letters. For email, seven digits give
    // the ALNUM form, while six digits, a letter among them, or the printer kind leave TEXT. With
    // a host of another domain the @ becomes an underscore in the record name, but the recipient
    // keeps it.
    struct {
        const char* address;
        const char* kind;
        const char* name;  // of the notifier record; nullptr: refused
        const char* nf_name;
        const char* format;
        const char* machine = nullptr;  // of the notifier; nullptr: the default machine
    } cases[] = {
        {"root", "email", "root", "root", "TEXT"},
        {"alpha:ops", "email", "ops", "ops", "TEXT", "alpha"},
        {"ALPHA:ops2", "email", "ops2", "ops2", "TEXT", "alpha"},
        {"5551234", "email", "5551234", "5551234", "ALNUM"},
        {"555123", "email", "555123", "555123", "TEXT"},
        {"5551235", "printer", "5551235", "5551235", "TEXT"},
        {"555123x", "email", "555123x", "555123x", "TEXT"},
        // A host of another domain: a notifier on the default machine.
        {"ops@mail.example.org", "email", "ops_mail.example.org", "ops@mail.example.org", "TEXT"},
        // A stored notifier is taken as it is.
        {"boss", "email", "boss", "chief", "HTML"},
        // Any text is a name (commands get it as one quoted word) ...
        {"a;b", "email", "a;b", "a;b", "TEXT"},
        {"$(id)", "email", "$(id)", "$(id)", "TEXT"},
        // ... but not one that could name another record or a bad host.
        {"../defaults/email", "email", nullptr, nullptr, nullptr},
        {"bad host:ops", "email", nullptr, nullptr, nullptr},
        {"..", "email", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The last argument is the machine used when the address does not settle one.
        notifier* n = get_recipient_notifier(c.address, c.kind, host().c_str());
        // A refused address yields no object, so there is nothing to check further or to free.
        if (c.name == nullptr) {
            EXPECT_EQ(n, nullptr);
            EXPECT_NE(log_text().find(std::string("Recipient '") + c.address + "' Is Not A Valid Name"),
                      std::string::npos);
            continue;
        }
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(std::string(n->get_id()), (c.machine != nullptr ? c.machine : host()) + ":notifier/" + c.name);
        // The new notifier has already been stored by the time it is returned.
        EXPECT_EQ(n->is_persistent(), 1);
        EXPECT_STREQ(n->get_value(notifier::KEY_RECIPIENTS), c.nf_name);
        EXPECT_STREQ(n->get_value(notifier::KEY_FORMAT), c.format);
        EXPECT_NE(n->get_value(notifier::KEY_TYPE), nullptr);
        // The caller owns the notifier it was given and releases it this way.
        pconfig::free_pconfig(n);
    }
    // Reading the file itself shows that the form chosen for the digits and the program from the
    // defaults were both written to the new record.
    const std::string stored = vorntest::read_file(record_file("notifier/5551234"));
    EXPECT_NE(stored.find("NF_FORMAT=ALNUM\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("PCONFIG_DESC=\"Vornsafe Notifier\"\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("NF_PROGRAM="), std::string::npos) << stored;
}

TEST_F(Notify, RecipientWithoutDefaultsIsStoredWithoutSettings)
{
    // No defaults/email record exists here. The notifier is still made and stored, but has neither
    // a command nor recipients.
    notifier* n = get_recipient_notifier("root", "email", host().c_str());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->is_persistent(), 1);
    EXPECT_EQ(n->get_value(notifier::KEY_PROGRAM), nullptr);
    EXPECT_EQ(n->get_value(notifier::KEY_RECIPIENTS), nullptr);
    EXPECT_STREQ(n->get_dispname(), "root: Notfier ((unknown type) (no recipients))");
    n->set_value(pconfig::KEY_DESC, "Mail to root");
    n->set_value(notifier::KEY_TYPE, "email");
    n->set_value(notifier::KEY_RECIPIENTS, "root admin");
    // The display name is built from the current values, so the words standing in for missing
    // settings give way once these are set.
    EXPECT_STREQ(n->get_dispname(), "root: Mail to root (email root admin)");
}

TEST_F(Notify, NotifyRecipientsOfAList)
{
    vorntest::write_file(record_file("defaults/email"), "NF_TYPE=email\nNF_PROGRAM=\"|/tmp/capture-input %n\"\n");
    fixed_message message;
    // No list means nothing to do and counts as success; a list without a message is an error.
    EXPECT_EQ(notify_recipients(nullptr, "email", &message, nullptr), 0);
    EXPECT_EQ(notify_recipients("root", "email", nullptr, nullptr), 1);
    EXPECT_EQ(Notify::captured().size(), 0u);

    // One character over the limit, the shortest name that must be skipped.
    const std::string too_long(RECIPIENT_MAX + 1, 'r');
    EXPECT_EQ(notify_recipients(("  root  x;touch${IFS}/tmp/pwned " + too_long + " ops@alpha").c_str(), "email",
                                &message, nullptr),
              0);
    // Of the four words only root and ops are served. The one with the touch command and the
    // overlong one are passed over, and the result is still 0.
    EXPECT_EQ(Notify::captured(), (std::vector<std::string>{"[root]\n|the body\n", "[ops]\n|the body\n"}));
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
    EXPECT_NE(log_text().find("Is Longer Than 511 Characters"), std::string::npos);

    // make_recipient_notifiers stores the notifiers without sending.
    make_recipient_notifiers("alice bob", "email", host().c_str());
    EXPECT_NE(vorntest::read_file(record_file("notifier/alice")), "");
    EXPECT_NE(vorntest::read_file(record_file("notifier/bob")), "");
    // Still the two runs from before: storing alice and bob ran no command.
    EXPECT_EQ(Notify::captured().size(), 2u);
}

}  // namespace
