// Folding the incoming records of a new release into the live records.
#include "config_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/base.h"
#include "base/fdio.h"
#include "base/strutil.h"
#include "config/pcid_mgr.h"
#include "config/pconfig.h"
#include "messages.h"

namespace {

constexpr const char* INCOMING_GROUP = "incoming";
// Keys of an incoming record that are not values of the live record.
const char* const NOT_MERGED[] = {"PCONFIG_GROUP", "PCONFIG_MACH",  "PCONFIG_NAME",
                                  "INCOMING_NAME", "INCOMING_GROUP", "INCOMING_ORIGNAME"};

// Trace formats print these with %s, for which a null pointer is undefined, so a missing value
// gets a text of its own.
const char* shown(const char* value)
{
    return value != nullptr ? value : msg::MERGE_NULL;
}

// For trace lines only; the number is not turned back into a pointer.
unsigned long address_of(const void* object)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(object));
}

// These keys describe the incoming record itself. Merging PCONFIG_NAME, for one, would put the
// incoming record's name into the live one.
bool is_merged(const char* name)
{
    for (const char* skipped : NOT_MERGED)
        if (strcmp(name, skipped) == 0)
            return false;
    return true;
}

// The path of a registry file name machine:path.
std::string local_path(const std::string& file)
{
    // Only the first colon separates, so "host:/a:b" gives "/a:b"; a name without a colon is taken
    // as a path already.
    const size_t colon = file.find(':');
    return colon == std::string::npos ? file : file.substr(colon + 1);
}

// Copies the file at from over the file at to, through a new file beside
// it that replaces it at once; an error text, or "" when done.
std::string replace_file(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return strerror(errno);
    // The whole content is read before the new file is made, so a read failure leaves nothing to
    // clean up.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return "read error";
    struct stat st;
    // mkstemp creates its file with mode 0600, so the mode of the file being replaced is carried
    // over by fchmod below; 0644 serves when there is none yet.
    const mode_t mode = stat(to.c_str(), &st) == 0 ? st.st_mode & 07777 : 0644;
    // Beside the target and so in the same directory, because rename replaces a file in one step
    // only within a file system.
    std::string temp = to + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return strerror(errno);
    bool ok = write_all(fd, content.data(), content.size()) && fchmod(fd, mode) == 0;
    // Kept now, since close may overwrite errno before the error text is made.
    const int write_errno = errno;
    // close stands first in the expression so that it runs even after a failed write; otherwise
    // the descriptor would stay open.
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), to.c_str()) == 0)
        return "";
    const std::string why = strerror(ok ? errno : write_errno);
    // On failure only the new file goes; the target still has its old content.
    unlink(temp.c_str());
    return why;
}

}  // namespace

// A missing value and an empty one differ. In merge_one a key missing from both copies counts as
// unchanged, so a new release's key is added, while one removed from the live record alone differs
// and stays removed.
bool same_value(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return strcmp(a, b) == 0;
}

// Only whole words are dropped: "/proc /tmp ./proc /proc2" becomes "/tmp /proc2". When nothing
// else is listed, the value is set to the empty string.
void fix_domain_excludes(pconfig* record)
{
    const char* excludes = record->get_value("VDOM_EXCLUDE");
    if (excludes == nullptr || *excludes == '\0')
        return;
    std::string kept;
    for (const std::string& word : blank_separated_words(excludes)) {
        if (word == "/proc" || word == "./proc")
            continue;
        kept += (kept.empty() ? "" : " ") + word;
    }
    record->set_value("VDOM_EXCLUDE", kept.c_str());
}

