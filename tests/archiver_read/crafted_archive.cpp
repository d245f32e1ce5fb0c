/*
 * Builds archive bytes in memory: a member becomes a 512-byte header, its data as given and zero
 * padding, and the end block and zeros complete the last record. Sizes and marks go into the
 * header without being checked against the data, so a test can make the two disagree. The stream
 * from compress_stream is not put into a member by craft_archive: the caller stores it as data and
 * sets compressed and full_size to match.
 */
#include "crafted_archive.h"

#include <cstring>

#include "header.h"
#include "header_format.h"
#include "lzw.h"

namespace read_test {

namespace {

class string_output : public vorn::lzw::output {
public:
    bool write(const std::uint8_t* data, std::size_t n) override {
        out.append(reinterpret_cast<const char*>(data), n);
        return true;
    }
    std::string out;
};

}  // namespace

std::string compress_stream(const std::string& data) {
    auto c = vorn::lzw::compressor::create();
    string_output out;
    c->begin(out);
    c->feed(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    c->finish();
    return out.out;
}

std::string craft_archive(const std::vector<crafted_member>& members) {
    std::string archive;
    for (const crafted_member& m : members) {
        unsigned char block[512];
        std::memset(block, 0, sizeof block);
        vorn::put_name(block, m.name, true);
        if (!m.link.empty()) vorn::put_link(block, m.link);
        block[vorn::hdr::type] = static_cast<unsigned char>(m.type);
        vorn::header_fields f;
        f.mode = m.mode;
        f.size = m.declared_size ? m.declared_size : m.data.size();
        f.full_size = m.full_size ? m.full_size : m.data.size();
        f.uid = m.uid;
        f.gid = m.gid;
        f.mtime = m.mtime;
        f.dev_major = m.dev_major;
        f.dev_minor = m.dev_minor;
        // The writer of this archiver never sets the DOS flags itself.
        if (m.flags != 0) vorn::put_number(block + vorn::hdr::flags, vorn::hdr::flags_len, m.flags);
        f.compress_mark = m.compressed ? vorn::hdr::compressed_mark : 0;
        vorn::fill_header(block, f);
        // This has to follow fill_header, which writes the same time field. The checksum is stored
        // afterwards so that it covers the raw bytes. The copy takes mtime_len bytes, so raw_mtime
        // must not be shorter.
        if (!m.raw_mtime.empty()) {
            std::memcpy(block + vorn::hdr::mtime, m.raw_mtime.data(), vorn::hdr::mtime_len);
            vorn::store_checksum(block);
        }
        archive.append(reinterpret_cast<const char*>(block), sizeof block);
        archive += m.data;
        // 600 bytes of data get 424 zeros; the outer remainder gives 0 bytes or exactly 512 bytes
        // no padding.
        archive.append((512 - m.data.size() % 512) % 512, '\0');
    }
    unsigned char end[512];
    vorn::make_end_marker(end);
    archive.append(reinterpret_cast<const char*>(end), sizeof end);
    const std::size_t record = 30 * 512;
    archive.append((record - archive.size() % record) % record, '\0');
    return archive;
}

}  // namespace read_test
