/*
 * Keeps a medium file open and changes it in place, with an index in memory of where each entry
 * starts, so that a record is read without going through the file. open takes a file over after
 * scan has checked it, or builds a new one through replace; it has to succeed before the other
 * calls. append and truncate change the entries and the count in the header, while save writes the
 * whole header and the tail. Before a change, changing() gives open views their own copy of the
 * old contents and cuts off the tail.
 */
#include "medium_store.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vtape {

namespace {

// Goes on after a short write and repeats an interrupted one. A write of 0 bytes counts as
// failure, as the loop might otherwise never end.
bool write_at(int fd, const char* data, std::size_t n, std::uint64_t at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
        at += static_cast<std::uint64_t>(w);
    }
    return true;
}

// Reads up to N bytes at AT; fewer only at the end of the file.
long read_at(int fd, char* data, std::size_t n, std::uint64_t at) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, data + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<long>(done);
}

// N bytes from FROM at FROM_AT to TO at TO_AT, in the kernel where it can.
bool copy_range(int from, std::uint64_t from_at, int to, std::uint64_t to_at, std::uint64_t n) {
    while (n > 0) {
        // The offsets are passed by pointer, so the file positions of both descriptors stay where
        // they are.
        loff_t in = static_cast<loff_t>(from_at), out = static_cast<loff_t>(to_at);
        const ssize_t c = ::copy_file_range(from, &in, to, &out, n, 0);
        if (c < 0 && errno == EINTR) continue;
        // Not yet a failure: the loop below carries on from the byte reached here, for instance
        // where the file system does not support the call.
        if (c <= 0) break;
        from_at += static_cast<std::uint64_t>(c);
        to_at += static_cast<std::uint64_t>(c);
        n -= static_cast<std::uint64_t>(c);
    }
    std::string buffer(1 << 20, '\0');
    while (n > 0) {
        const long r = read_at(from, &buffer[0], std::min<std::uint64_t>(n, buffer.size()), from_at);
        // A read of 0 means the source ends before N bytes were copied, and that fails the copy.
        if (r <= 0 || !write_at(to, buffer.data(), static_cast<std::size_t>(r), to_at)) return false;
        from_at += static_cast<std::uint64_t>(r);
        to_at += static_cast<std::uint64_t>(r);
        n -= static_cast<std::uint64_t>(r);
    }
    return true;
}

// A fresh file beside PATH, for a rewrite that a rename puts in place.
int temporary_beside(const std::string& path, std::string& name) {
    // mkstemp writes the chosen name over the X's in pattern. The file lies in the same directory
    // as PATH, because a rename does not work across file systems.
    std::string pattern = path + ".XXXXXX";
    const int fd = ::mkstemp(&pattern[0]);
    if (fd >= 0) name = pattern;
    return fd;
}

// A medium file's header and entries, found without reading the records.
struct scanned {
    std::uint64_t header = 0;  // length of the header
    bool canonical = false;    // the header has the widths format_header writes
    std::vector<std::uint64_t> starts;
    std::vector<std::uint32_t> lengths;  // UINT32_MAX: a file mark
    std::uint64_t end = 0;
    // Record bytes alone, without entry lines, newlines and file marks.
    std::uint64_t bytes = 0;
};

// Since this value stands for a file mark, scan refuses a record of this length or more.
constexpr std::uint32_t mark_length = UINT32_MAX;

