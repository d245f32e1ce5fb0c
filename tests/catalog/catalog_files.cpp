/*
 * Loads and stores whole files as byte vectors and reads, patches and compares those vectors, so
 * tests can check or damage a catalog at fixed offsets.
 */
#include "catalog_files.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace cattest {

// A file that cannot be opened gives an empty vector, just as an empty file does.
bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

uint32_t get32(const bytes& b, size_t at) {
    // Low byte first: 82 0 0 0 reads as 82. at() throws when any of the four bytes is past the
    // end.
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}

void put32(bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

std::string record(char c, size_t size) { return std::string(size, c); }

std::string diff(const bytes& want, const bytes& got) {
    std::ostringstream o;
    o << "sizes " << want.size() << "/" << got.size();
    // Only the common length is compared, so a pure length difference shows in the sizes alone.
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        if (want[i] != got[i]) {
            o << ", first difference at " << i << ": want " << int(want[i]) << " got " << int(got[i]);
            break;
        }
    }
    return o.str();
}

}  // namespace cattest
