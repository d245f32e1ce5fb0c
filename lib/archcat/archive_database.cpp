/*
 * Presents one archive's catalog as a database by forwarding calls to an inner database and
 * rewriting keys on the way. Opening takes the name apart, gets the inner database and builds from
 * its label the base directory that put, get and find set before their keys; removal and direct
 * reads pass keys on as they are. Without an inner database the forwarding calls answer 1, and
 * data_size 0. Objects whose user block could be read join a process-wide list, which
 * open_for_label searches by catalog id before it tries hosts in turn.
 */
#include "archcat/archive_database.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archcat/local_db_only.h"
#include "base/base.h"

namespace {

archive_database* opened_head = nullptr;

constexpr const char* ARCHIVE_PREFIX = "archive(";

// Splits at the first ':', so later colons stay in rest. Without one the whole name is the path
// and the machine is the local host: "/db/a.cat" gives the local host name and "/db/a.cat".
void split_name(const std::string& name, std::string& machine, std::string& rest) {
    if (split_at_char(name, machine, rest, ':')) {
        machine = get_local_host_name();
        rest = name;
    }
}

database* make_archive_database() { return new archive_database; }

}  // namespace

void register_archive_catalogs() { database::set_archive_maker(make_archive_database); }

// Programs linked with archive catalogs open them by name from the start,
// without a call of their own: the link takes this file in through this
// symbol (lib/archcat/CMakeLists.txt), and its initialisation registers
// the maker before main runs.
extern "C" const int vorn_archcat_opens_archive_names;
// The comma expression makes the call and then yields 1. The extern declaration above is needed
// because a const at namespace scope otherwise has internal linkage, and the linker could not find
// the symbol.
const int vorn_archcat_opens_archive_names = (register_archive_catalogs(), 1);

archive_database::archive_database() = default;

archive_database::~archive_database() {
    if (inner_)
        inner_->release();
}

// For "hostb:archive(/db/a.cat)" the machine is "hostb" and the path becomes "/db/a.cat" once the
// prefix and the closing parenthesis are cut off. Returns 0, or 1 when the inner database or its
// user block cannot be had.
int archive_database::open(const std::string& name) {
    std::string machine, rest;
    split_name(name, machine, rest);
    std::string path = rest;
    if (rest.compare(0, std::strlen(ARCHIVE_PREFIX), ARCHIVE_PREFIX) != 0)
        fprintf(stderr, "archive_database::open: ixerr: name=='%s'\n", name.c_str());
    else
        path = rest.substr(std::strlen(ARCHIVE_PREFIX));
    // pop_back on an empty string is undefined, hence the test.
    if (!path.empty())
        path.pop_back();  // the closing ')'
    // An object that is already open keeps its inner database, and only the base is built again
    // from the label.
    if (!inner_) {
        inner_ = database::get_database(machine + ":" + path, 0, 0);
        if (!inner_)
            return 1;
        open_label();
    }
    std::vector<uint8_t> block;
    if (inner_->get_user_block(block) != 0) {
        // Dropping the inner database lets a later open start afresh instead of taking the branch
        // for an open object.
        inner_->release();
        inner_ = nullptr;
        return 1;
    }
    archive_label label;
    if (!block.empty())
        decode_label(label, block.data(), long(block.size()));
    // Catalog name "home" and system "hostb" give "/home/hostb", so map_key turns "etc/fstab" into
    // "/home/hostb/etc/fstab".
    base_ = "/" + label_database_name(label) + "/" + label.system_name;
    has_base_ = true;
    return 0;
}

int archive_database::create(const std::string& name, int data_size) {
    fputs("archive_database::create(): ixerr: called\n", stderr);
    exit(IXERR_EXIT);
}

int archive_database::close() {
    if (!inner_)
        return 1;
    inner_->release();
    inner_ = nullptr;
    return 0;
}

// The result refers to mapped_key_, which raw_key also fills. The next call of either overwrites
// it, so copy the string to keep it longer.
const std::string& archive_database::map_key(const std::string& key) {
    mapped_key_ = has_base_ && !base_.empty() ? base_ + "/" + key : key;
    return mapped_key_;
}

const std::string& archive_database::raw_key(const std::string& key) {
    mapped_key_ = "/rawdev/" + base_ + "/" + key;
    return mapped_key_;
}

