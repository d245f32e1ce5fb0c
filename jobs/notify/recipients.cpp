// Recipients of the job lists and their notifiers.
#include <cstring>

#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/record_names.h"
#include "logger/logger.h"
#include "notify/notifier.h"
#include "notify/notify_texts.h"

namespace {

// Turns a recipient list into notifiers and sends through them. The list is split into words,
// overlong ones are dropped, and each address becomes a machine and a name, which form the id of a
// notifier record. get_recipient_notifier looks that record up and, if it is not stored yet, fills
// it from the machine's defaults and saves it. The list functions release each notifier after use
// and take a null one as a refused address, going on with the next word.
bool all_digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The words of a recipient list that may be used; the others are logged.
std::vector<std::string> usable_words(const char* list)
{
    std::vector<std::string> words;
    for (const std::string& word : blank_separated_words(list)) {
        if (word.size() > RECIPIENT_MAX)
            the_logger.log(5, NOTIFY_LONG_RECIPIENT, word.c_str(), RECIPIENT_MAX);
        else
            words.push_back(word);
    }
    return words;
}

}  // namespace

notifier* get_recipient_notifier(const char* address, const char* kind, const char* default_machine)
{
    std::string text = address != nullptr ? address : "";
    const std::string home = default_machine != nullptr && *default_machine != '\0' ? default_machine
                                                                                     : get_local_host_name();
    const size_t at_sign = text.find('@');
    // "ops@hostb" becomes "hostb:ops", so one split serves both ways of writing. An address that
    // already holds a colon is not turned round.
    if (at_sign != std::string::npos && text.find(':') == std::string::npos)
        text = text.substr(at_sign + 1) + ":" + text.substr(0, at_sign);
    std::string machine, name;
    if (split_at_char(text, machine, name, ':') != 0)
        machine = home;
    // The name becomes a record's name and the machine a host to run
    // commands on: anything else is refused here, before either.
    if (!valid_record_name(name) || name == "." || name == ".." || !usable_recipient_name(name) ||
        !valid_machine_name(machine)) {
        the_logger.log(5, NOTIFY_BAD_RECIPIENT, address != nullptr ? address : "");
        return nullptr;
    }
    const bool email = kind != nullptr && strcmp(kind, notifier::KIND_EMAIL) == 0;
    // "5551234" gives ALNUM; "555123" is too short and "555-1234" is not all digits, so both give
    // TEXT.
    const char* format_word = email && all_digits(name) && name.size() >= 7 ? "ALNUM" : "TEXT";

    std::string record_name = name;
    std::string send_to = name;
    // Both names are built before machine is overwritten, as they need the recipient's host. With
    // home "hosta", "ops@hostb" outside its domain gives the record "hosta:notifier/ops_hostb".
    if (same_domain(machine, home) == 0) {
        record_name = name + "_" + machine;
        send_to = name + "@" + machine;
        machine = home;
    }
    const std::string id = machine + ":" + notifier::GROUP + "/" + record_name;
    notifier* found = notifier::get_notifier(id.c_str());
    // A stored notifier is returned untouched, so settings changed in it are not overwritten by
    // the defaults.
    if (found->is_persistent() != 0)
        return found;

    const std::string defaults_id = machine + ":defaults/" + (kind != nullptr ? kind : "");
    notifier* defaults = notifier::get_notifier(defaults_id.c_str());
    if (defaults->is_persistent() != 0) {
        found->merge(*defaults, 0);
        // These values are set after the merge so that they stand whatever the defaults record
        // holds for the same keys.
        found->set_value(notifier::KEY_RECIPIENTS, send_to.c_str());
        found->set_value(notifier::KEY_FORMAT, format_word);
        found->set_value(pconfig::KEY_DESC, "Vornsafe Notifier");
    }
    pconfig::free_pconfig(defaults);
    found->save();
    return found;
}

void make_recipient_notifiers(const char* list, const char* kind, const char* machine)
{
    for (const std::string& word : usable_words(list)) {
        notifier* n = get_recipient_notifier(word.c_str(), kind, machine);
        if (n == nullptr)
            continue;
        // get_recipient_notifier has already tried to save a new notifier; this is a second try
        // for one that is still not stored.
        if (n->is_persistent() == 0)
            n->save();
        pconfig::free_pconfig(n);
    }
}

int notify_recipients(const char* list, const char* kind, nmessage* message, const char* machine)
{
    // The list is tested first, so an unset list gives 0 even when there is no message.
    if (list == nullptr)
        return 0;
    if (message == nullptr)
        return 1;
    const std::string home = machine != nullptr && *machine != '\0' ? machine : get_local_host_name();
    for (const std::string& word : usable_words(list)) {
        notifier* n = get_recipient_notifier(word.c_str(), kind, home.c_str());
        if (n == nullptr)
            continue;
        // Each notifier composes the message anew in its own form, so one message object can serve
        // recipients with different formats.
        n->notify(*message);
        pconfig::free_pconfig(n);
    }
    return 0;
}
