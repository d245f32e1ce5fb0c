// Old text and binary label forms, converted through text_label.
#include "label/old_label.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>

#include "base/base.h"

namespace L = old_label_layout;

// Assigning a fresh record brings back the member defaults, among them type letter 'Z' and tape
// block -1.
void clear_text_label(text_label& record) { record = text_label(); }

namespace {

// Leading white space, an optional sign, digits up to the first other
// character; no digits give 0. Saturates instead of overflowing.
long decimal_value(const std::string& v) {
    size_t i = 0;
    while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i])))
        i++;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        negative = v[i++] == '-';
    long n = 0;
    // The guard leaves room for one more digit before multiplying. Once n is LONG_MAX it stays
    // there, however many digits follow.
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); i++)
        n = n > (LONG_MAX - 9) / 10 ? LONG_MAX : n * 10 + (v[i] - '0');
    // The largest magnitude is LONG_MAX, so the negation cannot overflow.
    return negative ? -n : n;
}

std::string bounded(const std::string& s, size_t width) { return s.size() > width ? s.substr(0, width) : s; }

// Colons before position from are kept, which lets a caller spare a machine prefix.
void replace_colons(std::string& s, size_t from) {
    for (size_t i = from; i < s.size(); i++)
        if (s[i] == ':')
            s[i] = '/';
}

// Fields of an item value "%d-%d-%d" or "%d:%d"; the count of numbers read.
int read_numbers(const std::string& v, char sep, int* out, int want) {
    // Stops at the first missing number or wrong separator, so callers compare the result with
    // want before using out. Text after the last wanted number is ignored: "12:30:45" with ':' and
    // want 2 gives 12 and 30.
    int got = 0;
    size_t i = 0;
    while (got < want) {
        size_t start = i;
        // With '-' as separator a sign is not accepted, since it could not be told from the
        // separator.
        if (i < v.size() && (v[i] == '-' || v[i] == '+') && sep != '-')
            i++;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])))
            i++;
        if (i == start)
            break;
        out[got++] = int(decimal_value(v.substr(start, i - start)));
        if (got < want && (i >= v.size() || v[i] != sep))
            break;
        i++;
    }
    return got;
}

// Low byte first; bits above the width are dropped.
void int_le(uint8_t* block, int at, int64_t value, int width) {
    uint64_t v = uint64_t(value);
    for (int i = 0; i < width; i++, v >>= 8)
        block[at + i] = uint8_t(v & 0xff);
}

// Walks from the highest byte down, then extends the sign: four bytes of ff give -1, not
// 4294967295.
int64_t get_le(const uint8_t* block, int at, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; i--)
        v = (v << 8) | block[at + i];
    if (width < 8 && (v & (uint64_t(1) << (width * 8 - 1))))
        v |= ~uint64_t(0) << (width * 8);
    return int64_t(v);
}

// A text of a fixed-width field: at most width - 1 bytes, up to its NUL.
std::string get_text(const uint8_t* block, int at, int width) {
    // The search leaves out the last byte of the field, so a field without a NUL still ends within
    // its width.
    const void* nul = std::memchr(block + at, 0, size_t(width - 1));
    size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - (block + at)) : size_t(width - 1);
    return std::string(reinterpret_cast<const char*>(block + at), n);
}

// Clears the whole field first so that no old bytes remain behind a short text. A text of width
// bytes or more fills the field without a NUL; get_text then returns its first width - 1 bytes.
void put_text(uint8_t* block, int at, int width, const std::string& text) {
    std::memset(block + at, 0, size_t(width));
    std::memcpy(block + at, text.data(), text.size() < size_t(width) ? text.size() : size_t(width));
}

}  // namespace