// With an original value of 5 and an incoming one of 7, a live 5 becomes 7 and a live 6 stays 6;
// the original becomes 7 in both cases. The incoming record remains the caller's: it is neither
// freed nor destroyed here.
int merge_one(pconfig* incoming)
{
    const std::string incoming_id = shown(incoming->get_id());
    vtrace(TRACE_ALWAYS, msg::MERGE_ENTERING, incoming_id.c_str());
    const char* machine = incoming->get_machine();
    // A record that names no machine is taken as one of this host.
    const std::string host = machine != nullptr && *machine != '\0' ? machine : get_local_host_name();
    const char* group = incoming->get_value("INCOMING_GROUP");
    const char* name = incoming->get_value("INCOMING_NAME");
    const char* original_name = incoming->get_value("INCOMING_ORIGNAME");
    // Without all three keys the live record and its original cannot be named, so the record is
    // passed over, and that is not reported as a failure.
    if (group == nullptr || name == nullptr || original_name == nullptr)
        return 0;

    const std::string live_id = format_text("%s:%s/%s", host.c_str(), group, name);
    vtrace(TRACE_ALWAYS, msg::MERGE_BUF, live_id.c_str());
    pconfig* live = pconfig::get_pconfig(live_id.c_str());
    vtrace(TRACE_ALWAYS, msg::MERGE_INSTANTIATED, address_of(live));
    const std::string original_id = format_text("%s:original/%s", host.c_str(), original_name);
    pconfig* original = pconfig::get_pconfig(original_id.c_str());
    vtrace(TRACE_ALWAYS, msg::MERGE_INSTANTIATED_ORIGINAL, original_id.c_str(), address_of(original));

    for (int i = 0; i < incoming->get_count(); ++i) {
        const char *key, *value;
        incoming->get_entry(i, &key, &value);
        if (!is_merged(key)) {
            vtrace(TRACE_ALWAYS, msg::MERGE_SKIPPING, key);
            continue;
        }
        const char* live_value = live->get_value(key);
        const char* original_value = original->get_value(key);
        // Has to be decided before the original takes the new value below; afterwards the value
        // the previous release delivered is gone.
        if (same_value(live_value, original_value)) {
            vtrace(TRACE_ALWAYS, msg::MERGE_UPDATED, key, shown(live_value), shown(value));
            live->set_value(key, value);
        }
        vtrace(TRACE_ALWAYS, msg::MERGE_COPIED_ORIG, key, shown(original->get_value(key)), shown(value));
        original->set_value(key, value);
    }

    vtrace(TRACE_ALWAYS, msg::MERGE_SRC_PCID, incoming_id.c_str());
    vtrace(TRACE_ALWAYS, msg::MERGE_ABOUT_TO_COMMIT, incoming_id.c_str());
    // The file written here for the live record is replaced by the copy below, which is why live
    // is saved a second time. The original's file is not copied over, so one save is enough for
    // it.
    live->save();
    original->save();

    // The new release's file, its comments and order, with the merged values.
    pcid_mgr& registry = the_pcid_mgr();
    const std::string from = local_path(registry.get_file(incoming));
    const std::string to = local_path(registry.get_file(live));
    vtrace(TRACE_ALWAYS, msg::MERGE_COPY, (from + " -> " + to).c_str());
    // A record for which the registry gives no file name is not copied; the merged values are
    // still saved below.
    if (!from.empty() && !to.empty()) {
        // A failed copy is reported but does not stop the merge: the old file stays in place and
        // the save below writes the merged values.
        const std::string failure = replace_file(from, to);
        if (!failure.empty())
            fprintf(stderr, msg::MERGE_COPY_FAILED, from.c_str(), to.c_str(), failure.c_str());
    }
    // The rewrite keeps every assignment of the file whose variable the
    // record does not know; those the live record does not hold (removed by
    // the administrator, or the incoming record's own keys) are made known
    // as unset, so that they are written commented out.
    for (int i = 0; i < incoming->get_count(); ++i) {
        const char *key, *value;
        incoming->get_entry(i, &key, &value);
        // The 8 is the length of "PCONFIG_"; keys with that prefix are left alone. A key the live
        // record holds is not touched either, so no merged value is lost.
        if (strncmp(key, "PCONFIG_", 8) != 0 && live->get_value(key) == nullptr)
            live->set_value(key, nullptr);
    }
    // Puts the merged values into the file that now has the new release's text.
    live->save();

    pconfig::free_pconfig(live);
    pconfig::free_pconfig(original);
    vtrace(TRACE_ALWAYS, "%s", msg::MERGE_DONE);
    return 0;
}

