/*
 * Moves a SCSI tape forward to a wanted place before the first header is read.
 * fast_seek_before_reading takes the request either as a size or as a catalog in which the first
 * requested name is looked up, rounds the result down and passes it to seek_or_fail. fast_seek
 * then turns kilobytes into tape blocks, using the drive's fixed block size or, for variable
 * blocks, the blocking factor after a look at the label. Reading the label moves the tape, so
 * position_reached records how far it has come and only the remaining distance is spaced over.
 */
#include "fast_seek.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "command_line.h"
#include "fast_seek_scsi.h"
#include "header_reader.h"
#include "messages.h"
#include "restore_names.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr char requires_blocksize[] = "%s: Fast seek requires a blocksize of %d [option -b %d] to match tape label\n";
constexpr char scsi_mismatch[] = "%s: Tape label SCSI blocksize, current SCSI blocksize mismatch!! [%d != %d]\n";
constexpr char try_again[] = "%s: Try again after running \"SCSI_BLKSIZE=%d; export SCSI_BLKSIZE;\"\n";
constexpr char variable_blocks[] = "Tape was written using a variable block size of %d tape blocks\n";
constexpr char fixed_blocks[] = "Tape was written using a SCSI fixed block size of %d\n";
constexpr char searching[] = "Fast search for tape block ==> %lu (%luK)...";
constexpr char position_differs[] = "WARNING: The reported tape position is different than expected.\n";
constexpr char expected_reported[] = "(Expected: %lu, Reported: %lu)\n";
constexpr char cannot_access[] = "vorn: Cannot access \"%s\"\n";
constexpr char cannot_locate[] = "vorn: Fast seek - cannot locate \"%s\"\nvorn: The catalog used for the search was \"%s\"\n";
constexpr char seek_offset[] = "Fast seek offset of \"%s\" is %s\n";
constexpr char default_catalogs[] = "/usr/lib/vorn/lists";
constexpr unsigned long max_space = 8388608;   // blocks per SPACE command

// Reading the label moves the tape past it, so the label can be examined only once; a later call
// that would read it again gets -1.
bool label_read = false;
// Tape blocks already passed, which fast_seek subtracts from its target.
unsigned long position_reached = 0;

// The number after the first ":" at or after at in text, or 0.
long number_after_colon(const std::string& text, std::size_t at) {
    std::size_t colon = text.find(':', at);
    if (colon == std::string::npos) return 0;
    // strtol skips blanks after the colon and stops at the first character that is no digit:
    // "_BlockSize: 20" gives 20.
    return std::strtol(text.c_str() + colon + 1, nullptr, 10);
}

// The number written just before the " blocks" at at, or 0.
unsigned long long number_before(const std::string& line, std::size_t at) {
    // The search starts one character before at, because at is itself a space. In "etc/motd, 12
    // blocks" at is 12, the space found is at 9, and the two characters from 10 on give 12.
    std::size_t start = line.rfind(' ', at == 0 ? 0 : at - 1);
    start = start == std::string::npos ? 0 : start + 1;
    if (start >= at) return 0;
    return std::strtoull(line.substr(start, at - start).c_str(), nullptr, 10);
}

// A value readable as it stands wins. Otherwise it is taken as a name inside CATALOGDIR, then
// VORNCAT, then the default directory. The result is not tested here; the caller checks that it
// can be read.
std::string catalog_path(const std::string& value) {
    if (access(value.c_str(), R_OK) == 0) return value;
    const char* dir = std::getenv("CATALOGDIR");
    if (!dir) dir = std::getenv("VORNCAT");
    if (!dir) dir = default_catalogs;
    return std::string(dir) + "/" + value;
}

// A failed seek ends the run. After a good one the header reader is armed to align itself, since
// the tape may stand in the middle of a member. The part passed over is taken off the volume's
// room in 512-byte blocks, stopping at zero: 1000 kilobytes take off 2000 blocks.
void seek_or_fail(unsigned long kilobytes) {
    if (fast_seek(g_vol.dev->descriptor(), kilobytes) < 0) archiver_exit(19);
    g_read.align = reader_state::align_state::armed;
    unsigned long long blocks = 2ull * kilobytes;
    if (!g_vol.unlimited) g_vol.room_left -= blocks < g_vol.room_left ? blocks : g_vol.room_left;
}

}  // namespace

