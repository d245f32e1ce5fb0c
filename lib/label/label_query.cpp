// Questions asked of a label: its kind, and where its catalog and its
// sequence record live. A label comes from a medium, so names taken from it
// are checked before they become paths or machine names.
#include <cctype>

#include "base/base.h"
#include "label/label.h"

bool label_is_initialized(const archive_label& label) {
    return label.kind >= LABEL_BLANK && label.kind <= LABEL_INCREMENTAL;
}
bool label_is_database(const archive_label& label) { return label.kind == LABEL_DATABASE; }

// Only the first colon splits: "h1:db" gives "db", and an id without a colon is all name.
std::string label_database_name(const archive_label& label) {
    size_t colon = label.catalog_id.find(':');
    return colon == std::string::npos ? label.catalog_id : label.catalog_id.substr(colon + 1);
}

// A character other than a letter, digit or dot, or a name of "." or "..", selects "no_database".
// The underscore keeps that fallback apart from the accepted names. The pointer refers to a static
// string that the next call overwrites.
const char* label_database_path(const archive_label& label) {
    static std::string path;
    std::string name = label_database_name(label);
    bool ok = name != "." && name != "..";
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.')
            ok = false;
    path = std::string(LABEL_DATABASE_DIR) + (ok ? name : "no_database");
    return path.c_str();
}

const char* label_database_machine(const archive_label& label) {
    static std::string machine;
    size_t colon = label.catalog_id.find(':');
    machine = colon == std::string::npos ? get_local_host_name() : label.catalog_id.substr(0, colon);
    return machine.c_str();
}

bool label_machine_name_ok(const std::string& name) {
    if (name.empty() || name[0] == '-')
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
            return false;
    return true;
}

// Null for an empty or refused name, otherwise text such as "h1:vsequence/s1" in a static string
// that the next call overwrites.
const char* label_sequence_id(const archive_label& label) {
    static std::string id;
    if (label.sequence_name.empty())
        return nullptr;
    std::string machine, name;
    // A nonzero result of the split selects the local host and takes the whole text as the name.
    if (split_at_char(label.sequence_name, machine, name, ':')) {
        machine = get_local_host_name();
        name = label.sequence_name;
    }
    // A slash or a dot name would lead out of the vsequence directory.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        !label_machine_name_ok(machine))
        return nullptr;
    id = machine + ":vsequence/" + name;
    return id.c_str();
}

// Keeps the first n colons and turns the rest into slashes; n = 0 keeps none. With n = 1, "a:b:c"
// becomes "a:b/c".
void colons_to_slashes(std::string& destination, const std::string& source, int n) {
    destination = source;
    int kept = 0;
    for (char& c : destination)
        if (c == ':' && (n == 0 || kept++ >= n))
            c = '/';
}
