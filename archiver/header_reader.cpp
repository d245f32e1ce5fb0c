#include "header_reader.h"

#include <unistd.h>

#include <cstring>

#include "header_format.h"
#include "messages.h"
#include "replies.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

reader_state g_read;

namespace {

void strip_leading_slash(std::string& name) {
    std::size_t n = 0;
    while (n < 2 && n < name.size() && name[n] == '/') ++n;
    name.erase(0, n);
    if (name.empty()) name = ".";
}

}  // namespace

int read_next_header() {
    unsigned char block[hdr::block_size];
    bool reported = false;
    for (;;) {
        get_block(block);
        long stored = static_cast<long>(get_number(block + hdr::checksum, hdr::checksum_len));
        if (!header_valid(block)) {
            long sum = checksum_signed(block);
            if (g_error_recovery && reported) continue;
            if (g_read.align != reader_state::align_state::off) {
                g_read.align = reader_state::align_state::skipping;
                continue;
            }
            if (stored == 0 && sum == static_cast<long>(hdr::end_marker_sum)) return 1;
            message("%s", msg::bad_header);
            g_read.bad_data = true;
            reported = true;
            if (!ask_error_recovery(10)) {
                g_read.stopped_at_damage = true;
                return 1;
            }
            continue;
        }
        if (stored == static_cast<long>(hdr::end_marker_sum) && block[hdr::name] == '\0') {
            if (!g_error_recovery) return 1;
            message("%s", msg::end_of_archive);
            if (!ask_error_recovery(10)) return 1;
            continue;
        }
        if (g_read.align == reader_state::align_state::skipping) g_read.align = reader_state::align_state::off;

        decoded_header d = decode_header(block);
        if (g_read.check != reader_state::volume_check::off) {
            unsigned number = d.fields.volume;
            if (number == 0)
                number = g_read.check == reader_state::volume_check::accepting ? 1 : g_read.previous_volume + 1;
            if (g_read.check == reader_state::volume_check::armed && d.fields.volume > 0 &&
                d.fields.volume != g_read.previous_volume + 1 && !g_vol.two_drives) {
                message(msg::wrong_volume, static_cast<int>(d.fields.volume), static_cast<int>(g_read.previous_volume + 1));
                g_vol.volume_number = g_read.previous_volume;
                g_vol.room_left = 0;
                g_vol.unlimited = false;
                g_vol.next_block = g_run.blocking_factor + 1;
                g_read.check = reader_state::volume_check::accepting;
                continue;
            }
            g_vol.volume_number = number;
            g_read.check = reader_state::volume_check::off;
        }
        if (g_run.group_override >= 0) d.fields.gid = static_cast<unsigned long long>(g_run.group_override);
        if (g_run.strip_slash) {
            if (!d.name.empty() && d.name[0] == '/') strip_leading_slash(d.name);
            if ((d.fields.flags & 3) && d.name.size() > 1 && d.name[1] == ':') d.name.erase(0, 2);
            if (d.type != hdr::type_symlink && !d.link.empty() && d.link[0] == '/') strip_leading_slash(d.link);
        }
        g_read.member = d;
        g_read.data_blocks = member_has_data(d.type) ? (d.fields.size + 511) / 512 : 0;
        return 0;
    }
}

