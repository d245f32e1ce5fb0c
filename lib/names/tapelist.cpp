/*
 * Holds names relative to an archive's directory and converts them by way of absolute Unix names.
 * The directory comes from a root or from a label: setting one drops the other, so get_prefix()
 * has a single source at a time. Keys are selected from the intermediate Unix list, not from the
 * tape names directly.
 */
#include "names/namelist.h"

tapelist::tapelist(const archive_label* label) : namelist(TAPE_LIST, new key_vorn) { set_label(label); }

tapelist::tapelist(const char* root, key_pattern* pattern) : namelist(TAPE_LIST, pattern ? pattern : new key_vorn) {
    set_root(root);
}

tapelist::~tapelist() { delete pattern_; }

int tapelist::store(int slot, const char* text) {
    set_slot(slot, text);
    return 0;
}

void tapelist::set_label(const archive_label* label) {
    has_label_ = label != nullptr;
    if (label)
        label_ = *label;
    has_root_ = false;
    root_.clear();
}

void tapelist::set_root(const char* root) {
    has_root_ = root != nullptr;
    root_ = root ? root : "";
    has_label_ = false;
}

const char* tapelist::get_prefix() {
    if (has_root_)
        return root_.c_str();
    if (has_label_)
        return label_.directory.c_str();
    return nullptr;
}

const char* tapelist::get_base() {
    const char* prefix = get_prefix();
    return prefix ? prefix : "/";
}

int tapelist::validate() {
    for (int i = 0; const char* name = get(i); i++) {
        if (!*name)
            return 1;
        const std::string n = name;
        // The bound includes n.size() so that the empty component after a trailing slash is
        // visited too: "a/" gives "a" and "", after which start is 3 and the loop ends.
        for (size_t start = 0; start <= n.size();) {
            size_t end = n.find('/', start);
            if (end == std::string::npos)
                end = n.size();
            const std::string component = n.substr(start, end - start);
            if (pattern_->match_path(component.c_str(), "..", nullptr, 0, nullptr, 0))
                return 1;
            start = end + 1;
        }
    }
    return 0;
}

namelist* tapelist::to_unixlist(std::string* error) {
    unixlist* list = new unixlist("/");
    // get_base() falls back to "/", so the conversion has a directory even when neither root nor
    // label is set.
    const char* base = get_base();
    return to_abs_path(list, base, error);
}

namelist* tapelist::to_keylist(database* db, std::string* error, stringlist* not_found) {
    namelist* unix_names = to_unixlist(error);
    return unix_names ? unix_names->to_keylist(db, error, not_found) : nullptr;
}
