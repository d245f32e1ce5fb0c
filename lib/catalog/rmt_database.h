// A catalog on another machine: `vorn.dbserve` runs there (started through
// the command runner) while the database is open, and every operation is
// one request over its standard input and output (db_channel.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/database.h"
#include "catalog/db_channel.h"
#include "runner/unicmd.h"

class rmt_database : public database {
public:
    rmt_database() = default;
    ~rmt_database() override;

    int open(const std::string& name) override;
    int create(const std::string& name, int data_size) override;
    int close() override;
    int put(const std::string& key, const void* data, int leaf) override;
    int get(const std::string& key, void* data_out) override;
    int remove(const std::string& key) override;
    int set_user_block(const void* buffer, size_t length) override;
    int get_user_block(std::vector<uint8_t>& block) override;
    int find(const std::string& key, db_cursor* cursor) override;
    // name and path live in one buffer each for the whole process, valid
    // until the next such call on any remote catalog.
    int cursor_key(const char** name, db_cursor cursor) override;
    int cursor_path(const char** path, db_cursor cursor) override;
    int cursor_data(void* data_out, db_cursor cursor) override;
    int next(db_cursor cursor, int recursive) override;
    int free_cursor(db_cursor cursor) override;
    int data_size() override { return record_size_; }
    int get_entry(uint32_t number, void* data_out, uint32_t* parent, std::string* name) override;

    // Longest string accepted from the server (NUL included).
    static constexpr size_t MAX_REPLY_STRING = 5024;

private:
    int start(const std::string& command);
    int handshake();
    int key_request(uint8_t code, const std::string& key);

    unicmd command_;
    int output_fd_ = -1;
    int input_fd_ = -1;
    std::unique_ptr<db_channel> channel_;
    int record_size_ = 0;
    std::vector<uint8_t> record_;
};
