// vorn.index: the archive stream passed on and its members recorded in the
// archive's catalog.
#include "indexer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "archcat/catalog_entry.h"
#include "base/base.h"
#include "base/fdio.h"
#include "catalog/database.h"
#include "header.h"
#include "header_format.h"
#include "label/label.h"
#include "medium.h"

namespace vorn_outside {

namespace {

constexpr long BLOCK_BYTES = 512;
constexpr int MAX_FACTOR = 2048;

struct options {
    bool pass = false, report_only = false, progress = false;
    std::string medium;
    long factor = 0;
};

// Flag letters may be joined, as in "-pi". A "-f" or "-b" without a following word falls through
// to the letter check and is refused there. A factor that is not a number becomes 0 and fails the
// final range check.
bool parse(const std::vector<std::string>& args, options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-f" && i + 1 < args.size()) {
            o.medium = args[++i];
        } else if (a == "-b" && i + 1 < args.size()) {
            o.factor = atol(args[++i].c_str());
        } else if (a.size() > 1 && a[0] == '-' && a.find_first_not_of("pri", 1) == std::string::npos) {
            for (char c : a.substr(1)) {
                if (c == 'p') o.pass = true;
                if (c == 'r') o.report_only = true;
                if (c == 'i') o.progress = true;
            }
        } else {
            return false;
        }
    }
    return !o.medium.empty() && o.factor > 0 && o.factor <= MAX_FACTOR;
}

// A member name made absolute against the archive's directory, "." and
// ".." resolved, no repeated '/'.
std::string absolute_key(const std::string& directory, const std::string& name) {
    // With directory "/home/a", the name "../b//c/." becomes "/home/b/c". An empty name gives the
    // directory itself, and ".." at the root stays at the root.
    const std::string joined = name.empty() || name[0] != '/' ? directory + "/" + name : name;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= joined.size()) {
        size_t slash = joined.find('/', at);
        if (slash == std::string::npos) slash = joined.size();
        const std::string part = joined.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string key;
    for (const std::string& p : parts) key += "/" + p;
    return key.empty() ? "/" : key;
}

// The catalog being written: a fresh file beside the final one.
class catalog_writer {
public:
    // Everything is written to the ".new" file, so an existing catalog stays untouched until
    // commit. On failure why holds the reason; the destructor clears up a catalog that was created
    // before the failure.
    bool open(const archive_label& label, std::string& why) {
        final_path_ = label_database_path(label);
        temp_path_ = final_path_ + ".new";
        const size_t slash = final_path_.rfind('/');
        // The result is not checked, because the directory usually exists already. Only the last
        // level of the path is created.
        if (slash != std::string::npos) mkdir(final_path_.substr(0, slash).c_str(), 0755);
        // A leftover from an interrupted run must not be mixed into the new catalog.
        unlink(temp_path_.c_str());
        db_ = database::get_database(get_local_host_name() + ":" + temp_path_, 1, catalog_entry::RECORD_SIZE);
        if (db_ == nullptr) {
            why = "cannot create the catalog " + temp_path_;
            return false;
        }
        // Prefix of every member key. add appends a key that starts with '/', so no separator is
        // needed here.
        base_ = "/" + label_database_name(label) + "/" + label.system_name;
        uint8_t block[LABEL_RECORD_SIZE];
        if (encode_label_record(block, sizeof block, label) != 0 || db_->set_user_block(block, sizeof block) != 0) {
            why = "cannot store the label in the catalog";
            return false;
        }
        return true;
    }

