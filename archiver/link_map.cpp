/*
 * Remembers the first archived name of a file by device and inode, so that later names can be
 * stored as links to it. A list holds the entries and a hash index points into it, so insertion
 * and removal must touch both.
 */
#include "link_map.h"

#include <list>
#include <unordered_map>

#include "header_format.h"
#include "messages.h"

namespace vorn {

namespace {

struct file_id {
    dev_t dev;
    ino_t ino;
    bool operator==(const file_id& o) const { return dev == o.dev && ino == o.ino; }
};

struct file_id_hash {
    std::size_t operator()(const file_id& id) const {
        // Multiplying by a large odd constant spreads neighbouring inode numbers before the device
        // is mixed in.
        return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.ino) * 0x9e3779b97f4a7c15ULL ^
                                               static_cast<unsigned long long>(id.dev));
    }
};

struct link_entry {
    file_id id;
    nlink_t names_archived;
    std::string first_name;
};

// Newest first, for the report; the index finds an entry in constant time
// however many files were archived.
std::list<link_entry> entries;
std::unordered_map<file_id, std::list<link_entry>::iterator, file_id_hash> index;

}  // namespace

int findlink(dev_t dev, ino_t ino, nlink_t links, const std::string& name, std::string* first_name) {
    file_id id{dev, ino};
    auto it = index.find(id);
    if (it == index.end()) {
        try {
            entries.push_front({id, 1, name});
            index.emplace(id, entries.begin());
        } catch (const std::bad_alloc&) {
            // Running out of memory does not end the run: the caller gets 0, as for a first name.
            message("%s", msg::linkmap_memory);
        }
        return 0;
    }
    link_entry& e = *it->second;
    *first_name = e.first_name;
    int result = e.first_name.size() > hdr::short_name_max ? 2 : 1;
    // With links = 3 the entry starts at 1, the second name makes it 2, and the third makes it 3
    // and drops it. The name and result are taken beforehand, because e dies with the entry.
    if (++e.names_archived >= links) {
        entries.erase(it->second);
        index.erase(it);
    }
    return result;
}

bool link_known(dev_t dev, ino_t ino) { return index.count(file_id{dev, ino}) != 0; }

bool forget_link(dev_t dev, ino_t ino) {
    auto it = index.find(file_id{dev, ino});
    if (it == index.end()) return false;
    entries.erase(it->second);
    index.erase(it);
    return true;
}

void report_unresolved_links() {
    for (const link_entry& e : entries) message(msg::unresolved_links, shown_name(e.first_name).c_str());
}

}  // namespace vorn