// Checks the whole structure but reads only the header, the entry lines and the newline behind
// each record. After false, out may be partly filled.
bool scan(int fd, scanned& out) {
    char head[512];
    const long n = read_at(fd, head, sizeof head, 0);
    if (n <= 0) return false;
    const std::string text(head, static_cast<std::size_t>(n));
    std::istringstream in(text);
    std::string line, word;
    medium_settings settings;
    unsigned long long count = 0;
    int compression = 0;
    if (!std::getline(in, line) || line != "vorn-vtape medium 1") return false;
    if (!(in >> word >> settings.position) || word != "position") return false;
    if (!(in >> word >> settings.block_size) || word != "blocksize") return false;
    if (!(in >> word >> compression) || word != "compression") return false;
    if (!(in >> word >> count) || word != "entries") return false;
    if (in.get() != '\n') return false;
    settings.compression = compression != 0;
    out.header = static_cast<std::uint64_t>(in.tellg());
    // Writing the parsed numbers again must give the same bytes. Only such a header can later have
    // its numbers overwritten without moving the entries.
    out.canonical = text.compare(0, out.header, format_header(settings, count)) == 0;

    // Entry lines are read through a small window that moves with them.
    std::string window;
    std::uint64_t window_at = 0;
    const auto load = [&](std::uint64_t offset) {
        window.resize(4096);
        const long got = read_at(fd, &window[0], window.size(), offset);
        window.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        window_at = offset;
    };
    // Up to WANT bytes at OFFSET (fewer at the end of the file); ROOM gets how many.
    const auto at = [&](std::uint64_t offset, std::size_t want, std::size_t& room) -> const char* {
        // Small entries share one window of 4096 bytes; a jump over a long record loads it anew.
        if (offset < window_at || offset + want > window_at + window.size()) load(offset);
        room = offset >= window_at + window.size() ? 0 : window_at + window.size() - offset;
        room = std::min(room, want);
        return room == 0 ? nullptr : window.data() + (offset - window_at);
    };
    std::uint64_t pos = out.header;
    for (unsigned long long i = 0; i < count; ++i) {
        std::size_t room = 0;
        // 24 bytes are enough for any entry line: the longest, "R 4294967294" with its newline,
        // has 13.
        const char* p = at(pos, 24, room);
        if (p == nullptr || room < 2) return false;
        out.starts.push_back(pos);
        if (p[0] == 'M' && p[1] == '\n') {
            out.lengths.push_back(mark_length);
            pos += 2;
            continue;
        }
        if (p[0] != 'R' || p[1] != ' ') return false;
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', room));
        if (nl == nullptr) return false;
        char* end = nullptr;
        const unsigned long long length = std::strtoull(p + 2, &end, 10);
        // The digits must run right up to the newline, and there must be at least one.
        if (end != nl || end == p + 2 || length >= mark_length) return false;
        // With "R 5" at position 100 the newline is at 103 and the data starts at 104, so after is
        // 109, the closing newline, and the next entry starts at 110.
        const std::uint64_t after = pos + static_cast<std::uint64_t>(nl - p) + 1 + length;
        // Finding this newline also shows that the record is there in full. The call may reload
        // the window, so p and nl must not be used after it.
        const char* close = at(after, 1, room);
        if (close == nullptr || *close != '\n') return false;
        out.lengths.push_back(static_cast<std::uint32_t>(length));
        out.bytes += length;
        pos = after + 1;
    }
    out.end = pos;
    return true;
}

}  // namespace

// A view has a descriptor of its own only once changing() has copied the file for it; the others
// read through fd_.
medium_store::~medium_store() {
    for (auto& v : views_)
        if (v.second.fd >= 0) ::close(v.second.fd);
    if (fd_ >= 0) ::close(fd_);
}

// Takes over fd and closes the file held before. The index, end and byte count must describe this
// very file. It returns true so that callers can pass the result on.
bool medium_store::adopt(int fd, std::vector<slot> index, std::uint64_t end, std::uint64_t bytes) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    index_ = std::move(index);
    end_ = end;
    bytes_ = bytes;
    tail_ = true;  // whatever follows the entries goes at the next change
    return true;
}

bool medium_store::open(const std::string& path) {
    path_ = path;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        scanned s;
        // A readable file with other number widths is not used in place, as write_count relies on
        // fixed offsets.
        if (scan(fd, s) && s.canonical) {
            std::vector<slot> index;
            index.reserve(s.starts.size());
            for (std::size_t i = 0; i < s.starts.size(); ++i)
                index.push_back(slot{s.starts[i], s.lengths[i] == mark_length ? 0 : s.lengths[i],
                                     s.lengths[i] == mark_length});
            return adopt(fd, std::move(index), s.end, s.bytes);
        }
        ::close(fd);
    }
    // Another layout is rewritten into this one; anything else is blank.
    if (replace(path)) return true;
    // An empty source stands for a medium without entries.
    return replace("");
}

