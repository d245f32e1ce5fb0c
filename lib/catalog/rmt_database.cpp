/*
 * Drives a database server process on another machine and offers its operations as ordinary calls.
 * Opening or creating builds a quoted shell command, runs it remotely and goes through a handshake
 * that yields the record size. After that each operation writes a request code and its arguments
 * to the channel, reads the reply fields in a fixed order and returns the result of end_request.
 * Both sides must agree on every field, or later replies would be read out of step. Requests need
 * a successful open or create first.
 */
#include "catalog/rmt_database.h"

#include <cstring>

#include "base/base.h"
#include "base/shellquote.h"
#include "catalog/dbfs_format.h"
#include "runner/machine_info.h"

namespace {

// The process-wide buffers of cursor_key and cursor_path.
std::string& shared_name() {
    // Shared by all rmt_database objects: the next cursor_key call on any of them replaces the
    // text an earlier one returned. Paths have their own buffer, so a name and a path can be held
    // together.
    static std::string name;
    return name;
}
std::string& shared_path() {
    static std::string path;
    return path;
}

// Quotes only the program path; the caller must quote the values inside arguments.
std::string server_command(const std::string& machine, const std::string& arguments) {
    return shell_quote(the_machine_info().vornbin(machine.c_str()) + "/vorn.dbserve") + " " + arguments;
}

}  // namespace

rmt_database::~rmt_database() {
    if (input_fd_ != -1) close();
}

int rmt_database::open(const std::string& name) {
    return start(server_command(get_machine(), shell_quote(name)));
}

int rmt_database::create(const std::string& name, int data_size) {
    return start(server_command(get_machine(), "-create " + std::to_string(data_size) + " " + shell_quote(name)));
}

// A connection still open is closed first, so one object serves one server at a time.
int rmt_database::start(const std::string& command) {
    if (input_fd_ != -1) close();
    // The line goes to the remote shell as written: every value in it is quoted.
    command_.set_verbatim();
    vtrace(TRACE_RUNNER, "rmt_database: %s on %s", command.c_str(), get_machine().c_str());
    if (command_.run(get_machine().c_str(), command, &output_fd_) != 0) {
        output_fd_ = input_fd_ = -1;
        return 1;
    }
    // The descriptors are named from the server's side: its output is read here and its input is
    // written.
    input_fd_ = command_.get_fd(0);
    channel_ = std::make_unique<db_channel>(output_fd_, input_fd_);
    return handshake();
}

// The server speaks first. If the greeting is wrong, the peer is not known to understand requests,
// so no DB_CLOSE is sent; later failures go through close().
int rmt_database::handshake() {
    uint8_t greeting = channel_->get_byte();
    if (channel_->failed() || greeting != DB_GREETING) {
        channel_.reset();
        command_.wait(0);
        output_fd_ = input_fd_ = -1;
        return 1;
    }
    channel_->put_code(DB_CSTART);
    uint8_t status = channel_->get_byte();
    if (channel_->failed() || status != 0) {
        close();
        return 1;
    }
    int32_t size = channel_->get_long();
    if (channel_->failed() || size < 0 || size > 255) {
        close();
        return 1;
    }
    record_size_ = size;
    // The length of record_ is the record length of the transfers below, and its bytes take
    // records the caller does not want.
    record_.assign(size_t(size), 0);
    return 0;
}

// May be called repeatedly: input_fd_ is -1 once closed, and the result is 0 either way.
int rmt_database::close() {
    if (input_fd_ != -1) {
        if (channel_) {
            channel_->put_code(DB_CLOSE);
            // No reply is read after DB_CLOSE, so the code is flushed explicitly before the
            // channel goes.
            channel_->flush();
        }
        channel_.reset();
        command_.wait(0);
        record_.clear();
    }
    output_fd_ = input_fd_ = -1;
    return 0;
}

int rmt_database::key_request(uint8_t code, const std::string& key) {
    // Refused before a byte is written, so the channel stays in step. The length counts up to the
    // first NUL, as a key is a C string.
    if (!channel_ || strnlen(key.c_str(), key.size()) > dbfs_format::MAX_KEY) return 1;
    channel_->begin_request();
    channel_->put_code(code);
    channel_->put_string(key);
    return 0;
}