// Scans for "/tag=value" items and sets the field of each known tag; unknown tags are passed over.
// A field without an item keeps its earlier value, apart from the date and the text, so the record
// should be cleared beforehand. For a repeated tag the later usable value wins.
void parse_text_label(text_label& record, const std::string& source) {
    time_t now = time(nullptr);
    struct tm when {};
    localtime_r(&now, &when);
    // The current local time is the starting point: a date item without a time item gets the
    // present hour and minute, and a time item alone gets today's date. Seconds are 0 in both
    // cases.
    when.tm_sec = 0;
    bool date_present = false;
    std::string text = source;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    record.text = text;

    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '/' || text.compare(i, 4, "/tmp") == 0 || text.compare(i, 5, "/_lbl") == 0)
            continue;
        // An item needs a slash, exactly three tag characters and '='. An empty value at the very
        // end of the text is still accepted.
        if (i + 5 > text.size() || text[i + 4] != '=')
            continue;
        const std::string tag = text.substr(i + 1, 3);
        size_t end = i + 5;
        // A slash ends the value, so a value cannot contain one; path items carry colons instead,
        // which are turned back below.
        while (end < text.size() && text[end] != '/' && text[end] != '\r' && text[end] != '\n')
            end++;
        // Only the stored value is cut. The scan still resumes at end, so the excess is not taken
        // for another item.
        const std::string value = text.substr(i + 5, std::min(end - (i + 5), TEXT_LABEL_VALUE_MAX));
        if (tag == "btp") {
            if (!value.empty())
                record.type_letter = value[0];
        } else if (tag == "bdt") {
            int n[3];
            // Both orders are understood: in "2003-5-7" the first number is above 12 and is the
            // year, while "5-7-2003" is month, day, year. With fewer than three numbers the item
            // is ignored.
            if (read_numbers(value, '-', n, 3) == 3) {
                int year = n[0], month = n[1], day = n[2];
                if (n[0] <= 12)
                    month = n[0], day = n[1], year = n[2];
                // struct tm counts years from 1900 and months from 0.
                when.tm_year = year - 1900;
                when.tm_mon = month - 1;
                when.tm_mday = day;
                date_present = true;
            }
        } else if (tag == "btm") {
            int n[2];
            if (read_numbers(value, ':', n, 2) == 2) {
                when.tm_hour = n[0];
                when.tm_min = n[1];
                date_present = true;
            }
        } else if (tag == "bdv") {
            // A machine prefix is dropped and the device directory added: "h1:st0" becomes
            // "/dev/st0". An empty device stays empty.
            size_t colon = value.find(':');
            std::string device = colon == std::string::npos ? value : value.substr(colon + 1);
            if (!device.empty() && device[0] != '/')
                device = "/dev/" + device;
            record.device = bounded(device, L::DEVICE_W - 1);
        } else if (tag == "bbk") {
            // The item counts blocks of 512 bytes while the record holds bytes: 20 becomes 10240.
            record.block_size = int64_t(decimal_value(value)) * 512;
        } else if (tag == "bvs") {
            record.volume_size = decimal_value(value);
        } else if (tag == "brn") {
            record.media_usage = int(decimal_value(value));
        } else if (tag == "sys") {
            record.system_name = bounded(value, L::SYSTEM_NAME_W - 1);
        } else if (tag == "dbn") {
            // The first colon separates the machine and stays; later ones stand for slashes, so
            // "h1:usr:db" becomes "h1:usr/db".
            std::string name = value;
            size_t colon = name.find(':');
            if (colon != std::string::npos)
                replace_colons(name, colon + 1);
            record.catalog_name = bounded(name, L::CATALOG_NAME_W - 1);
        } else if (tag == "bse") {
            // There is no machine prefix here, so every colon becomes a slash: ":home:a" gives
            // "/home/a".
            std::string dir = value;
            replace_colons(dir, 0);
            record.directory = bounded(dir, L::DIRECTORY_W - 1);
        } else if (tag == "set") {
            record.set_name = bounded(value, L::SET_NAME_W - 1);
        } else if (tag == "lvl" || tag == "lvr") {
            // The level is kept to 0-255, the range of the single byte it has in the old binary
            // form.
            record.level = int(decimal_value(value) & 0xff);
        } else if (tag == "det") {
            record.det_flag = int(decimal_value(value));
        } else if (tag == "hbk") {
            record.tape_block = decimal_value(value);
        } else if (tag == "bot") {
            record.bootable = int(decimal_value(value));
        }
        // The loop's own increment then lands on the character that ended the value, so a slash
        // there can open the next item.
        i = end - 1;
    }
    record.date = 0;
    if (date_present && when.tm_year >= 70) {  // a two-digit year gives no date
        // The structure was filled from the current time; -1 makes mktime work out daylight saving
        // for the label's own date instead of keeping today's setting.
        when.tm_isdst = -1;
        time_t t = mktime(&when);
        record.date = t == time_t(-1) ? 0 : int64_t(t);
    }
    // Done after the loop because the level item may follow the type item. Without a level item
    // the level of a cleared record is 0, so 'I' becomes 'D' then too.
    if (record.level <= 1 && record.type_letter == 'I')
        record.type_letter = 'D';
}

