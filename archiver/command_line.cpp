/*
 * Turns argv into the settings in g_run that the rest of the run reads. The first word is read as
 * key letters even without a dash, then each following word that starts with a dash and is longer
 * than it; what remains becomes the list of names. One shared cursor hands out argument words, so
 * letters and their arguments must come in the same order. Letters take effect as they are met,
 * which lets a later one override or build on an earlier one. A bad value ends the run on the
 * spot, whereas an unrecognised z word is only reported.
 */
#include "command_line.h"

#include <errno.h>
#include <sys/stat.h>

#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device_table.h"
#include "messages.h"
#include "replies.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

namespace {

// Odd, while accepted values are rounded down to even, so the largest factor that takes effect is
// 4194302.
constexpr long max_blocking_factor = 4194303;

// The argument words the key letters take, in order.
struct word_source {
    int argc;
    char** argv;
    // Index of the first word not yet consumed. The loop over dashed words moves the same cursor,
    // so a word taken as an argument is not read again as keys or as a name.
    int next;
    // Ends the run when the words are used up, so callers need no null check.
    const char* take(char letter) {
        if (next >= argc) {
            message(msg::missing_word, letter);
            flush_messages();
            std::exit(1);
        }
        return argv[next++];
    }
};

// Accepts only a word that is a number to its end: "12k" fails because strtol stops at the k. On
// failure out keeps its value.
bool parse_long(const char* text, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so a leftover value would make a good
    // number look bad.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno) return false;
    out = v;
    return true;
}

[[noreturn]] void fail(const char* format, const char* word) {
    message(format, word);
    flush_messages();
    std::exit(1);
}

// Sizes are stored in blocks: 100 given with k becomes 200, with s it stays 100. Once s has been
// seen, later k sizes count as blocks too. Zero means the size is unknown. Two sizes at most are
// stored, but sizes_given counts every one.
void add_volume_size(const char* word, bool in_blocks) {
    unsigned long long value = 0;
    if (!parse_size_word(word, value)) fail(msg::invalid_size, word);
    if (in_blocks) g_run.sizes_in_blocks = true;
    unsigned long long blocks = g_run.sizes_in_blocks ? value : value * 2;
    if (value == 0) g_run.size_unknown = true;
    if (g_run.volume_sizes.size() < 2) g_run.volume_sizes.push_back({blocks, blocks == 0});
    ++g_run.sizes_given;
}

void open_names_file(const char* name) {
    g_run.names_file = name;
    if (std::strcmp(name, "-") == 0) {
        g_run.names_stream = stdin;
        // Names from standard input switch off descent by setting the limit to 0; a d letter
        // further on replaces this value.
        g_run.depth_limit = 0;
    } else {
        g_run.names_stream = std::fopen(name, "r");
    }
    // Depends on the letters handled so far: the purpose stays blank when c or x follows F.
    const char* purpose = g_run.create ? "to archive" : g_run.extract ? "to restore" : "";
    message(msg::using_names_file, name, purpose);
    if (!g_run.names_stream) {
        message("%s", msg::cannot_open_plain);
        flush_messages();
        std::exit(5);
    }
}

void set_create() { g_run.create = true; }

// One key letter; returns true when it consumed the rest of the word (z).
bool key_letter(const char* word, std::size_t& i, word_source& words) {
    // The index is a reference because a two-digit device number consumes a second character here.
    // Cases without a break end in usage_screen, which does not return.
    char c = word[i];
    switch (c) {
    case 'c': set_create(); break;
    case 'r': set_create(); g_run.append = true; break;
    case 'x': if (!g_run.extract) g_run.extract = 1; break;
    case 'N': g_run.nondestructive = true; if (!g_run.extract) g_run.extract = 1; break;
    case 'U': g_run.update_restore = true; if (!g_run.extract) g_run.extract = 1; break;
    case 't': g_run.list = true; g_run.verbose = true; break;
    case 'T': ++g_run.verify; break;
    case 'q': g_run.quick = true; g_run.verbose = true; break;
    case 'M':
        set_create();
        g_run.master = true;
        g_run.dir_entries = true;
        g_run.report_unresolved = true;
        // Adds to the same counter as R and I, so combining these letters raises it further.
        ++g_run.lock_count;
        break;
    case 'I': {
        set_create();
        g_run.incremental = true;
        g_run.dir_entries = true;
        ++g_run.lock_count;
        const char* type = std::getenv("INCREM_TYPE");
        // Needs an exact match; an unset variable or any other word leaves level2 off.
        g_run.level2 = type && std::strcmp(type, "LEVEL2") == 0;
        break;
    }
    case 'C': set_create(); g_run.no_compression = true; break;
    case 'Z': set_create(); g_run.compress_executables = true; break;
    case 'P': set_create(); g_run.pack = true; break;
    case 'v': g_run.verbose = true; g_run.long_listing = true; break;
    case 'V': g_run.verbose = true; g_run.long_listing = true; g_run.carbon_copy = true; break;
    case 'f':
        // Device names after the second are dropped, but their words are still consumed so that
        // the following letters get their own arguments.
        if (g_run.device_names.size() < 2) g_run.device_names.push_back(words.take(c));
        else words.take(c);
        break;
    case 'b': {
        const char* w = words.take(c);
        long v = 0;
        if (!parse_long(w, v) || v < 1 || v > max_blocking_factor) fail(msg::invalid_blocksize, w);
        // Clearing the lowest bit makes the factor even, with 2 as the minimum: 1 becomes 2, 7
        // becomes 6.
        g_run.blocking_factor = static_cast<unsigned>(v < 2 ? 2 : (v & ~1L));
        g_run.blocking_factor_given = true;
        break;
    }
    case 'k': add_volume_size(words.take(c), false); break;
    case 's': add_volume_size(words.take(c), true); break;
    case 'n': g_run.seeking = true; break;
    case 'e': g_run.never_split = true; break;
    case 'L': {
        const char* w = words.take(c);
        long v = 0;
        if (!parse_long(w, v) || v < 1) {
            message(msg::invalid_limit, w);
            usage_screen();
        }
        g_run.compress_limit = static_cast<unsigned>(v);
        break;
    }
    case 'G':
    case 'g': {
        const char* w = words.take(c);
        long v = 0;
        if (!parse_long(w, v) || v <= 0) fail(msg::invalid_group, w);
        g_run.group_override = v;
        break;
    }
    case 'd': {
        const char* w = words.take(c);
        long v = 0;
        if (!parse_long(w, v) || v < 0 || v > 1000000) fail(msg::invalid_depth, w);
        g_run.depth_limit = static_cast<int>(v);
        break;
    }
    case 'l': g_run.report_unresolved = true; break;
    case 'm': g_run.set_mtime = false; break;
    case 'p': g_run.restore_owner = true; break;
    case 'o': g_run.restore_owner = false; break;
    case 'h': g_run.follow_links = true; break;
    case 'a': g_run.reset_times = true; break;
    case 'A': g_run.strip_slash = true; break;
    case 'D': g_run.dir_entries = true; break;
    case 'R': ++g_run.lock_count; break;
    case 'S': g_run.double_buffering = true; break;
    case 'E':
        // Tested ahead of take so that running out of words here gives this letter's own message.
        if (words.next >= words.argc) {
            message("%s", msg::too_many_e);
            flush_messages();
            std::exit(1);
        }
        g_run.exclusion_words.push_back(words.take(c));
        break;
    case 'X': g_run.exclusion_files.push_back(words.take(c)); break;
    case 'F': open_names_file(words.take(c)); break;
    case 'w': g_run.interactive = true; break;
    case 'z':
        // Everything after the z is one word, so scanning must stop: "-vzFLAT" sets v and then
        // applies FLAT.
        apply_z_word(word + i + 1);
        return true;
    case 'u':
        message(msg::unsupported_option, word + i);
        usage_screen();
    case '?':
        print_version();
        message("%s", msg::more_prompt);
        flush_messages();
        ask_char('\n');
        message("\n\n\n\n\n");
        usage_screen();
    // Skipped wherever it stands, which makes "-cv" and "cv" equivalent.
    case '-': break;
    default:
        if (c >= '0' && c <= '9') {
            int number = c - '0';
            // Takes at most two digits: "12" selects entry 12, while "123" selects 12 and then 3.
            if (word[i + 1] >= '0' && word[i + 1] <= '9') number = number * 10 + (word[++i] - '0');
            device_table_entry(number);
            break;
        }
        message(msg::unknown_option, c);
        usage_screen();
    }
    return false;
}

void key_word(const char* word, word_source& words) {
    for (std::size_t i = 0; word[i]; ++i)
        if (key_letter(word, i, words)) break;
}

// Fields of a date; -1 keeps the current value.
bool valid_date(int month, int day, int year, int hour, int minute) {
    // February has 29 days whatever the year; mktime later turns 29 February of a common year into
    // 1 March.
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 0 && day <= days[month - 1] && year >= 0 && hour >= 0 &&
           hour < 24 && minute >= 0 && minute < 60;
}

}  // namespace