int archive_database::put(const std::string& key, const void* data, int leaf) {
    return inner_ ? inner_->put(map_key(key), data, leaf) : 1;
}
int archive_database::get(const std::string& key, void* data_out) {
    return inner_ ? inner_->get(map_key(key), data_out) : 1;
}
int archive_database::find(const std::string& key, db_cursor* cursor) {
    return inner_ ? inner_->find(map_key(key), cursor) : 1;
}
int archive_database::remove(const std::string& key) { return inner_ ? inner_->remove(key) : 1; }
int archive_database::set_user_block(const void* buffer, size_t length) {
    return inner_ ? inner_->set_user_block(buffer, length) : 1;
}
int archive_database::get_user_block(std::vector<uint8_t>& block) {
    // Cleared first, so that the caller does not see old bytes when no inner database is open.
    block.clear();
    return inner_ ? inner_->get_user_block(block) : 1;
}
int archive_database::cursor_key(const char** name, db_cursor cursor) {
    return inner_ ? inner_->cursor_key(name, cursor) : 1;
}
int archive_database::cursor_path(const char** path, db_cursor cursor) {
    return inner_ ? inner_->cursor_path(path, cursor) : 1;
}
int archive_database::cursor_data(void* data_out, db_cursor cursor) {
    return inner_ ? inner_->cursor_data(data_out, cursor) : 1;
}
int archive_database::next(db_cursor cursor, int recursive) { return inner_ ? inner_->next(cursor, recursive) : 1; }
int archive_database::free_cursor(db_cursor cursor) { return inner_ ? inner_->free_cursor(cursor) : 1; }
int archive_database::data_size() { return inner_ ? inner_->data_size() : 0; }
int archive_database::get_entry(uint32_t number, void* data_out, uint32_t* parent, std::string* name) {
    return inner_ ? inner_->get_entry(number, data_out, parent, name) : 1;
}

int archive_database::get_rawdev(const std::string& key, void* data_out) {
    return inner_ ? inner_->get(raw_key(key), data_out) : 1;
}

int archive_database::get_direct(const std::string& key, void* data_out) {
    return inner_ ? inner_->get(key, data_out) : 1;
}

int archive_database::read_label(archive_label* label) {
    if (!label)
        return 1;
    clear_label(*label);
    std::vector<uint8_t> block;
    if (get_user_block(block) != 0)
        return 1;
    // A block that is no label still returns 0, with whatever the failed decoding left behind
    // cleared away. A return of 0 therefore does not prove that a label exists.
    if (!block.empty() && decode_label(*label, block.data(), long(block.size())) != 0)
        clear_label(*label);
    return 0;
}

void archive_database::open_label() {
    // Stays empty when the block cannot be read, and open_for_label never matches an empty id.
    catalog_id_.clear();
    std::vector<uint8_t> block;
    if (get_user_block(block) != 0)
        return;
    if (!block.empty()) {
        archive_label label;
        decode_label(label, block.data(), long(block.size()));
        catalog_id_ = label.catalog_id;
    }
    // Listing an object twice would break the chain: if it were already the head, next_opened_
    // would point to itself and the search in open_for_label could run for ever.
    if (!listed_) {
        listed_ = true;
        next_opened_ = opened_head;
        opened_head = this;
    }
}

database* archive_database::open_for_label(const archive_label& label, const char* machine) {
    const bool local_only = archive_local_db_only();
    // An empty id names no catalog: it would match every catalog without a label.
    for (archive_database* a = opened_head; a && !label.catalog_id.empty(); a = a->next_opened_)
        if (a->catalog_id_ == label.catalog_id)
            return a->acquire() == 0 ? a : nullptr;

    std::vector<std::string> candidates{get_local_host_name()};
    if (!local_only) {
        if (machine)
            candidates.push_back(machine);
        // A resource "hostb:/dev/st0" adds "hostb"; one without a colon names no machine and adds
        // nothing.
        const size_t colon = label.resource.find(':');
        if (colon != std::string::npos)
            candidates.push_back(label.resource.substr(0, colon));
        candidates.push_back(label.system_name);
    }
    const std::string path = label_database_path(label);
    for (size_t i = 0; i < candidates.size(); i++) {
        const std::string& candidate = candidates[i];
        // Machine names from a label come from the medium: only plain host
        // names are tried, so none reaches a remote command line.
        if (!label_machine_name_ok(candidate))
            continue;
        // Compares with the candidates before this one, so that a host named twice, for example by
        // resource and system name, is tried once.
        bool seen = false;
        for (size_t j = 0; j < i && !seen; j++)
            seen = same_host(candidates[j], candidate) != 0;
        if (seen)
            continue;
        std::string m, rest;
        // Joining and splitting again lower-cases the machine: "HostB" and "/db/a.cat" lead to the
        // name "hostb:archive(/db/a.cat)", the form that open takes apart.
        split_name(candidate + ":" + path, m, rest);
        vtrace(TRACE_ARCHOP, "archive_database::open_for_label: trying %s:%s", m.c_str(), rest.c_str());
        if (database* db = database::get_database(m + ":archive(" + rest + ")", 0, 0))
            return db;
    }
    return nullptr;
}

// A path without a machine is looked up on the local host.
database* archive_database::open_path(const std::string& machine_and_path) {
    std::string m, rest;
    split_name(machine_and_path, m, rest);
    return database::get_database(m + ":archive(" + rest + ")", 0, 0);
}
