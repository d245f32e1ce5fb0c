// Symbolic links as an archive catalog records them: an entry record tells
// whether the member is a link and the entry number of its target.
#include <set>

#include "archcat/archive_database.h"
#include "names/key_pattern.h"

namespace {

// Entry record fields (little-endian): byte 0 bits 0-6 not all zero for an
// archived member; bytes 9-10 the file mode; bytes 19-22 the entry number of
// a link's target.
constexpr int REC_MEMBER = 0;
constexpr int REC_MODE = 9;
constexpr int REC_LINK_ENTRY = 19;
// The link's entry number takes bytes 19 to 22, so a record needs at least 23 bytes before it may
// be read.
constexpr int REC_MIN_SIZE = 23;
constexpr unsigned MODE_TYPE = 0xF000, MODE_SYMLINK = 0xA000;

}  // namespace

// Climbs from the entry to the root and joins the names in reverse. The entry with parent 0 ends
// the climb and adds no name. If 7 is "fstab" below 4, "etc", below root 1, the path is
// "/etc/fstab/" and the result 11.
int archive_database::entry_path(uint32_t number, std::string& path) {
    std::vector<std::string> names;
    std::set<uint32_t> seen;
    size_t length = 1;
    uint32_t at = number;
    while (at != 0) {
        if (!seen.insert(at).second)
            return path.clear(), -1;  // the chain loops
        uint32_t parent = 0;
        std::string name;
        if (get_entry(at, nullptr, &parent, &name) != 0)
            return path.clear(), -1;
        if (parent == 0 || name.empty())
            break;
        // Starting at 1 for the leading '/', this equals the final path size, so the limit is
        // checked before anything is built.
        length += name.size() + 1;
        if (length > ENTRY_PATH_MAX)
            return path.clear(), -1;
        names.push_back(name);
        at = parent;
    }
    path = "/";
    for (auto n = names.rbegin(); n != names.rend(); ++n)
        path += *n + "/";
    return int(path.size());
}

std::string archive_database::link_target(const uint8_t* record) {
    const uint32_t entry = uint32_t(record[REC_LINK_ENTRY]) | uint32_t(record[REC_LINK_ENTRY + 1]) << 8 |
                           uint32_t(record[REC_LINK_ENTRY + 2]) << 16 | uint32_t(record[REC_LINK_ENTRY + 3]) << 24;
    std::string path;
    // Entry 0 means no target and must be tested here, because entry_path would turn it into "/".
    if (entry != 0 && entry_path(entry, path) < 0)
        path.clear();
    return path;
}

// Returns 0 also when the record is too short or cannot be read, and then leaves target untouched.
int archive_database::read_link(const std::string& key, std::string* target) {
    const int size = data_size();
    if (size < REC_MIN_SIZE)
        return 0;
    std::vector<uint8_t> record(size_t(size), 0);
    if (get(key, record.data()) != 0)
        return 0;
    // Mode 0xA1FF masks to 0xA000, a link; 0x81A4 masks to 0x8000 and is not one.
    const unsigned mode = unsigned(record[REC_MODE]) | unsigned(record[REC_MODE + 1]) << 8;
    if ((record[REC_MEMBER] & 0x7f) == 0 || (mode & MODE_TYPE) != MODE_SYMLINK)
        return 0;
    if (target) {
        std::string t = link_target(record.data());
        const std::string base = base_.size() > 1 && base_.back() == '/' ? base_.substr(0, base_.size() - 1) : base_;
        if (!base.empty() && t.compare(0, base.size(), base) == 0)
            t.erase(0, base.size());
        // The size test keeps a target that is just "/".
        if (t.size() > 1 && t.back() == '/')
            t.pop_back();
        *target = t;
    }
    return 1;
}

// Tests each leading part of the path in turn. If "/a" links to "/x", then "/a/b" gives "/a" and
// "/x/b", or only "/x/b" with keep set.
std::vector<std::string> archive_database::follow_links(const key_pattern& pattern, const std::string& start_path,
                                                        int keep) {
    std::vector<std::string> result;
    std::string path = start_path;
    int links = 0;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at + 1);
        if (end == std::string::npos)
            end = path.size();
        const std::string prefix = path.substr(0, end);
        std::string key;
        if (pattern.to_literal(prefix.data(), prefix.data() + prefix.size(), &key) != 0)
            break;
        std::string target;
        if (!prefix.empty() && read_link(key, &target)) {
            if (++links > FOLLOW_LINKS_MAX)
                break;  // a loop of links: give up where we are
            if (!keep)
                result.push_back(prefix);
            // The walk restarts at the front because the target's own directories may be links
            // too.
            path = pattern.from_literal(target) + path.substr(end);
            at = 0;
            continue;
        }
        if (end >= path.size())
            break;
        at = end;
    }
    result.push_back(path);
    return result;
}
