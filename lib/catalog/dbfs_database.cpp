/*
 * Implements the database interface by passing calls to the dbfs engine with one handle and one
 * cursor per object. A walk begins with find, which fills the shared cursor; next moves it, and
 * the cursor_ methods read from it. Cursor numbers are ignored, so a new find replaces the walk in
 * progress.
 */
#include "catalog/dbfs_database.h"

#include "catalog/dbfs_format.h"

// The result of the close is lost here; call close() to see it.
dbfs_database::~dbfs_database() {
    if (handle_.is_open()) dbfs_close(handle_);
}

int dbfs_database::open(const std::string& name) { return dbfs_open(name, handle_); }

int dbfs_database::create(const std::string& name, int data_size) {
    return dbfs_create(name, dbfs_format::DEFAULT_KEY_BYTES, dbfs_format::DEFAULT_SLOTS, data_size, handle_);
}

int dbfs_database::close() {
    cursor_ = dbfs_cursor();
    return dbfs_close(handle_);
}

int dbfs_database::put(const std::string& key, const void* data, int leaf) { return dbfs_put(handle_, key, data, leaf); }

int dbfs_database::get(const std::string& key, void* data_out) { return dbfs_get(handle_, key, data_out); }

int dbfs_database::remove(const std::string& key) { return dbfs_delete(handle_, key); }

int dbfs_database::set_user_block(const void* buffer, size_t length) {
    return dbfs_set_user_block(handle_, buffer, length);
}

int dbfs_database::get_user_block(std::vector<uint8_t>& block) {
    block.resize(dbfs_user_block_length(handle_));
    // Shrinks the block to the byte count actually delivered.
    block.resize(dbfs_get_user_block(handle_, block.data(), block.size()));
    return 0;
}

int dbfs_database::find(const std::string& key, db_cursor* cursor) {
    if (cursor) *cursor = 1;
    first_step_ = true;
    int r = dbfs_walk_start(handle_, key, cursor_);
    // Negative engine codes pass through; positive ones become 1.
    return r == 0 ? 0 : (r < 0 ? r : 1);
}

// The pointer is borrowed from the cursor and must not be used after the walk moves or is freed.
int dbfs_database::cursor_key(const char** name, db_cursor) {
    if (!cursor_.active) return 1;
    *name = cursor_.name.c_str();
    return 0;
}

int dbfs_database::cursor_path(const char** path, db_cursor) {
    if (!cursor_.active) return 1;
    *path = cursor_.path.c_str();
    return 0;
}

int dbfs_database::cursor_data(void* data_out, db_cursor) {
    if (!data_out) return 0;
    return dbfs_walk_data(handle_, cursor_, data_out);
}

int dbfs_database::next(db_cursor, int recursive) {
    // The first step after find never skips, even when not recursive; later non-recursive steps
    // do.
    bool skip = !recursive && !first_step_;
    first_step_ = false;
    int r = dbfs_walk_next(handle_, cursor_, skip);
    return r == 0 ? 0 : (r < 0 ? r : 1);
}

int dbfs_database::free_cursor(db_cursor) {
    cursor_ = dbfs_cursor();
    return 0;
}

int dbfs_database::data_size() { return dbfs_data_size(handle_); }

int dbfs_database::get_entry(uint32_t number, void* data_out, uint32_t* parent, std::string* name) {
    return dbfs_getentry(handle_, number, data_out, parent, name);
}