// Copies each field from its fixed offset, so block must hold the full LABEL_OLD_BLOCK_SIZE bytes.
// The binary form has no place for bootable or the parsed text; both stay at their defaults.
int old_label_to_text_form(text_label& record, const uint8_t* block) {
    clear_text_label(record);
    record.level = block[L::VERSION];
    record.set_name = get_text(block, L::SET_NAME, L::SET_NAME_W);
    std::memcpy(record.spare_text.data(), block + L::SPARE_TEXT, record.spare_text.size());
    // Forces a NUL at the end of the carried text, whatever the block held there.
    record.spare_text.back() = 0;
    record.device = get_text(block, L::DEVICE, L::DEVICE_W);
    record.type_letter = char(block[L::TYPE_LETTER]);
    // The numbers read through get_le are signed, so a stored tape block of ff ff ff ff comes back
    // as -1, the record's default.
    record.date = get_le(block, L::DATE, 4);
    record.block_size = get_le(block, L::BLOCK_SIZE, 4);
    record.volume_size = get_le(block, L::VOLUME_SIZE, 4);
    record.media_usage = int(get_le(block, L::MEDIA_USAGE, 2));
    record.system_name = get_text(block, L::SYSTEM_NAME, L::SYSTEM_NAME_W);
    record.catalog_name = get_text(block, L::CATALOG_NAME, L::CATALOG_NAME_W);
    record.directory = get_text(block, L::DIRECTORY, L::DIRECTORY_W);
    record.tape_block = get_le(block, L::TAPE_BLOCK, 4);
    record.partition = int(get_le(block, L::PARTITION, 2));
    record.det_flag = block[L::DET_FLAG];
    std::memcpy(record.spare_block.data(), block + L::SPARE_BLOCK, record.spare_block.size());
    return 0;
}

// The inverse of old_label_to_text_form, using the same offsets and widths; a change to one needs
// the same change in the other. Numbers wider than their field lose their high bytes.
int text_form_to_old_label(uint8_t* block, const text_label& record) {
    // Clearing first means the block's contents depend on the record alone.
    std::memset(block, 0, LABEL_OLD_BLOCK_SIZE);
    block[L::VERSION] = uint8_t(record.level);
    put_text(block, L::SET_NAME, L::SET_NAME_W, record.set_name);
    std::memcpy(block + L::SPARE_TEXT, record.spare_text.data(), record.spare_text.size());
    put_text(block, L::DEVICE, L::DEVICE_W, record.device);
    block[L::TYPE_LETTER] = uint8_t(record.type_letter);
    int_le(block, L::DATE, record.date, 4);
    int_le(block, L::BLOCK_SIZE, record.block_size, 4);
    int_le(block, L::VOLUME_SIZE, record.volume_size, 4);
    int_le(block, L::MEDIA_USAGE, record.media_usage, 2);
    put_text(block, L::SYSTEM_NAME, L::SYSTEM_NAME_W, record.system_name);
    put_text(block, L::CATALOG_NAME, L::CATALOG_NAME_W, record.catalog_name);
    put_text(block, L::DIRECTORY, L::DIRECTORY_W, record.directory);
    int_le(block, L::TAPE_BLOCK, record.tape_block, 4);
    int_le(block, L::PARTITION, record.partition, 2);
    block[L::DET_FLAG] = uint8_t(record.det_flag);
    std::memcpy(block + L::SPARE_BLOCK, record.spare_block.data(), record.spare_block.size());
    return 0;
}

