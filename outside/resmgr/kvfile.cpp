/*
 * Keeps small KEY=VALUE files as ordered lists of pairs, and holds the helpers for naming and
 * logging device fixtures. read_kv_file fills a kv_file through set, the caller changes it in
 * memory, and write_kv_file replaces the whole file in one step. Comments and lines without a key
 * are not kept in memory, so a read followed by a write drops them. Device names become single
 * file names through encode_file_name, which decode_file_name reverses.
 */
#include "kvfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace vorn_outside {

std::optional<std::string> kv_file::get(const std::string& name) const {
    for (const auto& e : entries)
        if (e.first == name) return e.second;
    return std::nullopt;
}

std::string kv_file::get_or(const std::string& name, const std::string& fallback) const {
    auto v = get(name);
    return v ? *v : fallback;
}

// Replaces the value in place, so a known name keeps its position and a new one goes to the end.
// Setting through here keeps names unique.
void kv_file::set(const std::string& name, const std::string& value) {
    for (auto& e : entries)
        if (e.first == name) {
            e.second = value;
            return;
        }
    entries.emplace_back(name, value);
}

void kv_file::erase(const std::string& name) {
    // erase returns the iterator behind the removed entry; stepping on from the old one would use
    // an invalid iterator.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->first == name ? entries.erase(it) : it + 1;
}

// Returns false when the file cannot be opened, and then leaves out as it was. When a name occurs
// twice, the later value wins at the place of the first.
bool read_kv_file(const std::string& path, kv_file& out) {
    std::ifstream in(path);
    if (!in) return false;
    out.entries.clear();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t eq = line.find('=', start);
        if (eq == std::string::npos || eq == start) continue;
        // Blanks before the key are dropped, but those around '=' stay part of the key or value.
        // The first '=' splits: "  A=1=2" gives A and "1=2".
        out.set(line.substr(start, eq - start), line.substr(eq + 1));
    }
    return true;
}

bool write_kv_file(const std::string& path, const kv_file& file, int mode) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // Made in the target's own directory, because rename cannot cross file systems. For "/x" dir
    // is empty and the name still starts at the root.
    std::string tmp = dir + "/.kvXXXXXX";
    int fd = mkstemp(&tmp[0]);
    if (fd < 0) return false;
    std::string text;
    for (const auto& e : file.entries) text += e.first + "=" + e.second + "\n";
    // mkstemp creates the file for its owner alone, so the wanted mode is set before the file gets
    // its final name.
    bool ok = fchmod(fd, mode) == 0;
    // write may take only part of the text, so done moves on by what was accepted. An interrupted
    // call is repeated; a result of 0 counts as failure and ends the loop.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // The data is forced to disk before the rename, so that the new name does not come to stand
    // for unwritten contents. With ok tested last, fsync and close run even after an earlier
    // failure.
    ok = fsync(fd) == 0 && ok;
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    saved = errno ? errno : saved;
    unlink(tmp.c_str());
    errno = saved;
    return false;
}

namespace {
// A dot is refused as the first character, so no encoded name can be ".", ".." or a hidden file.
bool keeps(char c, bool first) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || (c == '.' && !first);
}
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

// Other bytes become '%' and two hex digits: "a b/c" gives "a%20b%2Fc". Since '%' itself turns
// into "%25", decoding is unambiguous and no '/' remains.
std::string encode_file_name(const std::string& name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (keeps(char(c), i == 0)) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string decode_file_name(const std::string& file_name) {
    std::string out;
    for (size_t i = 0; i < file_name.size(); ++i) {
        int hi, lo;
        // A '%' without two hex digits behind it is kept as it stands: "%2Ex" gives ".x", but "%4"
        // stays "%4".
        if (file_name[i] == '%' && i + 2 < file_name.size() &&
            (hi = hex_digit(file_name[i + 1])) >= 0 && (lo = hex_digit(file_name[i + 2])) >= 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += file_name[i];
        }
    }
    return out;
}

std::string device_name_of(const std::string& word) {
    size_t colon = word.find(':');
    // Cuts at the first colon, so "a:b:c" gives "b:c".
    return colon == std::string::npos ? word : word.substr(colon + 1);
}

std::string device_fixture_path(const std::string& device_name) {
    return std::string(DEVICE_FIXTURE_DIR) + "/" + encode_file_name(device_name);
}

void append_line(const std::string& path, const std::vector<std::string>& words) {
    std::string line;
    for (const auto& w : words) line += (line.empty() ? "" : " ") + w;
    line += '\n';
    // O_APPEND places each write at the current end, so runs that share a log do not overwrite
    // each other. O_NOFOLLOW makes the open fail if the log's name is a symbolic link. A failed
    // open is silent: logging does not stop the command.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
}

// Accepts an optional minus and then at least one digit, so "-5" passes while "", "-" and "+5" do
// not. The size of the number is not checked.
bool is_decimal(const std::string& text) {
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace vorn_outside