// Walking by index works because nothing is removed from the group on the way. An entry that
// cannot be fetched or opened is skipped and the rest are still merged.
int pcmerge()
{
    vtrace(TRACE_ALWAYS, "%s", msg::PCMERGE_ENTERING);
    vtrace(TRACE_ALWAYS, "%s", msg::PCMERGE_SHOW_ORDER);
    vtrace(TRACE_ALWAYS, msg::PCMERGE_ORDER, msg::PCMERGE_ORDER_TEXT);
    vtrace(TRACE_ALWAYS, "%s", msg::PCMERGE_BACK_FROM_ORDER);
    pcid_mgr& registry = the_pcid_mgr();
    const int count = registry.count_group(INCOMING_GROUP);
    for (int i = 0; i < count; ++i) {
        vtrace(TRACE_ALWAYS, msg::PCMERGE_GETTING, i, count);
        const char* id = nullptr;
        if (registry.get_nth(INCOMING_GROUP, i, &id) != 0 || id == nullptr)
            continue;
        vtrace(TRACE_ALWAYS, msg::PCMERGE_GOT, i);
        // Copied, so that the id does not depend on the registry's pointer while records are
        // opened and saved.
        const std::string pcid = id;
        vtrace(TRACE_ALWAYS, msg::PCMERGE_PCID, pcid.c_str());
        pconfig* incoming = pconfig::get_pconfig(pcid.c_str());
        vtrace(TRACE_ALWAYS, msg::PCMERGE_SRC, address_of(incoming), pcid.c_str());
        if (incoming == nullptr)
            continue;
        vtrace(TRACE_ALWAYS, "%s", msg::PCMERGE_DOMAIN);
        // Comes before merge_one, so that the cleaned list is what gets compared with the original
        // and handed to the live record.
        fix_domain_excludes(incoming);
        vtrace(TRACE_ALWAYS, "%s", msg::PCMERGE_STARTING);
        merge_one(incoming);
        // The incoming record stays for the next stage, which deletes it.
        vtrace(TRACE_ALWAYS, "%s", msg::PCMERGE_NOT_DESTROYING);
        vtrace(TRACE_ALWAYS, "%s", msg::PCMERGE_NOT_FREEING);
    }
    vtrace(TRACE_ALWAYS, "%s", msg::PCMERGE_DONE);
    return 0;
}

// Works in two passes: the ids are collected first, then the records are destroyed. Destroying
// during the walk would change the group while its count and indexes are still in use.
int dip()
{
    pcid_mgr& registry = the_pcid_mgr();
    const int count = registry.count_group(INCOMING_GROUP);
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        vtrace(TRACE_ALWAYS, msg::DIP_GETTING, i, count);
        const char* id = nullptr;
        if (registry.get_nth(INCOMING_GROUP, i, &id) != 0 || id == nullptr)
            continue;
        vtrace(TRACE_ALWAYS, msg::DIP_GOT, i);
        vtrace(TRACE_ALWAYS, msg::DIP_GOT_ID, id);
        ids.push_back(id);
    }
    for (const std::string& id : ids) {
        vtrace(TRACE_ALWAYS, msg::DIP_GETTING_ID, id.c_str());
        pconfig* record = pconfig::get_pconfig(id.c_str());
        if (record == nullptr)
            continue;
        vtrace(TRACE_ALWAYS, "%s", msg::DIP_DESTROYING);
        // destroy deals with the stored record; free_pconfig then gives up the object got from
        // get_pconfig.
        record->destroy();
        pconfig::free_pconfig(record);
    }
    return 0;
}

void append_line_if_absent(const std::string& path, const std::string& line)
{
    // Starts true so that a missing or empty file gets no blank line in front of the new one.
    bool ends_with_newline = true;
    if (FILE* in = fopen(path.c_str(), "r")) {
        char* text = nullptr;
        size_t capacity = 0;
        ssize_t length;
        bool found = false;
        // getline reuses and enlarges one buffer, so it is freed once, after the loop. The search
        // ends at the first match.
        while (!found && (length = getline(&text, &capacity, in)) > 0) {
            std::string read(text, static_cast<size_t>(length));
            // The newline is taken off before comparing, so an unterminated last line can match
            // too. After the loop the flag tells how the last line read ended.
            ends_with_newline = read.back() == '\n';
            if (ends_with_newline)
                read.pop_back();
            found = read == line;
        }
        free(text);
        fclose(in);
        if (found)
            return;
    }
    // Append mode creates the file when it is absent. If it cannot be opened, the line is dropped
    // without a message.
    FILE* out = fopen(path.c_str(), "a");
    if (out == nullptr)
        return;
    // A last line without its newline would otherwise take the new line in.
    fprintf(out, "%s%s\n", ends_with_newline ? "" : "\n", line.c_str());
    fclose(out);
}