namespace {

struct type_letter_meaning {
    char letter;
    int kind;
    int program;
};
// Case matters: 'D' is a differential backup but 'd' a database, and 'I' and 'i' differ in the
// program. 'B' and 'M' mean the same, so a label read with 'B' is written back as 'M'.
const type_letter_meaning TYPE_LETTERS[] = {
    {'B', LABEL_MASTER, LABEL_PROG_VORNMENU},      {'M', LABEL_MASTER, LABEL_PROG_VORNMENU},
    {'D', LABEL_DIFFERENTIAL, LABEL_PROG_VORNMENU}, {'I', LABEL_INCREMENTAL, LABEL_PROG_VORNMENU},
    {'N', LABEL_MASTER, LABEL_PROG_NIGHTLY},       {'i', LABEL_INCREMENTAL, LABEL_PROG_NIGHTLY},
    {'d', LABEL_DATABASE, LABEL_PROG_NIGHTLY},     {'S', LABEL_HD_SCAN, LABEL_PROG_EMX},
};

// Builds "machine:name" with the directories removed. "h1:/usr/db" gives "h1:db"; "/usr/db" has no
// machine, so system name s1 gives "s1:db", and an empty system name brings in the local host.
std::string converted_catalog_id(const text_label& record) {
    const std::string& name = record.catalog_name;
    const size_t colon = name.find(':');
    std::string id;
    if (colon != std::string::npos)
        id = name.substr(0, colon + 1);
    else
        id = (record.system_name.empty() ? get_local_host_name() : record.system_name) + ":";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        id += name.substr(slash + 1);
    else if (colon != std::string::npos)
        id += name.substr(colon + 1);
    else
        id += name;
    return bounded(id, LABEL_CATALOG_ID_MAX);
}

}  // namespace

// Every field is set from the record or left as clear_label made it, so nothing of the label's
// earlier contents is meant to survive.
void label_from_text_form(archive_label& label, const text_label& record) {
    clear_label(label);
    label.date = record.date;
    label.media_usage = record.media_usage;
    label.version = record.level;
    label.volume_size = record.volume_size;
    label.tape_block = record.tape_block;
    // Bytes to 512-byte units: 10240 gives 20. Zero and negative sizes pass through undivided.
    label.block_factor = int(record.block_size > 0 ? record.block_size / 512 : record.block_size);
    label.expert_mode = 1;
    label.det_flag = record.det_flag;
    label.bootable = record.bootable;
    label.partition = record.partition;
    label.system_name = bounded(record.system_name, LABEL_SYSTEM_NAME_MAX);
    label.directory = bounded(record.directory, LABEL_DIRECTORY_MAX);
    label.catalog_id = converted_catalog_id(record);
    // The system name is put in front only when the device names no machine yet: s1 and "/dev/st0"
    // give "s1:/dev/st0".
    if (!record.device.empty() && record.device.find(':') == std::string::npos && !record.system_name.empty())
        label.resource = bounded(record.system_name + ":" + record.device, LABEL_RESOURCE_MAX);
    else
        label.resource = bounded(record.device, LABEL_RESOURCE_MAX);
    label.program_version = LABEL_PV_LEGACY;
    // These defaults stand for a letter that is not in the table, such as the initial 'Z'.
    label.kind = LABEL_UNLABELED;
    label.program = LABEL_PROG_UNKNOWN;
    for (const type_letter_meaning& t : TYPE_LETTERS)
        if (t.letter == record.type_letter) {
            label.kind = t.kind;
            label.program = t.program;
        }
}

// Texts are cut to one byte less than their old field, which leaves room for the NUL when
// text_form_to_old_label stores them. The resource goes into device with its machine part; the
// colon in it keeps label_from_text_form from adding a second one.
void label_to_text_form(text_label& record, const archive_label& label) {
    clear_text_label(record);
    record.date = label.date;
    record.media_usage = label.media_usage;
    record.level = label.version;
    record.volume_size = label.volume_size;
    record.tape_block = label.tape_block;
    // Widened before multiplying, so a large block factor does not overflow int.
    record.block_size = int64_t(label.block_factor) * 512;
    record.det_flag = label.det_flag;
    record.bootable = label.bootable;
    record.partition = label.partition;
    record.system_name = bounded(label.system_name, L::SYSTEM_NAME_W - 1);
    record.directory = bounded(label.directory, L::DIRECTORY_W - 1);
    record.device = bounded(label.resource, L::DEVICE_W - 1);
    // Reverse of the letter table. Kinds without a letter get 'Z', which reads back as unlabeled.
    // A differential backup is 'D' for any program, because the lower-case letter already means a
    // database.
    switch (label.kind) {
    case LABEL_MASTER: record.type_letter = label.program == LABEL_PROG_VORNMENU ? 'M' : 'N'; break;
    case LABEL_DIFFERENTIAL: record.type_letter = 'D'; break;
    case LABEL_INCREMENTAL: record.type_letter = label.program == LABEL_PROG_VORNMENU ? 'I' : 'i'; break;
    case LABEL_DATABASE: record.type_letter = 'd'; break;
    case LABEL_HD_SCAN: record.type_letter = 'S'; break;
    default: record.type_letter = 'Z'; break;
    }
}
