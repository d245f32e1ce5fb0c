// The byte stream between the remote catalog client and `vorn.dbserve`.
//
// Wire items, no alignment or padding:
//   byte    1 octet, unsigned
//   long    4 octets, least significant first, signed 32-bit
//   string  a long holding the length including the NUL, then the bytes
//           and the NUL
//   block   a number of raw bytes fixed by the context
//
// The error flag is sticky: end of file, a read or write error, or an item
// that breaks its bounds (a string length below 1 or above the reader's
// limit, a string without its NUL, a negative or too large block length)
// sets it, and every later read or write does nothing. Values read on a
// failed channel are zero or empty and must not be used.
//
// Output is collected and written when the channel next reads (or on
// flush()), so one request or reply costs one write; the bytes are the same.
// With set_flush_when_idle() (the server's side) output waits until no
// further input is ready to read: a peer that sends many requests before
// reading gets all their replies in few writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Request codes and handshake bytes.
enum db_code : uint8_t {
    DB_PUT = 16,
    DB_GET = 17,
    DB_REMOVE = 18,
    DB_SET_USER_BLOCK = 19,
    DB_GET_USER_BLOCK = 20,
    DB_FIND = 21,
    DB_CURSOR_KEY = 22,
    DB_CURSOR_PATH = 23,
    DB_CURSOR_DATA = 24,
    DB_NEXT = 25,
    DB_FREE_CURSOR = 26,
    DB_GREETING = 27,  // server -> client first
    DB_CSTART = 28,    // client's answer
    DB_CLOSE = 29,
    DB_GET_ENTRY = 30,
};

class db_channel {
public:
    // A peer that goes away gives a failed write, never SIGPIPE
    // (keep_sigpipe_harmless, base/fdio.h).
    db_channel(int read_fd, int write_fd);
    ~db_channel() { flush(); }
    db_channel(const db_channel&) = delete;
    db_channel& operator=(const db_channel&) = delete;

    void put_code(uint8_t code) { put_byte(code); }
    void put_status(uint8_t status) { put_byte(status); }
    void put_byte(uint8_t b);
    void put_long(int32_t v);
    void put_string(const std::string& s);
    void put_bytes(const void* data, size_t length);
    // Writes what was collected; a peer that has gone does not end the process.
    void flush();

    uint8_t get_byte();
    int32_t get_long();
    // A string of at most max bytes (NUL included) into out, without its NUL.
    void get_string(std::string& out, size_t max);
    void get_bytes(void* out, size_t length);
    // A long length in 0..max (else the channel fails); 0 on a failed channel.
    size_t get_length(size_t max);

    void begin_request() {}
    // Reads the status byte: it or'ed with the error flag.
    int end_request();
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }
    void set_flush_when_idle() { flush_when_idle_ = true; }

private:
    bool fill();
    bool input_ready() const;

    int read_fd_, write_fd_;
    bool failed_ = false;
    bool flush_when_idle_ = false;
    std::vector<uint8_t> out_;
    std::vector<uint8_t> in_;
    size_t in_pos_ = 0;
};
