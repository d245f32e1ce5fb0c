/*
 * Hands out shared, reference-counted catalog objects and picks the engine behind each from its
 * name. get_database searches the process-wide list or makes an archive, remote or local object,
 * then takes a reference through acquire, which opens or creates the catalog on the first one.
 * Each successful call needs a matching release; the last release closes the catalog but leaves
 * the object listed.
 */
#include "catalog/database.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "catalog/dbfs_database.h"
#include "catalog/rmt_database.h"

namespace {

database* listed = nullptr;  // every object ever opened, newest first
database::archive_maker make_archive = nullptr;

constexpr const char ARCHIVE_PREFIX[] = "archive(";

}  // namespace

database::~database() = default;

void database::set_archive_maker(archive_maker maker) { make_archive = maker; }

void database::set_identity(const std::string& machine, const std::string& name, int create, int data_size) {
    machine_ = machine;
    name_ = name;
    create_request_ = create;
    create_data_size_ = data_size;
}

database* database::get_database(const std::string& name, int create, int data_size) {
    std::string machine, part;
    if (split_at_char(name, machine, part, ':')) {
        machine = get_local_host_name();
        part = name;
    }
    for (database* d = listed; d; d = d->next_) {
        // An object already listed keeps its identity, so create and data_size are ignored here; a
        // failed reopen leaves it listed for a later try.
        if (d->name_ == part && same_host(d->machine_, machine)) return d->acquire() == 0 ? d : nullptr;
    }
    database* d = nullptr;
    std::string own_name = part;
    if (part.compare(0, strlen(ARCHIVE_PREFIX), ARCHIVE_PREFIX) == 0) {
        if (create) {
            fputs("database::get_database: ixerr: archdb && cf\n", stderr);
            exit(IXERR_EXIT);
        }
        if (!make_archive) {
            fprintf(stderr, "database::get_database: no archive catalogs in this program: %s\n", name.c_str());
            return nullptr;
        }
        d = make_archive();
        own_name = machine + ":" + part;
    } else if (is_remote_host(machine)) {
        d = new rmt_database();
    } else {
        d = new dbfs_database();
    }
    if (!d) return nullptr;
    d->set_identity(machine, own_name, create, data_size);
    // An object is listed only once it has opened, so deleting it here leaves no dangling pointer
    // in the list.
    if (d->acquire() != 0) {
        delete d;
        return nullptr;
    }
    d->next_ = listed;
    listed = d;
    return d;
}

int database::open_or_create() {
    if (create_request_) {
        // Cleared before the attempt, so a reopen after the last release opens the existing
        // catalog instead of creating it anew.
        create_request_ = 0;
        return create(name_, create_data_size_);
    }
    return open(name_);
}

int database::acquire() {
    if (++references_ == 1 && open_or_create() != 0) {
        references_ = 0;
        return 1;
    }
    return 0;
}

void database::release() {
    if (references_ <= 0) return;
    if (--references_ == 0) close();
}

bool database::has_children(const std::string& key) {
    // Uses the object's single cursor, so a walk in progress loses its place.
    db_cursor cursor = 0;
    if (find(key, &cursor) != 0) return false;
    bool below = next(cursor, 1) == 0;
    free_cursor(cursor);
    return below;
}
