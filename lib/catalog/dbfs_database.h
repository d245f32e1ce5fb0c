// A catalog file on the local machine, served by the catalog file engine.
#pragma once

#include <string>

#include "catalog/database.h"
#include "catalog/dbfs.h"

class dbfs_database : public database {
public:
    dbfs_database() = default;
    ~dbfs_database() override;

    int open(const std::string& name) override;  // negative engine codes on failure
    // 5 key bytes per slot and 6 slots per cluster, as every catalog of the suite.
    int create(const std::string& name, int data_size) override;
    int close() override;
    int put(const std::string& key, const void* data, int leaf) override;
    int get(const std::string& key, void* data_out) override;
    int remove(const std::string& key) override;
    int set_user_block(const void* buffer, size_t length) override;
    int get_user_block(std::vector<uint8_t>& block) override;
    int find(const std::string& key, db_cursor* cursor) override;
    int cursor_key(const char** name, db_cursor cursor) override;
    int cursor_path(const char** path, db_cursor cursor) override;
    int cursor_data(void* data_out, db_cursor cursor) override;
    int next(db_cursor cursor, int recursive) override;
    int free_cursor(db_cursor cursor) override;
    int data_size() override;
    int get_entry(uint32_t number, void* data_out, uint32_t* parent, std::string* name) override;

    dbfs_handle& handle() { return handle_; }

private:
    dbfs_handle handle_;
    dbfs_cursor cursor_;
    bool first_step_ = false;
};
