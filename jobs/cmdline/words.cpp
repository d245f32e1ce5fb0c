// Word lists of the archiver's command line: adding words, appending a
// list as options, the mount exclusions and the label member.
#include "archop/archop.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "cmdline/texts.h"
#include "logger/logger.h"

using namespace cmdline_text;

namespace {

// Returned by reference from get_words for an index out of range, so it has to outlive the call.
const std::vector<std::string> no_words;

// Words of these three lists may carry a "machine:" prefix, which append_list checks and strips;
// colons in other lists are left alone.
bool is_file_list(int index) {
    return index == WORDS_INCLUDE_FILES || index == WORDS_EXCLUDE_FILES || index == WORDS_INCLUDE_WILD;
}

}  // namespace

// Keeps the blank-separated string, the vector and the counter of a list in step. A null word or a
// bad index is dropped, and the result is 0 even then.
int archop::add_flist(const char* word, int index) {
    vtrace(TRACE_ARCHOP, TRACE_ADD, word != nullptr ? word : UNSET, index);
    if (word == nullptr || index < 0 || index >= WORD_LISTS) return 0;
    std::string& list = word_lists_[index];
    if (!list.empty()) list += ' ';
    list += word;
    words_[index].push_back(word);
    ++word_counts_[index];
    return 0;
}

const std::vector<std::string>& archop::get_words(int index) const {
    return index >= 0 && index < WORD_LISTS ? words_[index] : no_words;
}

int archop::append_list(std::string& command, const char* letters, int index, int machine_mode, bool no_blank,
                        bool joined) {
    if (index < 0 || index >= WORD_LISTS) return 1;
    const std::string option = std::string("-") + (letters != nullptr ? letters : "");
    // Mode 0 checks nothing, mode 1 demands the operation's own machine, any other mode the one
    // list_machine(true) gives.
    const std::string expected = machine_mode == 0   ? NO_MACHINE
                                 : machine_mode == 1 ? machine_
                                                     : list_machine(true);
    std::string joined_words;
    for (const std::string& word : words_[index]) {
        std::string value = word;
        // With hosta expected, "hosta:/etc" becomes "/etc" and "hostb:/etc" fails; a word without
        // a colon counts as being on machine_. In mode 0 the prefix stays in the word.
        if (is_file_list(index) && machine_mode != 0) {
            const size_t colon = word.find(':');
            std::string host = colon == std::string::npos ? machine_ : word.substr(0, colon);
            if (host == ADMIN_MACHINE) host = get_local_host_name();
            if (!same_host(host, expected)) {
                const std::string text = format_text(WRONG_MACHINE, host.c_str(), expected.c_str());
                the_logger.log(2, "%s", text.c_str());
                error_->prefix(text.c_str());
                // Unless joined, command may already hold options for earlier words here, so a
                // caller must not run it after a 1.
                return 1;
            }
            if (colon != std::string::npos) value = word.substr(colon + 1);
        }
        // For letters "X" and words a and b, joined gives -Xa,b, no_blank gives -Xa -Xb, and
        // neither gives -X a -X b.
        if (joined) {
            if (!joined_words.empty()) joined_words += ',';
            joined_words += value;
        } else if (no_blank) {
            command += shell_word(option + value) + " ";
        } else {
            command += option + " " + shell_word(value) + " ";
        }
    }
    if (joined && !words_[index].empty()) command += shell_word(option + joined_words) + " ";
    return 0;
}

// The bits are independent: a value of 5 adds the first and the third exclusion.
void archop::add_mount_exclusions() {
    if (mount_exclusions_ & 1) add_exclusion(NETMOUNTS);
    if (mount_exclusions_ & 2) add_exclusion(READMOUNTS);
    if (mount_exclusions_ & 4) add_exclusion(ALLMOUNTS);
}

// The member name is known only after read_label found a label on the first device object's
// medium; before that nothing is added.
void archop::exclude_label_member() {
    archutil* util = get_util(0);
    if (util == nullptr) return;
    if (const char* member = util->get_label_member()) add_exclusion(member);
}