// A null data stores a record of zeros; otherwise data must hold at least record_.size() bytes.
int rmt_database::put(const std::string& key, const void* data, int leaf) {
    if (key_request(DB_PUT, key)) return 1;
    if (data)
        channel_->put_bytes(data, record_.size());
    else
        channel_->put_bytes(std::vector<uint8_t>(record_.size(), 0).data(), record_.size());
    channel_->put_byte(leaf ? 1 : 0);
    return channel_->end_request();
}

int rmt_database::get(const std::string& key, void* data_out) {
    if (key_request(DB_GET, key)) return 1;
    // The record is read even when the caller passes null, or its bytes would be taken for the
    // next reply field.
    channel_->get_bytes(data_out ? data_out : record_.data(), record_.size());
    return channel_->end_request();
}

int rmt_database::remove(const std::string& key) {
    if (key_request(DB_REMOVE, key)) return 1;
    return channel_->end_request();
}

int rmt_database::set_user_block(const void* buffer, size_t length) {
    if (!channel_ || (buffer && length > dbfs_format::MAX_USER_BLOCK)) return 1;
    // A null buffer sends length 0, whatever length says.
    size_t n = buffer ? length : 0;
    channel_->put_code(DB_SET_USER_BLOCK);
    channel_->put_long(int32_t(n));
    channel_->put_bytes(buffer, n);
    return channel_->end_request();
}

int rmt_database::get_user_block(std::vector<uint8_t>& block) {
    block.clear();
    if (!channel_) return 1;
    channel_->put_code(DB_GET_USER_BLOCK);
    size_t n = channel_->get_length(dbfs_format::MAX_USER_BLOCK);
    block.resize(n);
    channel_->get_bytes(block.data(), n);
    int r = channel_->end_request();
    // A failed request leaves the block empty, not partly filled.
    if (r) block.clear();
    return r;
}

int rmt_database::find(const std::string& key, db_cursor* cursor) {
    if (key_request(DB_FIND, key)) return 1;
    int32_t c = channel_->get_long();
    // The cursor is set before the result is known, so it counts only if find returns 0.
    if (cursor) *cursor = c;
    return channel_->end_request();
}

int rmt_database::cursor_key(const char** name, db_cursor cursor) {
    if (!channel_) return 1;
    channel_->put_code(DB_CURSOR_KEY);
    channel_->put_long(cursor);
    channel_->get_string(shared_name(), MAX_REPLY_STRING);
    *name = shared_name().c_str();
    return channel_->end_request();
}

int rmt_database::cursor_path(const char** path, db_cursor cursor) {
    if (!channel_) return 1;
    channel_->put_code(DB_CURSOR_PATH);
    channel_->put_long(cursor);
    channel_->get_string(shared_path(), MAX_REPLY_STRING);
    *path = shared_path().c_str();
    return channel_->end_request();
}

int rmt_database::cursor_data(void* data_out, db_cursor cursor) {
    // With nowhere to put the record nothing is sent, and the call succeeds even without a
    // connection.
    if (!data_out) return 0;
    if (!channel_) return 1;
    channel_->put_code(DB_CURSOR_DATA);
    channel_->put_long(cursor);
    channel_->get_bytes(data_out, record_.size());
    return channel_->end_request();
}

int rmt_database::next(db_cursor cursor, int recursive) {
    if (!channel_) return 1;
    channel_->put_code(DB_NEXT);
    channel_->put_long(cursor);
    channel_->put_byte(recursive ? 1 : 0);
    return channel_->end_request();
}

int rmt_database::free_cursor(db_cursor cursor) {
    if (!channel_) return 1;
    channel_->put_code(DB_FREE_CURSOR);
    channel_->put_long(cursor);
    return channel_->end_request();
}

int rmt_database::get_entry(uint32_t number, void* data_out, uint32_t* parent, std::string* name) {
    if (!channel_) return 1;
    channel_->put_code(DB_GET_ENTRY);
    // Numbers above the signed range survive the cast: 4000000000 travels as -294967296 and has
    // the same 32 bits.
    channel_->put_long(int32_t(number));
    // This byte announces whether a record is wanted, and the reply is read accordingly. Parent
    // and name are read in either case, even if the caller passed null for them.
    channel_->put_byte(data_out ? 1 : 0);
    if (data_out) channel_->get_bytes(data_out, record_.size());
    uint32_t p = uint32_t(channel_->get_long());
    std::string n;
    channel_->get_string(n, MAX_REPLY_STRING);
    int r = channel_->end_request();
    if (parent) *parent = p;
    if (name) *name = n;
    return r;
}