bool parse_size_word(const std::string& word, unsigned long long& value) {
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    std::size_t i = 0;
    unsigned long long n = 0;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) {
        // With n at most a sixteenth of the range, ten times n plus a digit still fits, so the
        // next step cannot wrap.
        if (n > (~0ULL) / 16) return false;
        n = n * 10 + static_cast<unsigned>(word[i++] - '0');
    }
    // A unit letter, perhaps followed by "b" or "B", multiplies; any other
    // ending ("K" included) leaves the number as it is.
    std::string unit = word.substr(i);
    // "10Mb" is treated as "10M" and gives 10240.
    if (unit.size() == 2 && word.size() >= 3 && (unit[1] == 'b' || unit[1] == 'B')) unit.resize(1);
    unsigned long long factor = 1;
    if (unit == "M" || unit == "m") factor = 1024;
    else if (unit == "G" || unit == "g") factor = 1048576;
    else if (unit == "T" || unit == "t") factor = 1073741824ULL;
    if (factor > 1 && n > (~0ULL) / 16 / factor) return false;
    value = n * factor;
    return true;
}

bool parse_date_word(const std::string& word, time_t now, time_t& out) {
    struct stat st {};
    // An existing file wins over a date reading, so a file named "03051430" supplies its
    // modification time.
    if (stat(word.c_str(), &st) == 0) {
        out = st.st_mtime;
        return true;
    }
    // Today's date fills whatever fields sscanf does not reach: "3/5" means 5 March of the current
    // year at 00:00.
    struct tm t = *std::localtime(&now);
    int month = t.tm_mon + 1, day = t.tm_mday, year = t.tm_year + 1900, hour = 0, minute = 0;
    bool slash = word.find('/') != std::string::npos, dash = word.find('-') != std::string::npos;
    int got = 0;
    if (slash && dash) {
        // In this form the clock time is also the default, so "3/5/99-8" keeps the current minute.
        hour = t.tm_hour;
        minute = t.tm_min;
        got = std::sscanf(word.c_str(), "%d/%d/%d-%d:%d", &month, &day, &year, &hour, &minute);
        if (got < 1) return false;
    } else if (slash) {
        got = std::sscanf(word.c_str(), "%d/%d/%d", &month, &day, &year);
        if (got < 1) return false;
    } else if (word.size() == 8) {
        // Two digits per field: "03051430" is 5 March, 14:30, this year.
        got = std::sscanf(word.c_str(), "%2d%2d%2d%2d", &month, &day, &hour, &minute);
        if (got < 1) return false;
    } else if (word.size() >= 10) {
        // The year takes all the digits left, so "0305143099" and "030514301999" both give 1999. A
        // word of nine characters without a slash is refused.
        got = std::sscanf(word.c_str(), "%2d%2d%2d%2d%d", &month, &day, &hour, &minute, &year);
        if (got < 1) return false;
    } else {
        return false;
    }
    if (!valid_date(month, day, year, hour, minute)) return false;
    // Years 0 to 69 become 2000 to 2069 and 70 to 1899 have 1900 added, so 99 is 1999 and 105 is
    // 2005.
    if (year < 70) year += 2000;
    else if (year < 1900) year += 1900;
    struct tm d {};
    d.tm_year = year - 1900;
    d.tm_mon = month - 1;
    d.tm_mday = day;
    d.tm_hour = hour;
    d.tm_min = minute;
    d.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies on that date, which may differ from
    // today.
    d.tm_isdst = -1;
    out = std::mktime(&d);
    return out != static_cast<time_t>(-1);
}

