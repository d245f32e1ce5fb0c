// Compressed catalog files: the plain file is replaced only after the
// (de)compressor reported success and its result was checked, so a failure
// leaves the original file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/shellquote.h"
#include "base/fdio.h"
#include "catalog/dbfs_internal.h"

using namespace dbfs_format;
using namespace dbfs_impl;

namespace {

const char* const COMPRESS_ERRORS = "/usr/lib/vorn/tmp/compress.err";

// "<directory of file>.tmpdb.<pid>.XXXXXX", made with mkstemp; "" on failure.
std::string make_temp(const std::string& file) {
    // The temporary file sits beside the catalog so that the later rename stays within one file
    // system. A name without a slash gets "./".
    size_t slash = file.rfind('/');
    std::string dir = slash == std::string::npos ? "./" : file.substr(0, slash + 1);
    std::string name = dir + ".tmpdb." + std::to_string(int16_t(getpid())) + ".XXXXXX";
    std::vector<char> t(name.begin(), name.end());
    t.push_back(0);
    // mkstemp creates the file, so from here on the caller must rename or unlink it.
    int fd = mkstemp(t.data());
    if (fd < 0) return "";
    close(fd);
    return t.data();
}

// Reads exactly len bytes or fails; end of file counts as failure. pread leaves the descriptor's
// position alone, so callers may read in any order.
bool read_all(int fd, uint64_t off, void* buf, size_t len) {
    size_t done = 0;
    while (done < len) {
        ssize_t r = pread(fd, static_cast<char*>(buf) + done, len - done, off_t(off + done));
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

// Puts the original's access and modification times on the replacement. The result is ignored: by
// then the new file is already in place.
void keep_times(const std::string& file, const struct stat& st) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// Runs line through /bin/sh with `feed` bytes of fd (from off) on its
// standard input; true when every byte went in and the command exited 0.
bool run_fed(const std::string& line, int fd, uint64_t off, uint64_t feed) {
    // A command that dies early must not take this process with it.
    keep_sigpipe_harmless();
    FILE* p = popen(line.c_str(), "w");
    bool ok = p != nullptr;
    if (p) {
        char buf[2048];
        // With feed 0 the loop is skipped and the command just sees empty input.
        for (uint64_t done = 0; ok && done < feed;) {
            size_t n = size_t(std::min<uint64_t>(sizeof buf, feed - done));
            ok = read_all(fd, off + done, buf, n) && fwrite(buf, 1, n, p) == n;
            done += n;
        }
        // fwrite may only have filled the stdio buffer, so a write error can first show here.
        if (fflush(p) != 0) ok = false;
        // pclose runs even after a failed write, as it also waits for the child. The message is
        // printed only when the input went in completely, so the exit status is the sole cause.
        int status = pclose(p);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            if (ok) fprintf(stderr, "dbfs: '%s' failed (status %d)\n", line.c_str(), status);
            ok = false;
        }
    }
    return ok;
}

// True when the decompressed file is the catalog the prefix was taken from.
bool plain_matches_prefix(const std::string& plain, const uint8_t* prefix, uint64_t& size) {
    int fd = ::open(plain.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    uint8_t head[COMPRESSED_PREFIX];
    bool ok = fstat(fd, &st) == 0 && uint64_t(st.st_size) >= COMPRESSED_PREFIX &&
              read_all(fd, 0, head, COMPRESSED_PREFIX);
    close(fd);
    if (!ok || memcmp(head, MAGIC, 4) != 0 || (head[AT_FLAGS] & FLAG_COMPRESSED)) return false;
    // dbfs_compress copies the plain file's first bytes into the prefix and changes only the flags
    // and the two method bytes. The other bytes must therefore be equal.
    for (size_t i = 0; i < COMPRESSED_PREFIX; ++i) {
        if (i == AT_FLAGS || i == AT_METHOD || i == AT_METHOD_COPY) continue;
        if (head[i] != prefix[i]) return false;
    }
    size = uint64_t(st.st_size);
    return true;
}

}  // namespace

namespace dbfs_impl {

// Needs s.file acquired by the caller: it is released and acquired again below, and releasing an
// unacquired file ends the process.
int uncompress_state(dbfs_state& s) {
    const std::string& file = s.file.name();
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return 1;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    uint8_t prefix[COMPRESSED_PREFIX];
    if (uint64_t(st.st_size) < COMPRESSED_PREFIX || !read_all(fd, 0, prefix, COMPRESSED_PREFIX)) {
        close(fd);
        return damaged(s, 0, "compressed file shorter than its prefix");
    }
    // The length is stored low byte first: bytes 0x10 and 0x02 give 528.
    uint64_t ublen = uint64_t(prefix[AT_USER_LENGTH]) | uint64_t(prefix[AT_USER_LENGTH + 1]) << 8;
    if (uint64_t(st.st_size) < COMPRESSED_PREFIX + ublen) {
        close(fd);
        return damaged(s, 0, "compressed file shorter than its user block");
    }
    // The file is prefix, packed stream, user block. Only the middle part is fed to the tool; the
    // block needs no copying, because dbfs_compress packed the whole plain file with its own copy
    // inside. With 10000 bytes, a prefix of P and a block of 528, the stream has 9472 - P bytes.
    uint64_t packed = uint64_t(st.st_size) - ublen - COMPRESSED_PREFIX;
    const char* tool = prefix[AT_METHOD] == METHOD_GZIP       ? "gunzip"
                       : prefix[AT_METHOD] == METHOD_COMPRESS ? "uncompress"
                                                              : nullptr;
    if (!tool) {
        close(fd);
        fprintf(stderr, "dbfs_uncompress: unknown compression method %d\n", prefix[AT_METHOD]);
        return DBFS_DAMAGED;
    }
    std::string tmp = make_temp(file);
    if (tmp.empty()) {
        close(fd);
        return DBFS_IO;
    }
    std::string line = std::string(tool) + " -c - >" + shell_quote(tmp) + " 2>/dev/null";
    bool ok = run_fed(line, fd, COMPRESSED_PREFIX, packed);
    close(fd);
    uint64_t plain_size = 0;
    if (ok && !plain_matches_prefix(tmp, prefix, plain_size)) {
        fprintf(stderr, "dbfs_uncompress: uncompress error: result is not the catalog %s\n", file.c_str());
        ok = false;
    }
    // mkstemp gives access to the owner alone, so the original's mode is set before the rename.
    // The rename comes last and replaces the catalog in one step.
    if (ok) ok = chmod(tmp.c_str(), st.st_mode & 07777) == 0 && rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        fprintf(stderr, "dbfs_uncompress: %s left compressed\n", file.c_str());
        return DBFS_IO;
    }
    keep_times(file, st);
    // Every handle of this file now reads the plain file.
    int result = 0;
    // Open descriptors still refer to the replaced file, and the cached sizes and blocks describe
    // the compressed one, so each handle with this name is detached and reloaded.
    for (dbfs_state* other : open_states()) {
        if (other->file.name() != file) continue;
        bool held = other == &s;
        // Drops the caller's hold before the reload. It is taken again below so that the caller's
        // own release still balances.
        if (held) s.file.release();
        other->file.detach();
        bool reopened = other->file.reload();
        if (held) reopened = s.file.acquire() && reopened;
        other->compressed = false;
        int r = reopened ? load_root(*other) : DBFS_IO;
        other->size_at_open = other->file.size();
        // Only a failure on the caller's handle is returned.
        if (other == &s && r) result = r;
    }
    return result;
}

}  // namespace dbfs_impl

// The guard holds the file for the whole call, as uncompress_state requires.
int dbfs_uncompress(dbfs_handle& h) {
    if (!h.state) return DBFS_NOT_OPENED;
    acquired a(*h.state);
    return a.ok ? uncompress_state(*h.state) : DBFS_IO;
}

// Returns 1 or 0; a file that cannot be opened or is too short counts as not compressed.
int dbfs_is_compressed(const std::string& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    uint8_t head[HEADER_SIZE];
    bool yes = fstat(fd, &st) == 0 && uint64_t(st.st_size) >= COMPRESSED_PREFIX && read_all(fd, 0, head, HEADER_SIZE) &&
               memcmp(head, MAGIC, 4) == 0 && (head[AT_FLAGS] & FLAG_COMPRESSED);
    close(fd);
    return yes;
}

// Builds prefix, compress output and user block in a temporary file, then renames it over the
// catalog. Returns 0 on success and 1 on failure, also when the file is already compressed or
// lacks the magic.
int dbfs_compress(const std::string& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat st;
    uint8_t prefix[COMPRESSED_PREFIX];
    if (fstat(fd, &st) != 0 || uint64_t(st.st_size) < COMPRESSED_PREFIX || !read_all(fd, 0, prefix, COMPRESSED_PREFIX) ||
        memcmp(prefix, MAGIC, 4) != 0 || (prefix[AT_FLAGS] & FLAG_COMPRESSED)) {
        close(fd);
        return 1;
    }
    size_t ublen = size_t(prefix[AT_USER_LENGTH]) | size_t(prefix[AT_USER_LENGTH + 1]) << 8;
    std::vector<uint8_t> user(ublen);
    // The user block is the tail of the file and must not overlap the header.
    if (uint64_t(st.st_size) < HEADER_SIZE + ublen || (ublen && !read_all(fd, uint64_t(st.st_size) - ublen, user.data(), ublen))) {
        close(fd);
        return 1;
    }
    std::string tmp = make_temp(file);
    if (tmp.empty()) {
        close(fd);
        return 1;
    }
    // These are the bytes plain_matches_prefix skips; a further change to the prefix here would
    // make decompression reject its result.
    prefix[AT_FLAGS] |= FLAG_COMPRESSED;
    prefix[AT_METHOD] = prefix[AT_METHOD_COPY] = METHOD_COMPRESS;
    int out = ::open(tmp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = out >= 0 && write_all(out, prefix, COMPRESSED_PREFIX);
    // The prefix must be in the file before the shell appends to it with >>.
    if (out >= 0) close(out);
    struct stat errdir;
    // The shell fails a command whose redirection cannot be opened, so a missing error directory
    // falls back to /dev/null.
    std::string errors = stat("/usr/lib/vorn/tmp", &errdir) == 0 ? COMPRESS_ERRORS : "/dev/null";
    std::string line = "compress -c >>" + shell_quote(tmp) + " 2>>" + errors;
    // The whole file is fed, header and user block included, so decompression restores it
    // completely.
    ok = ok && run_fed(line, fd, 0, uint64_t(st.st_size));
    close(fd);
    // The compressor's output must follow the prefix and carry its magic.
    uint8_t magic[2] = {};
    // O_APPEND puts the user block after the compressed data, while the magic is read by position.
    int check = ok ? ::open(tmp.c_str(), O_RDWR | O_APPEND | O_CLOEXEC) : -1;
    ok = check >= 0 && read_all(check, COMPRESSED_PREFIX, magic, 2) && magic[0] == 0x1f && magic[1] == 0x9d &&
         write_all(check, user.data(), ublen);
    if (check >= 0) close(check);
    if (ok) ok = chmod(tmp.c_str(), st.st_mode & 07777) == 0 && rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        return 1;
    }
    keep_times(file, st);
    return 0;
}
