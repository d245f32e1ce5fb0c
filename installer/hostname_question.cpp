// The host name page: proposing, completing, checking and storing the
// machine's fully qualified host name.
#include "hostname_question.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"
#include "base/base.h"
#include "install_ui.h"
#include "messages.h"

namespace {

const char* const HOSTS_FILE = "/etc/hosts";

void trace(const char* format, const std::string& value) { vtrace(TRACE_ALWAYS, format, value.c_str()); }

// The whole first line of a command's output, its newline dropped.
std::string first_output_line(const char* command) {
    FILE* pipe = popen(command, "r");
    if (!pipe) return "";
    std::string line;
    // An int keeps EOF apart from every byte value. The second loop reads the remaining output so
    // that the command can finish writing before pclose waits for it.
    int c;
    while ((c = fgetc(pipe)) != EOF && c != '\n') line += static_cast<char>(c);
    while (c != EOF) c = fgetc(pipe);
    pclose(pipe);
    return line;
}

}  // namespace

std::string first_line_of(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    // A missing file, an unreadable one and an empty first line all give the same empty string, so
    // callers can't tell them apart.
    if (!in || !std::getline(in, line)) return "";
    return line;
}

hostname_question::hostname_question(int commit_mode, int flags, name_page page, install_ui* ui)
    : commit_mode_(commit_mode), flags_(flags), page_(std::move(page)), ui_(ui) {
    // The configuration must be loaded before fqhn_path is called, as that reads its directory
    // from base_cfg and falls back to a fixed one when it is empty.
    init_base_config();
}

std::string hostname_question::fqhn_path() {
    return (base_cfg.VORNCFG.empty() ? std::string("/usr/lib/vorn/config") : base_cfg.VORNCFG) +
           "/vorn.fqhn";
}

void hostname_question::set_name(const char* name) {
    trace("hnq::sh: '%s'", name ? name : "(unset)");
    name_ = name ? name : "";
}

std::optional<std::string> hostname_question::get_fqhn() const {
    if (!is_acceptable(name_)) return std::nullopt;
    return name_;
}

int hostname_question::is_acceptable(const std::string& name) const {
    if (name.empty()) return 0;
    if (name.find_first_not_of(NAME_CHARACTERS) != std::string::npos) return 0;
    // A dot anywhere satisfies this rule. With NEEDS_DOMAIN set, "web1" is refused and "web1.lan"
    // passes; without it both do.
    if ((flags_ & NEEDS_DOMAIN) && name.find('.') == std::string::npos) return 0;
    return 1;
}

void hostname_question::guess_name(int force_uname) {
    // A name stored earlier takes precedence over the system's. Once the file yields a line, uname
    // is not asked, even if that line stays unacceptable after the lookup in the hosts file.
    if (!force_uname) {
        const std::string line = first_line_of(fqhn_path());
        if (!line.empty()) {
            set_name(line.c_str());
            if (!is_acceptable(name_)) complete_from_hosts();
            return;
        }
    }
    std::string line = first_output_line("uname -n");
    trace("hnq::ta: before, buf=='%s'", line);
    // This stands in when the command could not be run or printed an empty line.
    if (line.empty()) line = "localhost.localdomain";
    set_name(line.c_str());
    if (!is_acceptable(name_)) complete_from_hosts();
}

// Returns 0 once name_ has been replaced by a dotted name, and 1 with name_ unchanged. For "web1",
// a line naming web1.lan and web1 gives "web1.lan".
int hostname_question::complete_from_hosts() {
    trace("hnq::tse: entering, hostname=='%s'", name_);
    if (name_.empty() || access(HOSTS_FILE, F_OK) != 0) return 1;
    std::ifstream hosts(HOSTS_FILE);
    if (!hosts) return 1;
    vtrace(TRACE_ALWAYS, "hnq::tse: processing");
    std::string line;
    while (std::getline(hosts, line)) {
        // The comment is cut off first so that names mentioned in it don't count.
        const size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::string word, candidate;
        bool matches = false;
        if (!(words >> word)) continue;  // the address
        while (words >> word) {
            // The last dotted word of the line is the one kept, whether it stands before or after
            // the word that matches.
            if (word.find('.') != std::string::npos && word.size() < 500) candidate = word;
            // The dot is part of the comparison, so "web1" matches "web1.lan" but not "web10.lan".
            if (word == name_ || word.compare(0, name_.size() + 1, name_ + ".") == 0) matches = true;
        }
        vtrace(TRACE_ALWAYS, "hnq::tse: matches==%d, fqhn=='%s'", matches ? 1 : 0, candidate.c_str());
        // A line that matches but has no dotted name doesn't end the search; a later one may have
        // it.
        if (matches && !candidate.empty()) {
            name_ = candidate;
            return 0;
        }
    }
    vtrace(TRACE_ALWAYS, "hnq::tse: leaving, failed");
    return 1;
}

void hostname_question::write_fqhn_file() const {
    replace_file_content(fqhn_path(), name_ + "\n", 0644);
}

int hostname_question::show() {
    trace("hnq::show(): entering, hostname=='%s'", name_);
    bool done = false;
    // With this flag the page appears only if the name is still unacceptable after the hosts
    // lookup. A name accepted here goes straight to the commit below.
    if (flags_ & SKIP_WHEN_ACCEPTABLE) {
        if (!is_acceptable(name_)) complete_from_hosts();
        done = is_acceptable(name_) != 0;
    }
    while (!done) {
        trace("hnq::show: setting t to '%s'", name_);
        std::string field = name_;
        // Without a page function the result is Exit, which ends the loop instead of asking
        // forever.
        const int result = page_ ? page_(field) : PAGE_EXIT;
        // The typed text is kept before the result is looked at, so it survives Prev and Exit too.
        set_name(field.c_str());
        if (result != PAGE_NEXT) return result;
        // A short name gets its chance to be completed before it is refused. If that fails, the
        // information page follows, and anything but Exit there returns to the field with the
        // typed text.
        if (!is_acceptable(name_)) complete_from_hosts();
        if (is_acceptable(name_)) break;
        const int info = ui_ ? ui_->info_page(msg::HOSTNAME_INFO, "Next", "", "Exit") : PAGE_EXIT;
        if (info == PAGE_EXIT) return PAGE_EXIT;
    }
    // Commit mode 2 alone writes the file; in other modes the caller has to fetch the name with
    // get_fqhn.
    if (commit_mode_ == 2) write_fqhn_file();
    return PAGE_NEXT;
}