// Builds the new file beside path_ and renames it into place, so the old medium stays as it was
// until the new one is complete. The source is only read.
bool medium_store::replace(const std::string& source) {
    scanned s;
    int from = -1;
    if (!source.empty()) {
        from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (from < 0) return false;
        if (!scan(from, s)) {
            ::close(from);
            return false;
        }
    }
    std::string temp;
    const int fd = temporary_beside(path_, temp);
    if (fd < 0) {
        if (from >= 0) ::close(from);
        return false;
    }
    // Only the entries come from the source; position, block size and the rest start from their
    // defaults.
    const std::string header = format_header(medium_settings{}, s.starts.size());
    bool ok = write_at(fd, header.data(), header.size(), 0);
    if (ok && from >= 0) ok = copy_range(from, s.header, fd, header.size(), s.end - s.header);
    if (from >= 0) ::close(from);
    // Has to come before adopt, which closes the old file: views without a copy still read from
    // it.
    if (ok) changing();
    if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        ::close(fd);
        return false;
    }
    ::fchmod(fd, 0644);
    std::vector<slot> index;
    index.reserve(s.starts.size());
    for (std::size_t i = 0; i < s.starts.size(); ++i) {
        const bool mark = s.lengths[i] == mark_length;
        // Each start moves by the difference of the two headers. With a source header of 60 bytes,
        // an entry at 70 goes to 70 - 60 + 114 = 124.
        index.push_back(slot{s.starts[i] - s.header + header.size(), mark ? 0 : s.lengths[i], mark});
    }
    // Without a source s.end is 0, so the entries end where the header does.
    const std::uint64_t end = s.starts.empty() ? header.size() : s.end - s.header + header.size();
    return adopt(fd, std::move(index), end, s.bytes);
}

// Saves first, so that the copy carries the current header and tail, then puts it in place with a
// rename; a reader of PATH sees the old file or the whole new one.
bool medium_store::copy_to(const std::string& path, const medium_settings& settings) {
    if (!save(settings)) return false;
    std::string temp;
    const int fd = temporary_beside(path, temp);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd_, &st) == 0 && copy_range(fd_, 0, fd, 0, static_cast<std::uint64_t>(st.st_size));
    // ok stands last here and in the next line so that the mode is set and the descriptor closed
    // even after a failure.
    ok = ::fchmod(fd, 0644) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

// The data follows the entry line, whose length depends on the number: for 5 bytes it is "R 5" and
// a newline, so start + 4. The index i must be below the number of entries.
std::uint64_t medium_store::data_at(std::uint64_t i) const {
    return index_[i].start + entry_line(false, index_[i].length).size();
}

// Appends to out, so a caller can gather several records in one string. A failed read puts out
// back to its old size, and a file mark adds nothing.
bool medium_store::read(std::uint64_t i, std::string& out) const {
    const std::size_t at = out.size();
    const std::size_t n = index_[i].length;
    out.resize(at + n);
    if (n > 0 && read_at(fd_, &out[at], n, data_at(i)) != static_cast<long>(n)) {
        out.resize(at);
        return false;
    }
    return true;
}

// Must run before the file is written or cut. A view without a copy gets the bytes it saw when it
// was opened, in a file whose name is removed at once and which goes away with its descriptor.
void medium_store::changing() {
    for (auto& v : views_) {
        if (v.second.fd >= 0) continue;
        std::string name;
        const int fd = temporary_beside(path_, name);
        if (fd < 0) continue;
        ::unlink(name.c_str());
        if (copy_range(fd_, 0, fd, 0, v.second.size))
            v.second.fd = fd;
        else
            ::close(fd);
    }
    // New entries are written at end_, where the tail stands. If the cut fails, tail_ stays set
    // and the next change tries again.
    if (tail_ && fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(end_)) == 0) tail_ = false;
}

bool medium_store::write_count() {
    // The count is the header's last line: 20 places and the newline.
    char number[32];
    std::snprintf(number, sizeof number, "%20llu", static_cast<unsigned long long>(index_.size()));
    const std::uint64_t header = format_header(medium_settings{}, 0).size();
    // The header has 114 bytes, so the count stands at 114 - 21 = 93.
    return write_at(fd_, number, 20, header - 21);
}