namespace {

// The largest step a seek is asked to make: far beyond any medium, well
// inside off_t.
constexpr unsigned long long max_seek_blocks = 1ULL << 40;

// Blocks passed over on this volume count as read.
void count_passed(unsigned long long blocks) {
    g_vol.written_this_volume += blocks;
    if (!g_vol.unlimited) g_vol.room_left -= blocks;
}

// Whole records on a file or a block device are passed over with lseek,
// whatever key letter n says; a tape (which answers a seek without moving),
// a pipe and an outside command's stream are read. Returns the blocks
// passed: fewer when the medium ends first (the rest lies on the next
// volume, or is cut off; the medium's last record is left to be read), -1
// when the device cannot seek. A failing seek is reported only where n
// asked for seeking; otherwise the blocks are read instead.
long long seek_over(unsigned long long blocks) {
    if (blocks > max_seek_blocks || !medium_end_known()) return -1;
    device& dev = *g_vol.dev;
    off_t at = dev.seek(static_cast<off_t>(blocks * hdr::block_size), SEEK_CUR);
    if (at >= 0 && at > g_vol.medium_end) {
        // The data runs on beyond this medium (onto the next volume, or it
        // is cut off): the whole records up to its end are passed, and the
        // last one is read, with what reading says of a short record.
        off_t from = at - static_cast<off_t>(blocks * hdr::block_size);
        off_t record = static_cast<off_t>(g_vol.record_bytes);
        off_t whole = g_vol.medium_end > from ? (g_vol.medium_end - from) / record * record : 0;
        at = dev.seek(from + whole, SEEK_SET);
        blocks = static_cast<unsigned long long>(whole) / hdr::block_size;
    }
    if (at >= 0) {
        count_passed(blocks);
        return static_cast<long long>(blocks);
    }
    if (g_run.seeking) {
        set_exit_code(12);
        error_message("%s", msg::cannot_skip);
    }
    return -1;
}

// With one seek: passes over whole blocks (whole records) and the first
// blocks of the record after them, which would only be passed over, and
// reads the rest of that record; the caller passes over those blocks in
// the buffer as in a record read whole. False, with nothing passed or
// read, where that cannot be done (a device that does not seek, a record
// that does not lie whole on the medium, a volume full before it).
bool read_record_past(unsigned long long whole, unsigned blocks) {
    const unsigned factor = g_run.blocking_factor;
    if (blocks == 0 || blocks >= factor || whole % factor != 0 || whole > max_seek_blocks) return false;
    if (!g_vol.unlimited && g_vol.room_left < whole + factor) return false;
    if (!medium_end_known()) return false;
    device& dev = *g_vol.dev;
    const off_t skip = static_cast<off_t>(blocks) * hdr::block_size;
    const off_t step = static_cast<off_t>(whole) * hdr::block_size + skip;
    off_t at = dev.seek(step, SEEK_CUR);
    if (at < 0) return false;
    if (at - skip + static_cast<off_t>(g_vol.record_bytes) > g_vol.medium_end) {
        // The medium's last record, short or cut off, or one beyond it: the
        // caller reads as without this.
        if (dev.seek(-step, SEEK_CUR) != at - step) {
            set_exit_code(12);
            error_message("%s", msg::cannot_skip);
            archiver_exit(exit_code());
        }
        return false;
    }
    count_passed(whole);
    read_record_skipping(static_cast<std::size_t>(skip));
    return true;
}

}  // namespace

void skip_member_data() {
    unsigned long long left = g_read.data_blocks;
    g_read.data_blocks = 0;
    if (left == 0) return;
    if (g_read.member.continues && !g_run.verify) {
        // What is left of this volume is the rest of the extent: the next
        // read asks for the next volume, whose continuation header follows.
        g_vol.room_left = 0;
        g_vol.unlimited = false;
        g_vol.next_block = g_run.blocking_factor + 1;
        return;
    }
    const unsigned factor = g_run.blocking_factor;
    bool seeks = true;   // until a seek fails
    while (left > 0) {
        unsigned in_record = g_vol.next_block <= factor ? factor - g_vol.next_block + 1 : 0;
        if (in_record > 0) {
            unsigned step = left < in_record ? static_cast<unsigned>(left) : in_record;
            g_vol.next_block += step;
            g_vol.pos += static_cast<std::size_t>(step) * hdr::block_size;
            left -= step;
            continue;
        }
        // Whole records are passed, so that the records read are those
        // reading every record would meet (a damaged record tells the same).
        unsigned long long by = (left / factor) * factor;
        // Where the next header lies inside a record, the blocks before it
        // are passed over with the whole records, not copied.
        if (seeks && left > by && read_record_past(by, static_cast<unsigned>(left - by))) {
            left -= by;
            continue;
        }
        if (seeks && by > 0 && (g_vol.unlimited || g_vol.room_left >= by)) {
            long long passed = seek_over(by);
            if (passed < 0)
                seeks = false;
            else
                left -= static_cast<unsigned long long>(passed);
        }
        if (left == 0) break;
        read_record();
    }
}

}  // namespace vorn