int label_block_size(int fd, int& length) {
    position_reached = 0;
    const char* from_label = std::getenv("FS_GET_BLKSIZE");
    // Without a record buffer, or with FS_GET_BLKSIZE=NO, the tape is not touched: the blocking
    // factor of this run is taken on trust and the position stays 0.
    if (g_vol.buffer.empty() || (from_label && std::strcmp(from_label, "NO") == 0)) {
        length = static_cast<int>(g_run.blocking_factor);
        return 0;
    }
    if (label_read) return -1;
    label_read = true;
    // A buffer of its own keeps the label out of g_vol.buffer.
    std::vector<unsigned char> record(g_vol.record_bytes);
    ssize_t n = g_vol.dev->read(record.data(), record.size());
    if (n <= 0) return -1;
    position_reached = 1;
    // The label text is looked for in the second 512 bytes, marked by '='; the length test comes
    // first so that a short record is not searched. A record without the mark passes unchecked.
    if (n >= 1024 && record[512] == '=') {
        std::string block(reinterpret_cast<const char*>(record.data() + 512), 512);
        // Cuts the text at its first zero byte, so the searches below do not find anything behind
        // it.
        block.resize(std::strlen(block.c_str()));
        std::size_t at = block.find("_BlockSize");
        if (at != std::string::npos) {
            long size = number_after_colon(block, at);
            if (size > 0 && size != static_cast<long>(g_run.blocking_factor)) {
                message(requires_blocksize, "vorn", static_cast<int>(size), static_cast<int>(size));
                return -1;
            }
            at = block.find("SCSI_Blocksize");
            long scsi = at == std::string::npos ? 0 : number_after_colon(block, at);
            // This function is reached from fast_seek only when the drive uses variable blocks, so
            // a fixed size recorded in the label is a mismatch; the current size is therefore
            // reported as 0.
            if (scsi > 0) {
                message(scsi_mismatch, "vorn", static_cast<int>(scsi), 0);
                message(try_again, "vorn", static_cast<int>(scsi));
                return -1;
            }
        }
    }
    length = static_cast<int>(g_run.blocking_factor);
    unsigned long reported = 0;
    // The drive's own report replaces the assumed position of one record when it can be had; a
    // failure here is not an error.
    if (scsi_read_position(fd, reported) == 0) position_reached = reported;
    return 0;
}

int fast_seek(int fd, unsigned long kilobytes) {
    if (kilobytes == 0) return 0;
    bool variable = false;
    int size = 0;
    if (scsi_block_size(fd, variable, size) < 0) return -1;
    unsigned long target = 0;
    if (variable) {
        int length = 0;
        if (label_block_size(fd, length) < 0 || length == 0) return -1;
        // Twice the kilobytes is the number of 512-byte blocks, and length is how many of them
        // make one record: 1000 kilobytes at a factor of 20 are 2000 / 20 = 100 records.
        target = 2 * kilobytes / static_cast<unsigned long>(length);
        message(variable_blocks, length);
    } else {
        message(fixed_blocks, size);
        unsigned long l = static_cast<unsigned long>(size);
        // Blocks of 32768 bytes hold 32 kilobytes, so 1000 kilobytes become block 31, rounded down
        // to stay before the wanted place. Blocks of 512 bytes go two to the kilobyte, giving
        // block 2000. The size cannot be 0 here, as that would have meant variable blocks.
        target = l >= 1024 ? kilobytes / (l / 1024) : (1024 / l) * kilobytes;
    }
    // The tape is only moved forward; a target already reached or passed counts as success.
    if (target <= position_reached) return 0;
    unsigned long pass = target - position_reached;
    message(searching, target, kilobytes);
    flush_messages();
    int result = 0;
    while (pass > 0) {
        unsigned long step = pass < max_space ? pass : max_space;
        result = scsi_space(fd, step);
        if (result < 0) break;
        pass -= step;
    }
    message("%s\n", result < 0 ? "Failed!" : "Success!");
    unsigned long reported = 0;
    // A different position only brings a warning and leaves the result alone. A reported 0 is
    // ignored.
    if (scsi_read_position(fd, reported) == 0 && reported != target && reported != 0) {
        message("%s", position_differs);
        message(expected_reported, target, reported);
    }
    return result;
}