    // block and offset give the place of the member's header, not of its data. False means that
    // the record could not be stored or that the keys for large sizes have run out.
    bool add(const std::string& key, const vorn::decoded_header& h, long block, long offset) {
        using namespace catalog_entry;
        uint8_t record[RECORD_SIZE] = {};
        record[FLAGS] = MEMBER_FLAG;
        put32(record, BLOCK, static_cast<uint32_t>(block));
        put32(record, OFFSET, static_cast<uint32_t>(offset));
        put16(record, MODE, h.fields.mode & 0xffffu);
        put32(record, MTIME, static_cast<uint32_t>(h.fields.mtime));
        // For a type without data the header's size field is ignored, here as well as when
        // index_main works out how far to skip.
        const unsigned long long size = vorn::member_has_data(h.type) ? h.fields.size : 0;
        if (size < LARGE_SIZE) {
            put32(record, SIZE, static_cast<uint32_t>(size));
        } else {
            // A size that does not fit the field is kept in a second record, named by a
            // two-character key, with LARGE_SIZE in the member record as the mark. The pair counts
            // like a two-digit number in base span: the first span large members share the first
            // character, then it advances by one and the second starts over.
            const unsigned span = LARGE_KEY_LAST - LARGE_KEY_FIRST + 1;
            if (large_count_ >= span * span) return false;
            const unsigned first = LARGE_KEY_FIRST + large_count_ / span, second = LARGE_KEY_FIRST + large_count_ % span;
            ++large_count_;
            put32(record, SIZE, LARGE_SIZE);
            record[LARGE_KEY] = static_cast<uint8_t>(first);
            record[LARGE_KEY + 1] = static_cast<uint8_t>(second);
            uint8_t large[RECORD_SIZE] = {};
            // The size is split into quotient and remainder, so a reader gets it back as OFFSET *
            // LARGE_UNIT + BLOCK. In this record the two fields do not describe a position.
            put32(large, OFFSET, static_cast<uint32_t>(size / LARGE_UNIT));
            put32(large, BLOCK, static_cast<uint32_t>(size % LARGE_UNIT));
            if (db_->put(large_key(first, second), large, 1) != 0) return false;
        }
        return db_->put(base_ + key, record, 1) == 0;
    }

    // Closes the catalog and puts it in place of an older one.
    bool commit() {
        // Needs a successful open, since db_ is used without a check. Clearing db_ first keeps the
        // destructor from releasing the catalog again and from removing the temporary file. The
        // release comes before the rename so that the finished file is what takes the final name.
        database* db = db_;
        db_ = nullptr;
        db->release();
        return rename(temp_path_.c_str(), final_path_.c_str()) == 0;
    }

    // Without a commit the unfinished file is dropped, so each early return of index_main leaves
    // an older catalog as it was.
    ~catalog_writer() {
        if (db_ != nullptr) {
            db_->release();
            unlink(temp_path_.c_str());
        }
    }

private:
    database* db_ = nullptr;
    std::string final_path_, temp_path_, base_;
    unsigned large_count_ = 0;
};

}  // namespace

