// The file form of the install-info record.
#include <cstring>

#include "install_info.h"

namespace {

// Turns an install_info into a fixed block of bytes and back, independent of the machine's byte
// order and struct padding. Encoding starts from a block of NULs and overwrites parts of it, so
// text needs no terminator or padding of its own. Decoding checks the block's size first, as the
// helpers index without bounds checks. Integers go lowest byte first: 258 is stored as 02 01 00
// 00.
void put_int32(std::string& bytes, size_t at, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

int32_t get_int32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    // The unsigned char step keeps bytes from 0x80 up from being sign-extended into the higher
    // bytes.
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

void put_text(std::string& bytes, size_t at, const std::string& text)
{
    const std::string cut = cut_text(text, INSTALL_INFO_TEXT_MAX);
    // Replaces as many bytes as it inserts, so later offsets stay put.
    bytes.replace(at, cut.size(), cut);
}

// false when the field holds no NUL.
bool get_text(const std::string& bytes, size_t at, std::string& out)
{
    const char* field = bytes.data() + at;
    const void* nul = memchr(field, '\0', INSTALL_INFO_TEXT_WIDTH);
    if (nul == nullptr)
        return false;
    out.assign(field, static_cast<size_t>(static_cast<const char*>(nul) - field));
    return true;
}

}  // namespace

std::string cut_text(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text;
    // text[max] is the first byte dropped. For the bytes 61 c3 a9 and max 2 it is a9, a
    // continuation byte, so end goes back to 1 and only 61 stays.
    size_t end = max;
    // Back off to the start of a UTF-8 sequence the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string encode_install_info(const install_info& record)
{
    std::string bytes(INSTALL_INFO_SIZE, '\0');
    put_int32(bytes, 0, record.version);
    put_text(bytes, INSTALL_INFO_OSSFX_OFFSET, record.ossfx);
    put_text(bytes, INSTALL_INFO_TRACK_OFFSET, record.track);
    put_int32(bytes, INSTALL_INFO_VOLUTION_OFFSET, record.volution);
    put_int32(bytes, INSTALL_INFO_LARGEFILE_OFFSET, record.largefile);
    return bytes;
}

bool decode_install_info(const std::string& bytes, install_info& record)
{
    if (bytes.size() != INSTALL_INFO_SIZE)
        return false;
    install_info read;
    if (!get_text(bytes, INSTALL_INFO_OSSFX_OFFSET, read.ossfx) || !get_text(bytes, INSTALL_INFO_TRACK_OFFSET, read.track))
        return false;
    read.version = get_int32(bytes, 0);
    read.volution = get_int32(bytes, INSTALL_INFO_VOLUTION_OFFSET);
    read.largefile = get_int32(bytes, INSTALL_INFO_LARGEFILE_OFFSET);
    record = read;
    return true;
}