// Some words must match exactly and others only by their start: "NODIRX" is not recognised, but
// "FLATX" acts as FLAT.
void apply_z_word(const std::string& word) {
    auto starts = [&](const char* p) { return word.compare(0, std::strlen(p), p) == 0; };
    auto rest = [&](std::size_t n) { return word.size() > n ? word.substr(n) : std::string(); };
    if (starts("VERS")) {
        print_version();
        flush_messages();
        std::exit(0);
    }
    message(msg::z_word, word.c_str());
    const char* text = "";
    bool recognised = true;
    if (word == "NOCNVT") {
        g_run.dos_conversion = false;
        text = msg::z_nocnvt;
    } else if (word == "NODIR") {
        g_run.dir_entries = false;
        text = msg::z_nodir;
    } else if (starts("DEV=")) {
        g_run.raw_devices = rest(4);
        text = msg::z_raw;
    } else if (starts("IMAGE=")) {
        // Shares its field with DEV=, so the later of the two supplies the list, while image_read
        // stays set once given.
        g_run.raw_devices = rest(6);
        g_run.image_read = true;
        text = msg::z_raw;
    } else if (starts("DATEBEFORE=") || starts("DATE=")) {
        bool before = starts("DATEBEFORE=");
        std::string date = rest(before ? 11 : 5);
        time_t when = 0;
        // Parsed before anything is stored, so reference_time and its direction are set together
        // from a valid date.
        if (!parse_date_word(date, std::time(nullptr), when)) {
            message("%s", msg::bad_date);
            message("%s", msg::bad_date_examples);
            flush_messages();
            std::exit(1);
        }
        g_run.reference_time = when;
        g_run.reference_direction = before ? -1 : 1;
        message(msg::z_date, before ? "before" : "after", date.c_str());
    } else if (word == "SWAB") {
        g_run.swab = true;
        text = msg::z_swab;
    } else if (starts("RESTART=")) {
        g_run.restart_name = rest(8);
        g_run.restart_pending = true;
        text = msg::z_restart;
    } else if (starts("WHERE=")) {
        g_run.where_dir = rest(6);
    } else if (starts("FLAT")) {
        g_run.flat = true;
    } else if (starts("TRIM")) {
        // atoi gives 0 when no digits follow.
        g_run.trim_length = std::atoi(rest(4).c_str());
    } else if (starts("ALL_")) {
        g_run.search_all = true;
        g_run.stop_when_found = false;   // undoes an earlier -zSTOP
    } else if (starts("STOP")) {
        g_run.stop_when_found = true;
    } else if (starts("BUFFERS=")) {
        g_run.buffer_count = std::atoi(rest(8).c_str());
    } else if (starts("BG")) {
        signal(SIGINT, SIG_IGN);
    } else if (starts("FASTSEEK=")) {
        g_run.fast_seek = rest(9);
        text = msg::z_fastseek;
    } else if (starts("ALIGN")) {
        g_run.align = true;
    } else if (starts("SYMLINK_ADJ=")) {
        g_run.symlink_prefix = rest(12);
    } else {
        recognised = false;
    }
    message("%s", text);
    message("%s", recognised ? "\n" : msg::z_not_recognized);
}

void parse_command_line(int argc, char** argv) {
    if (argc < 2) usage_screen();
    word_source words{argc, argv, 2};
    key_word(argv[1], words);
    // A lone dash ends the key words and is kept as a name.
    while (words.next < argc && argv[words.next][0] == '-' && argv[words.next][1] != '\0') {
        // The cursor moves past this word first, so its letters take their arguments from the
        // words after it.
        const char* w = argv[words.next++];
        key_word(w, words);
    }
    for (int i = words.next; i < argc; ++i) g_run.names.push_back(argv[i]);
}

}  // namespace vorn
