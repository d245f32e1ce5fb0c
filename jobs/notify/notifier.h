// Notifiers (record group "notifier", one per recipient): how a message
// leaves the machine. A notifier holds a command template (normally a mail
// or print command), the recipient names and the output form; notify()
// composes the message into a temporary file on the notifier's machine and
// runs the command there once per recipient.
//
// Keys: NF_TYPE ("email" or "printer"), NF_NAME (blank-separated
// recipients, each handed to the command as %n), NF_PROGRAM (the command
// template; a leading "|" makes the message file its standard input),
// NF_FORMAT (a format word), NF_MAXLEN, NF_SPECIAL, NF_FF and NF_CR (form
// feed at the end, carriage returns before newlines), NF_MIMEMAIL and
// NF_TEXTMAIL (mail commands kept for the installer's dialogs).
//
// Command templates: "\n" and "\r" are a newline and a carriage return, a
// backslash before any other character is that character; %f is the
// message file, %n the recipient, %S the subject (empty for the pager
// forms), %% a percent sign, % before any other character that character.
// %f, %n and %S go into the command as single shell words, quoted, so no
// name, subject or path can run as a command.
#pragma once

#include <string>

#include "config/pconfig.h"
#include "notify/nmessage.h"

class notifier : public pconfig {
public:
    static constexpr const char* GROUP = "notifier";
    static constexpr const char* KEY_TYPE = "NF_TYPE";
    static constexpr const char* KEY_RECIPIENTS = "NF_NAME";
    static constexpr const char* KEY_PROGRAM = "NF_PROGRAM";
    static constexpr const char* KEY_FORMAT = "NF_FORMAT";
    static constexpr const char* KEY_MAXLEN = "NF_MAXLEN";
    static constexpr const char* KEY_SPECIAL = "NF_SPECIAL";
    static constexpr const char* KEY_FF = "NF_FF";
    static constexpr const char* KEY_CR = "NF_CR";
    static constexpr const char* KIND_EMAIL = "email";
    static constexpr const char* KIND_PRINTER = "printer";

    // The loaded notifier of id (one more use), else a new one for it;
    // nullptr or "" makes a new unnamed notifier.
    static notifier* get_notifier(const char* id);

    explicit notifier(const char* id = nullptr);

    // "name: description (type recipients)", with "(noname)", "Notfier",
    // "(unknown type)" and "(no recipients)" for what is unset.
    const char* get_dispname() override;

    // Sets message's form from the notifier, composes it into a temporary
    // file on the notifier's machine, runs the command for each recipient
    // (once with an empty name when NF_NAME holds none) and removes the
    // file. 0 when every command ran and exited with status 0; 1 when the
    // message could not be composed (nothing is sent) or a command could not
    // be started or failed, or a recipient name was refused (see
    // usable_recipient_name; each is logged and the other recipients are
    // still tried).
    int notify(nmessage& message);

    // The command line for one recipient (the template's expansion).
    std::string expand_program(const std::string& file, const std::string& recipient, const std::string& subject,
                               int format) const;

private:
    std::string dispname_;
};

// Format words: "ASCII"/"TEXT" 0, "NUM"/"NUMERIC" 4, "ALNUM"/"ALPHA" 5,
// "HTML" 1 (exact, case-sensitive). nf_format_code gives 0 for nullptr and
// any other word; nf_format_name the first word of a code, "ASCII" for a
// code not in the table.
int nf_format_code(const char* word);
const char* nf_format_name(int code);

// Recipients.
//
// A recipient is a name, machine:name, or user@host (taken as host:user).
// Its notifier is "machine:notifier/name" (the default machine when none
// is given); a recipient on a host outside the default machine's domain
// gets the notifier "name_host" on the default machine, sending to
// "name@host". A notifier that is not stored yet is made from the machine's
// defaults record of its kind ("machine:defaults/email" or
// ".../defaults/printer"), with NF_NAME the recipient and NF_FORMAT "ALNUM"
// for an e-mail recipient of seven or more digits only (a pager number),
// else "TEXT", and saved.
//
// Words of a list longer than RECIPIENT_MAX characters are skipped (with a
// message): cut, they could name another recipient.
constexpr size_t RECIPIENT_MAX = 511;

// Whether a recipient name may be handed to a notifier's command: not one
// that its command would take as an option (a leading '-').
bool usable_recipient_name(const std::string& name);

// The recipient's notifier, with one use for the caller.
notifier* get_recipient_notifier(const char* address, const char* kind, const char* default_machine);
// Makes (and stores) the notifier of every word of list.
void make_recipient_notifiers(const char* list, const char* kind, const char* machine);
// Sends message through the notifier of every word of list (machine
// nullptr: this machine). 0 also when a notifier failed (that is logged);
// 1 when there is no message. An unset list sends nothing.
int notify_recipients(const char* list, const char* kind, nmessage* message, const char* machine);
