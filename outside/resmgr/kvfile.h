// Small NAME=value files shared by the device stand-ins: the resource
// manager's store (one file per resource) and the per-device fixtures that
// present a tape drive or an autochanger to the tape and changer utilities.
//
// A file holds one NAME=value line per entry, the value raw (no quotes) up to
// the end of the line; blank lines and lines starting with '#' are ignored.
// Entries keep their order; a rewrite goes through a temporary file in the
// same directory and a rename, so a reader never sees half a file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn_outside {

struct kv_file {
    std::vector<std::pair<std::string, std::string>> entries;

    // The value of name, or nothing when the file has no such entry.
    std::optional<std::string> get(const std::string& name) const;
    std::string get_or(const std::string& name, const std::string& fallback) const;
    // Replaces the value of an existing entry or appends a new one.
    void set(const std::string& name, const std::string& value);
    void erase(const std::string& name);
};

// Reads path; false when it cannot be opened.
bool read_kv_file(const std::string& path, kv_file& out);
// Writes the whole file atomically with the given permissions; false (errno
// set) on failure, leaving the old file untouched.
bool write_kv_file(const std::string& path, const kv_file& file, int mode = 0644);

// A file name that stands for an arbitrary resource or device name: letters,
// digits, '_', '-' and non-leading '.' stay, every other byte becomes %XX.
// So "/dev/rStp0" is "%2Fdev%2FrStp0" and no name can climb out of its
// directory.
std::string encode_file_name(const std::string& name);
std::string decode_file_name(const std::string& file_name);

// Where the tape and changer stand-ins find the device a command names.
constexpr const char* DEVICE_FIXTURE_DIR = "/etc/vorntest/devices";
// The device part of a command's last word: "machine:name" loses its machine.
std::string device_name_of(const std::string& word);
std::string device_fixture_path(const std::string& device_name);

// Appends one line (the words joined by blanks) to path; failures are ignored,
// the log only helps tests see what was asked of a device.
void append_line(const std::string& path, const std::vector<std::string>& words);

// Plain decimal integer with an optional leading '-'.
bool is_decimal(const std::string& text);

}  // namespace vorn_outside
