// vorn.ffr: the blocks of a block list read from the medium and handed on.
#include "ffr_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>

#include "base/fdio.h"
#include "header.h"
#include "medium.h"

namespace vorn_outside {

namespace {

constexpr long BLOCK_BYTES = 512;
constexpr long MAX_BLOCK_SIZE = 16L << 20;
constexpr int MAX_FACTOR = 2048;

// A half-open span of the archive: the byte at end_offset of end_block is no longer part of it. An
// end_offset of 0 therefore means that nothing of end_block is wanted.
struct range {
    long start_block, start_offset, end_block, end_offset;
};

// Accepts the list only if every range is non-empty, has offsets inside a block and starts at or
// after the end of the one before. Ranges may touch or share a block, but not overlap.
bool read_list(const std::string& path, long& block_size, std::vector<range>& ranges) {
    std::ifstream in(path);
    long count = 0;
    if (!(in >> block_size >> count) || block_size <= 0 || block_size > MAX_BLOCK_SIZE || count < 0) return false;
    // These starting values let the first range begin at block 0, offset 0.
    long last_block = -1, last_offset = 0;
    for (long i = 0; i < count; ++i) {
        range r;
        if (!(in >> r.start_block >> r.start_offset >> r.end_block >> r.end_offset)) return false;
        const bool inside = r.start_block >= 0 && r.start_offset >= 0 && r.start_offset < block_size &&
                            r.end_offset >= 0 && r.end_offset < block_size;
        const bool ordered = (r.start_block > last_block || (r.start_block == last_block && r.start_offset >= last_offset)) &&
                             (r.end_block > r.start_block || (r.end_block == r.start_block && r.end_offset > r.start_offset));
        if (!inside || !ordered) return false;
        last_block = r.end_block;
        last_offset = r.end_offset;
        ranges.push_back(r);
    }
    return true;
}

}  // namespace

int ffr_main(const std::vector<std::string>& args, std::ostream& err) {
    std::string list, medium;
    long factor = 0;
    // Words are taken in pairs; a leftover single word is caught by the odd count below. A factor
    // that is not a number comes out of atol as 0 and is refused as well.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "-J")
            list = args[i + 1];
        else if (args[i] == "-f")
            medium = args[i + 1];
        else if (args[i] == "-b")
            factor = atol(args[i + 1].c_str());
        else
            factor = -1;
    }
    if (list.empty() || medium.empty() || factor <= 0 || factor > MAX_FACTOR || args.size() % 2 != 0) {
        err << "usage: vorn.ffr -J list -f medium -b factor\n";
        return 1;
    }
    long block_size = 0;
    std::vector<range> ranges;
    if (!read_list(list, block_size, ranges)) {
        err << "vorn.ffr: the block list " << list << " cannot be read or is malformed\n";
        return 3;
    }
    std::string node, why;
    if (!medium_node(medium, node, why)) {
        err << "vorn.ffr: " << why << "\n";
        return 2;
    }
    const int fd = ::open(node.c_str(), O_RDONLY);
    if (fd < 0) {
        err << "vorn.ffr: cannot open " << node << ": " << strerror(errno) << "\n";
        return 2;
    }
    // With the signal ignored, a reader that has gone away shows up as a failed write and ends in
    // status 5 instead of killing the process.
    signal(SIGPIPE, SIG_IGN);

    std::string block(static_cast<size_t>(block_size), '\0');
    long position = -1;  // the block the next read gives, -1 unknown
    long long written = 0;
    const auto fail = [&](int status, const std::string& text) {
        close(fd);
        err << "vorn.ffr: " << text << "\n";
        return status;
    };
    for (const range& r : ranges) {
        // After a range ending at block 6, offset 0, the medium stands at block 6, so a next range
        // starting there needs no seek. If the range ended inside block 6, that block has been
        // read, and a next range starting in it must seek back.
        if (position != r.start_block && !seek_block(fd, r.start_block, block_size))
            return fail(4, "cannot position at block " + std::to_string(r.start_block));
        position = r.start_block;
        // With an end offset of 0 the end block is not read, as it may lie past the last block of
        // the medium.
        const long last = r.end_offset > 0 ? r.end_block : r.end_block - 1;
        for (long b = r.start_block; b <= last; ++b) {
            const long n = read_record(fd, &block[0], static_cast<unsigned long>(block_size));
            if (n != block_size)
                return fail(4, n < 0 ? "read error at block " + std::to_string(b)
                                     : "block " + std::to_string(b) + " is not of " + std::to_string(block_size) +
                                           " bytes");
            ++position;
            // Only the first and last blocks are cut. With blocks of 10240 bytes, a range from
            // 3:512 to 5:1024 gives 9728, 10240 and 1024 bytes, 20992 in all.
            const long from = b == r.start_block ? r.start_offset : 0;
            const long to = b == r.end_block ? r.end_offset : block_size;
            if (!write_all(STDOUT_FILENO, block.data() + from, static_cast<size_t>(to - from)))
                return fail(5, "cannot write to the archiver");
            written += to - from;
        }
    }
    close(fd);
    // The end of the archive, and zeros up to a whole record.
    const long record_bytes = factor * BLOCK_BYTES;
    std::string tail(static_cast<size_t>(BLOCK_BYTES), '\0');
    vorn::make_end_marker(reinterpret_cast<unsigned char*>(&tail[0]));
    const long long total = written + BLOCK_BYTES;
    // The end block counts towards the total. For 20992 bytes written and factor 20, the total is
    // 21504, which is 1024 past a record of 10240, so 9216 zeros are added. The outer remainder
    // keeps an exact fit from gaining a whole record of zeros.
    tail.append(static_cast<size_t>((record_bytes - total % record_bytes) % record_bytes), '\0');
    if (!write_all(STDOUT_FILENO, tail.data(), tail.size())) {
        err << "vorn.ffr: cannot write to the archiver\n";
        return 5;
    }
    return 0;
}

}  // namespace vorn_outside
