// The interactive overwrite prompt of a non-destructive restore (Nw).
#include <sys/stat.h>

#include <ctime>

#include "extract.h"
#include "extract_messages.h"
#include "header_format.h"
#include "header_reader.h"
#include "messages.h"
#include "replies.h"
#include "restore_names.h"

namespace vorn {

namespace {

// Kept for the whole run: the last choice is the next default.
int g_default_choice = 's';
// Set after the first rename, so the worked example appears once in a run however many files are
// renamed.
bool g_example_shown = false;

std::string short_time(long long t) {
    struct tm tm {};
    // A time that cannot be turned into a calendar date is shown as its plain number, so the size
    // line still gets some text.
    if (!calendar_time(t, tm)) return std::to_string(t);
    char buf[64];
    std::strftime(buf, sizeof buf, "%D at %H:%M", &tm);
    return buf;
}

void show_menu() {
    message("%s", msg::choose);
    message(msg::choice_overwrite, g_default_choice == 'o' ? '*' : ' ');
    message(msg::choice_skip, g_default_choice == 's' ? '*' : ' ');
    message(msg::choice_rename, g_default_choice == 'r' ? '*' : ' ');
    message("%s", msg::enter_choice);
    flush_messages();
}

}  // namespace

int ask_overwrite(std::string& name) {
    const decoded_header& m = g_read.member;
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link on disk does not count as the regular
    // file it points to. Hard links and symbolic links in the archive bring up no question either.
    if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || m.type == hdr::type_hard_link ||
        m.type == hdr::type_symlink)
        return -1;
    message("%s, %lu blocks\n", shown_name(name).c_str(), static_cast<unsigned long>(g_read.data_blocks));
    // Underlines the name printed above: a name of five characters gets five carets, and the arrow
    // of about_to_overwrite follows directly.
    message("%s%s", std::string(shown_name(name).size(), '^').c_str(), msg::about_to_overwrite);
    message(msg::size_on_disk, static_cast<double>(st.st_size), short_time(st.st_mtime).c_str());
    // For a compressed member the full size is shown, since that is the one comparable with the
    // size of the file on disk.
    double tape_size = static_cast<double>(m.compressed ? m.fields.full_size : m.fields.size);
    message(msg::size_on_tape, tape_size, short_time(m.fields.mtime).c_str());
    for (;;) {
        show_menu();
        int answer = ask_char(g_default_choice);
        if (answer == 'o' || answer == 's' || answer == 'r') g_default_choice = answer;
        if (answer == 'o') return 0;
        if (answer == 's') {
            message("%s", msg::skipped);
            return -1;
        }
        // Any other answer puts the default back to 's', so a mistyped key followed by a bare
        // Enter cannot overwrite the file.
        if (answer != 'r') {
            g_default_choice = 's';
            continue;
        }
        message("%s", msg::enter_new_name);
        if (!g_example_shown) message("%s", msg::new_name_example);
        g_example_shown = true;
        message(msg::old_name, shown_name(name).c_str());
        message("%s", msg::new_name_prompt);
        flush_messages();
        std::string typed = expand_tilde(name, read_reply_line(requested_name_max));
        message(msg::restoring_as, shown_name(name).c_str(), shown_name(typed).c_str());
        message("%s", msg::is_this_okay);
        flush_messages();
        int ok = ask_char('y');
        // A refused name leads back to the menu with name unchanged and 'r' still the default.
        if (ok == 'n' || ok == 'N') continue;
        // Has to come before the assignment below, while name still holds the old name.
        carbon_copy_only(msg::restoring_as, name.c_str(), typed.c_str());
        name = typed.substr(0, requested_name_max);
        return 0;
    }
}

}  // namespace vorn