// Cuts n bytes into records of piece bytes and puts marks file marks after them. With n 20480,
// piece 10240 and marks 1 that is two records and a mark. n has to be a multiple of piece, since
// each round takes a full piece; a piece of 0 writes marks only.
bool medium_store::append(const char* data, std::size_t n, std::size_t piece, unsigned marks) {
    changing();
    std::string buffer;
    // 16 bytes for each record cover the longest entry line, 13 bytes, and the closing newline.
    buffer.reserve(n + (piece > 0 ? n / piece * 16 : 0) + 2 * marks);
    std::vector<slot> added;
    for (std::size_t off = 0; piece > 0 && off < n; off += piece) {
        // The buffer will be written at end_, so an entry's start is end_ plus what the buffer
        // holds so far.
        added.push_back(slot{end_ + buffer.size(), static_cast<std::uint32_t>(piece), false});
        buffer += entry_line(false, piece);
        buffer.append(data + off, piece);
        buffer += '\n';
    }
    for (unsigned i = 0; i < marks; ++i) {
        added.push_back(slot{end_ + buffer.size(), 0, true});
        buffer += entry_line(true, 0);
    }
    if (!write_at(fd_, buffer.data(), buffer.size(), end_)) {
        // What was written behind the entries is not part of the medium.
        if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0) {
        }
        return false;
    }
    // Index, end and byte count change only after the write has succeeded. The index goes first
    // because write_count takes the number from it.
    index_.insert(index_.end(), added.begin(), added.end());
    end_ += buffer.size();
    bytes_ += piece > 0 ? n : 0;
    return write_count();
}

// Keeps the first count entries. A count at or past the end changes nothing and is a success.
bool medium_store::truncate(std::uint64_t count) {
    if (count >= index_.size()) return true;
    changing();
    std::uint64_t dropped = 0;
    for (std::uint64_t i = count; i < index_.size(); ++i) dropped += index_[i].length;
    // Taken before the resize, which drops this slot: the first dropped entry's start is the new
    // end.
    const std::uint64_t end = index_[count].start;
    index_.resize(count);
    bytes_ -= dropped;
    end_ = end;
    // The count first: a file cut short of it would not read.
    const bool counted = write_count();
    // The cut is tried even when writing the count failed, but both must succeed for true.
    return ::ftruncate(fd_, static_cast<off_t>(end)) == 0 && counted;
}

// The header is overwritten in place, as its length does not depend on the numbers, and the tail
// goes behind the last entry. The closing cut removes anything beyond the new tail.
bool medium_store::save(const medium_settings& settings) {
    changing();
    const std::string header = format_header(settings, index_.size());
    const std::string tail = format_tail(settings);
    if (!write_at(fd_, header.data(), header.size(), 0) || !write_at(fd_, tail.data(), tail.size(), end_))
        return false;
    tail_ = true;
    return ::ftruncate(fd_, static_cast<off_t>(end_ + tail.size())) == 0;
}

// A view shows the file as it is now, whatever is changed later. The save passes through
// changing(), so views opened earlier get their own copies here. 0 means that no view was opened.
std::uint64_t medium_store::open_view(const medium_settings& settings) {
    if (!save(settings)) return 0;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return 0;
    const std::uint64_t id = next_view_++;
    // With -1 the view reads the shared file and costs no copy until the next change. The size is
    // fixed here and bounds every later read.
    views_[id] = view{-1, static_cast<std::uint64_t>(st.st_size)};
    return id;
}

// Returns the number of bytes read or a negative errno value; out is replaced, not extended.
long medium_store::read_view(std::uint64_t id, std::uint64_t offset, std::size_t size, std::string& out) const {
    const auto it = views_.find(id);
    if (it == views_.end()) return -EBADF;
    const view& v = it->second;
    // Cut to the view's size: 30 bytes wanted at 90 of 100 give 10, and an offset at or past the
    // end gives 0.
    const std::uint64_t n = offset >= v.size ? 0 : std::min<std::uint64_t>(size, v.size - offset);
    out.resize(static_cast<std::size_t>(n));
    const long got = n == 0 ? 0 : read_at(v.fd >= 0 ? v.fd : fd_, &out[0], static_cast<std::size_t>(n), offset);
    if (got < 0) return -EIO;
    out.resize(static_cast<std::size_t>(got));
    return got;
}

// An unknown id is ignored, so closing a view twice does nothing the second time.
void medium_store::close_view(std::uint64_t id) {
    const auto it = views_.find(id);
    if (it == views_.end()) return;
    if (it->second.fd >= 0) ::close(it->second.fd);
    views_.erase(it);
}

}  // namespace vtape