// Adds up one block per header and the data blocks of the members listed before name, so offset
// depends on reading the catalog from its first line.
int catalog_offset(const std::string& name, const std::string& catalog, unsigned long long& offset) {
    std::ifstream in(catalog);
    if (!in) return -1;
    offset = 0;
    unsigned long long last = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 1023) line.resize(1023);
        // A compression line corrects the member above it: the size last added is taken out and
        // the compressed one put in. After "a, 10 blocks" the offset is 11; a following
        // "...compressing===> 4 blocks" makes it 11 - 10 + 4 = 5.
        if (line.compare(0, 19, "...compressing===> ") == 0) {
            offset -= last < offset ? last : offset;
            std::size_t at = line.find(" blocks");
            unsigned long long n = at == std::string::npos ? 0 : number_before(line, at);
            if (n > 0) {
                offset += n;
                last = n;
            }
            continue;
        }
        std::size_t comma = line.find(", ");
        if (comma == std::string::npos) continue;
        offset += 1;
        // Tested after the header was counted but before the data, so the offset returned is one
        // past the start of the member's header.
        if (line.find(name) != std::string::npos) return 0;
        std::size_t first = line.find(" blocks", comma);
        // A linked member has a header but no data, so nothing more is added for it.
        if (first == std::string::npos || line.find("linked to", first) != std::string::npos) continue;
        std::size_t second = line.find(" blocks", first + 7);
        // When a line gives two block counts, the second is the one added.
        unsigned long long n = number_before(line, second != std::string::npos ? second : first);
        if (n > 0) {
            offset += n;
            last = n;
        }
    }
    return -1;
}

void fast_seek_before_reading() {
    if (g_run.fast_seek.empty() || !g_vol.dev) return;
    const unsigned long factor = g_run.blocking_factor;
    unsigned long long kilobytes = 0;
    // A value that parses as a size above zero is a position; anything else is treated as a
    // catalog. The position is rounded down to a multiple of the blocking factor, which puts it at
    // the start of a record: 1013 at a factor of 20 becomes 1000.
    if (parse_size_word(g_run.fast_seek, kilobytes) && kilobytes > 0) {
        seek_or_fail(static_cast<unsigned long>(kilobytes - kilobytes % factor));
        return;
    }
    if (!g_run.extract) return;
    if (g_run.names_stream) {
        // The names file's names are requested names, too: read them now
        // (standard input cannot be read twice) and keep them for the restore.
        g_run.names = build_name_list(g_run.names_stream, g_run.names);
        if (g_run.names_stream != stdin) std::fclose(g_run.names_stream);
        // Cleared so that the restore does not try to read the stream again.
        g_run.names_stream = nullptr;
    }
    if (g_run.names.empty()) return;
    const std::string path = catalog_path(g_run.fast_seek);
    if (access(path.c_str(), R_OK) != 0) {
        error_message(cannot_access, path.c_str());
        archiver_exit(19);
    }
    // Only the first requested name decides where the tape goes.
    const std::string& name = g_run.names[0];
    unsigned long long blocks = 0;
    if (catalog_offset(name, path, blocks) < 0) {
        message(cannot_locate, name.c_str(), path.c_str());
        archiver_exit(19);
    }
    // The offset counts the member's header; the seek must land at or
    // before that header, not just after it.
    if (blocks > 0) --blocks;
    // Both roundings go down, so the tape stops at or before the header: 2046 blocks are 1023
    // kilobytes, and a factor of 20 makes that 1020.
    unsigned long kb = static_cast<std::uint32_t>(blocks) / 2;
    kb -= kb % factor;
    message(seek_offset, name.c_str(), size_text(2ull * kb, 1, 0, 0).c_str());
    seek_or_fail(kb);
}

}  // namespace vorn
