// The notifier record and sending a message through it.
#include "notify/notifier.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/record_lookup.h"
#include "logger/logger.h"
#include "notify/notify_texts.h"
#include "runner/unicmd.h"

namespace {

// Translates format words, builds a notifier's command line from its template and runs it for each
// recipient. notify drives the work: it sets the message's form, has the message composed into a
// file on the notifier's machine, then expands, runs and waits for one command after another. All
// commands share that one file, so it is deleted only after the last has ended. A refused
// recipient or a failed command is logged and makes the result 1, but the recipients after it are
// still tried.
struct format_word {
    const char* word;
    int code;
};

// Name to code takes the first match, code to name the first row.
const format_word FORMAT_WORDS[] = {
    {"ASCII", nmessage::FORMAT_TEXT},        {"TEXT", nmessage::FORMAT_TEXT},
    {"NUM", nmessage::FORMAT_PAGER_NUMERIC}, {"NUMERIC", nmessage::FORMAT_PAGER_NUMERIC},
    {"ALNUM", nmessage::FORMAT_PAGER_TEXT},  {"ALPHA", nmessage::FORMAT_PAGER_TEXT},
    {"HTML", nmessage::FORMAT_HTML},
};

// The result is one of the two pointers, not a copy, so the caller must use or copy it while both
// texts still exist; notify stores it in a std::string at once.
const char* value_or(const char* value, const char* fallback)
{
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

int nf_format_code(const char* word)
{
    if (word == nullptr)
        return nmessage::FORMAT_TEXT;
    for (const format_word& f : FORMAT_WORDS)
        if (strcmp(f.word, word) == 0)
            return f.code;
    return nmessage::FORMAT_TEXT;
}

const char* nf_format_name(int code)
{
    // Code 0 gives "ASCII" and code 4 "NUM", never the second word of a pair. PostScript has no
    // row, so no NF_FORMAT word selects it.
    for (const format_word& f : FORMAT_WORDS)
        if (f.code == code)
            return f.word;
    return "ASCII";
}

bool usable_recipient_name(const std::string& name)
{
    // The command gets the name as one word, but a word that starts like
    // an option is one to mail and lp.
    return name.empty() || name[0] != '-';
}

notifier* notifier::get_notifier(const char* id)
{
    if (notifier* loaded = find_loaded_record<notifier>(id, "notifier::get_notifier"))
        return loaded;
    return new notifier(id != nullptr && *id != '\0' ? id : static_cast<const char*>(nullptr));
}

notifier::notifier(const char* id) : pconfig(id, GROUP) {}

const char* notifier::get_dispname()
{
    // The text is kept in the object so that the returned pointer stays valid after the call,
    // until the next call or the end of the notifier.
    dispname_ = std::string(value_or(get_value(pconfig::KEY_NAME), "(noname)")) + ": " +
                value_or(get_value(KEY_DESC), "Notfier") + " (" + value_or(get_value(KEY_TYPE), "(unknown type)") +
                " " + value_or(get_value(notifier::KEY_RECIPIENTS), "(no recipients)") + ")";
    return dispname_.c_str();
}

std::string notifier::expand_program(const std::string& file, const std::string& recipient,
                                     const std::string& subject, int format) const
{
    const char* program = get_value(KEY_PROGRAM);
    if (program == nullptr)
        return "";
    std::string command;
    const char* p = program;
    // The bar is replaced by a cat of the file: "|mail -s %S %n" becomes "cat FILE |mail -s
    // SUBJECT NAME", with each word in capitals standing for a quoted value.
    if (*p == '|') {
        command = "cat " + shell_quote(file) + " |";
        ++p;
    }
    for (; *p != '\0'; ++p) {
        if (*p == '\\') {
            // A lone backslash at the end is dropped. The break is needed because the loop's own
            // ++p would otherwise step past the terminating zero; the percent case below has the
            // same guard.
            if (*++p == '\0')
                break;
            command += *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p;
        } else if (*p == '%') {
            if (*++p == '\0')
                break;
            switch (*p) {
            case 'f':
                command += shell_quote(file);
                break;
            case 'n':
                command += shell_quote(recipient);
                break;
            case 'S':
                if (format == nmessage::FORMAT_PAGER_NUMERIC || format == nmessage::FORMAT_PAGER_TEXT)
                    command += shell_quote("");
                else
                    command += shell_quote(subject);
                break;
            default:
                command += *p;
                break;
            }
        } else {
            command += *p;
        }
    }
    return command;
}

int notifier::notify(nmessage& message)
{
    const char* maxlen = get_value(KEY_MAXLEN);
    const int format = nf_format_code(get_value(KEY_FORMAT));
    // This has to come before compose, which writes in the form set here. A length that is unset
    // or not a number becomes 0.
    message.set_format(format, maxlen != nullptr ? atoi(maxlen) : 0, is_true(get_value(KEY_CR)),
                       is_true(get_value(KEY_FF)), get_value(KEY_SPECIAL));

    const std::string machine = value_or(get_machine(), get_local_host_name().c_str());
    const std::string id = value_or(get_id(), "(unnamed)");
    const std::string on_machine = machine + ":";
    std::string path = on_machine;
    vtrace(TRACE_CONFIG, "notifier::notify: %s: composing on '%s'", id.c_str(), path.c_str());
    unicmd runner;
    if (message.compose(path) != 0) {
        the_logger.log(5, NOTIFY_COMPOSE_FAILED, id.c_str());
        // A path still equal to "machine:" means that no file name came back, so there is nothing
        // to delete. Otherwise a partly written file may be there and is removed.
        if (path != on_machine)
            runner.delete_pipe(machine.c_str(), path);
        return 1;
    }
    const std::string subject = message.subject();
    vtrace(TRACE_CONFIG, "notifier::notify: %s: message in '%s', subject '%s'", id.c_str(), path.c_str(),
           subject.c_str());

    // No recipient at all still runs the command once, with an empty name.
    std::vector<std::string> recipients = blank_separated_words(get_value(notifier::KEY_RECIPIENTS));
    if (recipients.empty())
        recipients.emplace_back();
    int result = 0;
    for (const std::string& recipient : recipients) {
        const char* program = get_value(KEY_PROGRAM);
        if (program == nullptr || *program == '\0') {
            the_logger.log(5, NOTIFY_NO_PROGRAM, id.c_str());
            result = 1;
            // The program is the same for every recipient, so the loop ends with one log line
            // instead of repeating it for each name. The file is still removed below.
            break;
        }
        if (!usable_recipient_name(recipient)) {
            the_logger.log(5, NOTIFY_BAD_RECIPIENT, recipient.c_str());
            result = 1;
            continue;
        }
        const std::string command = expand_program(path, recipient, subject, format);
        if (command.empty())
            continue;
        vtrace(TRACE_CONFIG, "notifier::notify: running '%s' on %s", command.c_str(), machine.c_str());
        if (runner.run(machine.c_str(), command, nullptr, false) != 0) {
            the_logger.log(5, NOTIFY_NOT_STARTED, id.c_str(), recipient.c_str());
            result = 1;
            continue;
        }
        // Waiting here keeps the file in place while the command reads it, and leaves the runner
        // free for the next recipient.
        const int status = runner.wait();
        vtrace(TRACE_CONFIG, "notifier::notify: status %d", status);
        if (status != 0) {
            the_logger.log(5, NOTIFY_FAILED, id.c_str(), recipient.c_str(), status);
            result = 1;
        }
    }
    vtrace(TRACE_CONFIG, "notifier::notify: removing '%s'", path.c_str());
    runner.delete_pipe(machine.c_str(), path);
    return result;
}