// Returns 0 when done, 1 for wrong words, 2 when the medium cannot be opened or read, 3 without a
// label, 4 for a damaged header or a missing end block, and 5 when the catalog could not be
// written.
int index_main(const std::vector<std::string>& args, std::ostream& err) {
    options o;
    if (!parse(args, o)) {
        err << "usage: vorn.index [-p] [-r] [-i] -f medium -b factor\n";
        return 1;
    }
    std::string node, why;
    if (!medium_node(o.medium, node, why)) {
        err << "vorn.index: " << why << "\n";
        return 2;
    }
    const int fd = ::open(node.c_str(), O_RDONLY);
    if (fd < 0) {
        err << "vorn.index: cannot open " << node << ": " << strerror(errno) << "\n";
        return 2;
    }
    // A failed write must come back as an error, so that read_more can stop passing data on and
    // the indexing can continue.
    signal(SIGPIPE, SIG_IGN);

    const long record_bytes = o.factor * BLOCK_BYTES;
    std::string stream;      // bytes read and not yet indexed
    long long consumed = 0;  // stream offset of stream[0]
    bool at_end = false, read_failed = false, passing = o.pass;
    // Appends one record to stream, after handing it on unchanged if passing is still set. False
    // means the end of the medium or an error, which read_failed tells apart.
    const auto read_more = [&]() {
        std::string record(static_cast<size_t>(record_bytes), '\0');
        const long n = read_record(fd, &record[0], static_cast<unsigned long>(record_bytes));
        if (n <= 0) {
            at_end = true;
            read_failed = n < 0;
            return false;
        }
        // A record may be shorter than asked for; only the bytes really read are passed on and
        // indexed.
        record.resize(static_cast<size_t>(n));
        if (passing && !write_all(STDOUT_FILENO, record.data(), record.size())) passing = false;
        stream += record;
        return true;
    };

    // The bytes stay in stream after the label is parsed, so the member loop starts at byte 0 of
    // the archive. A medium shorter than the label area goes to the parser with what there is.
    while (stream.size() < LABEL_AREA_SIZE && read_more()) {
    }
    archive_label label;
    if (read_failed || parse_label_block(label, reinterpret_cast<const uint8_t*>(stream.data()),
                                         static_cast<long>(stream.size())) != 0) {
        close(fd);
        err << "vorn.index: " << (read_failed ? "cannot read the medium" : "no archive label on the medium") << "\n";
        return read_failed ? 2 : 3;
    }
    // The unit for block numbers in the catalog comes from the label where it gives one, because
    // the -b factor of this run may differ from the one used for writing.
    const long block_size = label.tape_block > 0 ? static_cast<long>(label.tape_block)
                            : label.block_factor > 0 ? label.block_factor * BLOCK_BYTES
                                                     : record_bytes;
    // Without a catalog the stream still goes on to the archiver, so that
    // its verify or listing is complete; the run then ends with 5.
    catalog_writer catalog;
    const bool recording = catalog.open(label, why);
    if (!recording) err << "vorn.index: " << why << "\n";

    long long skip = 0;  // data bytes of the current member still to pass
    bool ended = false;
    int status = 0;
    while (!ended && status == 0) {
        if (stream.size() < static_cast<size_t>(BLOCK_BYTES) && !read_more()) break;
        if (skip > 0) {
            // Only whole blocks are dropped: of 1000 bytes in stream 512 go and 488 wait for the
            // next record. This keeps the start of stream on a block boundary, where the next
            // header is expected.
            const long long here = std::min<long long>(skip, static_cast<long long>(stream.size()) / BLOCK_BYTES * BLOCK_BYTES);
            stream.erase(0, static_cast<size_t>(here));
            consumed += here;
            skip -= here;
            continue;
        }
        const auto* block = reinterpret_cast<const unsigned char*>(stream.data());
        // Either form of end block stops the loop; it has to be tested before the header check,
        // which would otherwise decide about a block of zeros.
        if (vorn::is_end_marker(block) || std::all_of(block, block + BLOCK_BYTES, [](unsigned char c) { return c == 0; })) {
            ended = true;
            break;
        }
        if (!vorn::header_valid(block)) {
            err << "vorn.index: damaged member header at byte " << consumed << "\n";
            status = 4;
            break;
        }
        const vorn::decoded_header h = vorn::decode_header(block);
        const std::string key = absolute_key(label.directory, h.name);
        // With blocks of 10240 bytes, a header at byte 25600 is recorded as block 2, offset 5120.
        if (recording && !catalog.add(key, h, static_cast<long>(consumed / block_size), static_cast<long>(consumed % block_size))) {
            err << "vorn.index: cannot record " << key << " in the catalog\n";
            status = 5;
            break;
        }
        const long long data = vorn::member_has_data(h.type) ? static_cast<long long>(h.fields.size) : 0;
        // Data fills whole blocks in the archive: 1000 bytes take 1024, and a member without data
        // takes none.
        skip = (data + BLOCK_BYTES - 1) / BLOCK_BYTES * BLOCK_BYTES;
        // With -p standard output carries the archive itself, so a progress line there would
        // corrupt it.
        if (o.progress && !o.pass && !o.report_only)
            printf("%s, %lld blocks \n", h.name.c_str(), skip / BLOCK_BYTES);
        // The erase makes block invalid, so the header must be decoded and recorded before it.
        stream.erase(0, static_cast<size_t>(BLOCK_BYTES));
        consumed += BLOCK_BYTES;
    }
    // The archiver reads whole records: the rest of the record holding the
    // end-of-archive block has gone to it already.
    close(fd);
    fflush(stdout);
    // Leaving the loop with status 0 and no end block means that the input ran out, through an
    // error or a cut-off archive.
    if (status == 0 && !ended) {
        err << "vorn.index: " << (read_failed ? "read error" : "the archive ends without its end-of-archive block")
            << "\n";
        status = read_failed ? 2 : 4;
    }
    if (status != 0) return status;
    // The archive was sound and fully read, but there is no catalog to commit.
    if (!recording) return 5;
    if (!catalog.commit()) {
        err << "vorn.index: cannot put the catalog in place\n";
        return 5;
    }
    return 0;
}

}  // namespace vorn_outside
