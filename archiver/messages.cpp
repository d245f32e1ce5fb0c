/*
 * Formats the run's messages and sends them to standard error, with a second copy to the catalog
 * file while that is open. Messages run the registered hooks first, then either go straight to
 * stderr or collect in a held string that is written out in pieces ending at a line end where
 * possible. The stream state, the held text and the catalog handle are shared by the whole process
 * and have no locking. The rest turns sizes, times, names and counts into the text those messages
 * show.
 */
#include "messages.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "io_retry.h"
#include "run_state.h"

namespace vorn {

namespace {

FILE* carbon_copy = nullptr;
char stream_buffer[1024];
// Called before each message, in the order added.
constexpr int max_hooks = 4;
void (*before_message[max_hooks])() = {};

void run_before_message() {
    for (auto hook : before_message)
        if (hook) hook();
}

// Gathered messages (gather_messages): whole lines go out once this many
// bytes are held. A write of at most PIPE_BUF bytes enters a pipe in one
// piece, so a command sharing the output (a remote device's) can only put
// its own lines between the archiver's, never inside one.
constexpr std::size_t gathered_message_bytes = 4096;
// While this is false, held is empty: gather_messages empties it before switching off, and put
// appends only while gathering.
bool gathering = false;
std::string held;

// Loops because write may take only part of the text.
void write_out(const char* text, std::size_t n) {
    while (n > 0) {
        ssize_t w = write_retry(STDERR_FILENO, text, n);
        if (w <= 0) return;   // nobody reads the output: the run goes on
        text += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Writes what is held: all of it, or whole lines, as many as one piece
// takes (a longer line alone).
void write_held(bool all) {
    if (held.empty()) return;
    std::size_t n = held.size();
    if (!all) {
        // The search starts at index 4095, so the piece is at most 4096 bytes. With line ends at
        // 4000 and 4200, the first 4001 bytes go and the rest stays held. Only when no line ends
        // that early is the first, longer line taken.
        std::size_t end = held.rfind('\n', gathered_message_bytes - 1);
        if (end == std::string::npos) end = held.find('\n');
        if (end == std::string::npos) return;
        n = end + 1;
    }
    int err = errno;
    // write_out bypasses stdio, so text still in stderr's buffer must leave first or it would
    // appear after newer lines. Both steps can change errno, which is put back for a caller yet to
    // report it.
    std::fflush(stderr);
    write_out(held.data(), n);
    held.erase(0, n);
    errno = err;
}

void write_all_held() { write_held(true); }

void put(const char* text, std::size_t n) {
    if (!gathering) {
        std::fwrite(text, 1, n, stderr);
        return;
    }
    held.append(text, n);
    // From 8192 bytes on, everything goes, even an unfinished line, which bounds what is held.
    // Below that, text without a line end cannot be written yet; the size then stays the same and
    // the loop must stop.
    while (held.size() >= gathered_message_bytes) {
        std::size_t before = held.size();
        write_held(held.size() >= 2 * gathered_message_bytes);
        if (held.size() == before) break;
    }
}

void vsend(const char* format, va_list args) {
    run_before_message();
    va_list copy;
    // Each formatting pass uses up its argument list, so the carbon copy needs its own, taken
    // before the first pass.
    va_copy(copy, args);
    if (gathering) {
        char text[1024];
        va_list again;
        va_copy(again, args);
        int n = std::vsnprintf(text, sizeof text, format, args);
        // vsnprintf returns the full length without the terminator, so 1024 or more means the text
        // was cut and is formatted again at full size.
        if (n >= static_cast<int>(sizeof text)) {
            std::string big(static_cast<std::size_t>(n) + 1, '\0');
            std::vsnprintf(&big[0], big.size(), format, again);
            put(big.data(), static_cast<std::size_t>(n));
        } else if (n > 0) {
            put(text, static_cast<std::size_t>(n));
        }
        va_end(again);
    } else {
        std::vfprintf(stderr, format, args);
    }
    if (carbon_copy) std::vfprintf(carbon_copy, format, copy);
    va_end(copy);
}

}  // namespace

void add_before_message(void (*hook)()) {
    for (auto& slot : before_message) {
        // Slots fill from the front and are not freed, so a duplicate is met before the first
        // empty slot.
        if (slot == hook) return;
        if (!slot) {
            slot = hook;
            return;
        }
    }
    std::abort();   // more hooks than places: a programming error
}

// setvbuf has to come before any other use of stderr. The buffer is static because the stream
// keeps using it until the process ends.
void setup_message_stream() { std::setvbuf(stderr, stream_buffer, _IOLBF, sizeof stream_buffer); }

void gather_messages(bool on) {
    if (on == gathering) return;
    if (on) {
        // An operator at a terminal reads the lines as they come.
        if (isatty(STDERR_FILENO)) return;
        // The static makes the registration happen once, however often gathering is switched on.
        static bool registered = std::atexit(write_all_held) == 0;
        (void)registered;
        // Text already buffered in stderr precedes anything gathered from here on.
        std::fflush(stderr);
    } else {
        write_held(true);
    }
    gathering = on;
}

void message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsend(format, args);
    va_end(args);
}

void verbose_message(const char* format, ...) {
    if (!g_run.verbose) return;
    va_list args;
    va_start(args, format);
    vsend(format, args);
    va_end(args);
}

void error_message(const char* format, ...) {
    // Saved first, since formatting and the hooks may change errno before the reason is looked up.
    int err = errno;
    char text[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::size_t len = std::strlen(text);
    bool newline = len > 0 && text[len - 1] == '\n';
    if (newline) text[len - 1] = '\0';
    const char* reason = std::strerror(err);
    run_before_message();
    // For ENOENT, "Cannot get x\n" becomes "Cannot get x because...No such file or directory \n".
    // The blank after the reason belongs to the stream's form only; the carbon copy leaves it out.
    std::string shown = std::string(text) + " because..." + reason + " " + (newline ? "\n" : "");
    put(shown.data(), shown.size());
    if (carbon_copy) std::fprintf(carbon_copy, "%s because...%s%s", text, reason, newline ? "\n" : "");
    errno = err;
}

void carbon_copy_only(const char* format, ...) {
    if (!carbon_copy) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(carbon_copy, format, args);
    va_end(args);
}

void flush_messages() {
    // write_held returns early when nothing is held, so stderr needs its own flush, for instance
    // for a prompt without a newline.
    write_held(true);
    std::fflush(stderr);
    flush_carbon_copy();
}

std::string size_text(unsigned long long blocks, unsigned multiplier, double bytes, int style) {
    static const char* const units[3][6] = {
        {" bytes", "K", "Mb", "Gb", "Tb", "Pb"},
        {" bytes", " Kilobytes", " Megabytes", " Gibabytes", " Terabytes", " Petabytes"},
        {" bytes", "K (Kilobytes)", "Mb (Megabytes)", "Gb (Gigabytes)", "Tb (Terabytes)", "Pb (Petabytes)"},
    };
    // Computed in double, so a large block count cannot overflow an integer. Blocks 3000 with
    // multiplier 1 and bytes 0 give 1536000, which is divided by 1024 twice and shown as "1.46Mb"
    // in style 0.
    double value = bytes > 0 ? bytes : static_cast<double>(blocks) * multiplier * 512.0;
    double unit = 1;
    int index = 0;
    while (index < 6 && value >= unit * 1024) {
        unit *= 1024;
        ++index;
    }
    // From 1024 petabytes up there is no unit name, and the result is empty.
    if (index >= 6) return "";
    int decimals = index < 3 ? index : 3;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value / unit, units[style < 0 || style > 2 ? 0 : style][index]);
    return text;
}

bool calendar_time(long long seconds, struct tm& out) {
    time_t t = static_cast<time_t>(seconds);
    // The round trip catches a value that a narrower time_t cannot hold; localtime_r fails when
    // the year does not fit its field.
    if (static_cast<long long>(t) != seconds || !localtime_r(&t, &out)) return false;
    long long year = 1900LL + out.tm_year;
    return year >= 1000 && year <= 9999;
}

std::string ctime_text(long long seconds) {
    struct tm tm {};
    char text[64];
    if (!calendar_time(seconds, tm)) {
        std::snprintf(text, sizeof text, "%lld\n", seconds);
        return text;
    }
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[tm.tm_wday % 7], months[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return text;
}

std::string shown_name(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    // The unsigned type keeps bytes from 0x80 up, as in UTF-8 names, out of the control range. A
    // newline becomes \012.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string plural(const char* word, long count) { return std::string(word) + (count == 1 ? "" : "s"); }

std::string plural_was(const char* word, long count) { return plural(word, count) + (count == 1 ? " was" : " were"); }

void open_carbon_copy(int argc, char** argv) {
    std::string dir;
    const char* cat = std::getenv("VORNCAT");
    dir = cat ? cat : "/usr/lib/vorn/lists";
    dir += "/";
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) dir = "./";

    const char* kind = "Backup";
    // Later tests override earlier ones, so extract wins over all the others and "Backup" remains
    // when none is set.
    if (g_run.master) kind = "Master";
    if (g_run.incremental) kind = "Increm";
    if (g_run.list) kind = "Listing";
    if (g_run.verify) kind = "Verify";
    if (g_run.extract) kind = "Restore";

    // Month and day from the ctime form ("Sun Jun  5 ..."), blanks as ".".
    time_t now = std::time(nullptr);
    char stamp[32];
    std::strncpy(stamp, ctime_text(now).c_str(), sizeof stamp - 1);
    stamp[sizeof stamp - 1] = '\0';
    std::string month_day(stamp + 4, 6);
    std::string cleaned;
    // A run of blanks gives one dot: "Jun  5" becomes "Jun.5" and "Jun 15" becomes "Jun.15".
    for (char c : month_day) {
        if (c == ' ') {
            if (cleaned.empty() || cleaned.back() != '.') cleaned += '.';
        } else {
            cleaned += c;
        }
    }
    std::string default_name = std::string(kind) + "_" + cleaned;
    std::string latest = std::string("LAST_") + kind;

    const char* vornfile = std::getenv("VORNFILE");
    std::string path;
    bool link_latest = false;
    // Unset gives the dated name and NONE the LAST_ name, both in dir. A name without a slash also
    // goes in dir, while one with a slash is used as it stands and gets no LAST_ link.
    if (!vornfile) {
        path = dir + default_name;
        link_latest = true;
    } else if (std::strcmp(vornfile, "NONE") == 0) {
        path = dir + latest;
    } else if (!std::strchr(vornfile, '/')) {
        path = dir + vornfile;
        link_latest = true;
    } else {
        path = vornfile;
    }
    message(msg::carbon_copy_to, path.c_str());
    // A restarted run continues the existing catalog, as an appending one does, instead of
    // emptying it.
    bool appending = g_run.append || !g_run.restart_name.empty();
    carbon_copy = std::fopen(path.c_str(), appending ? "a" : "w");
    if (!carbon_copy) {
        message("%s", msg::cannot_open_plain);
        std::fflush(stderr);
        std::exit(5);
    }
    std::fprintf(carbon_copy, "%s", msg::command_used);
    for (int i = 0; i < argc; ++i) std::fprintf(carbon_copy, "%s ", argv[i]);
    std::fprintf(carbon_copy, "\n\n");
    if (link_latest) {
        std::string latest_path = dir + latest;
        // link does not replace an existing name, so the previous LAST_ entry has to go first.
        unlink(latest_path.c_str());
        if (link(path.c_str(), latest_path.c_str()) != 0) {
            // The latest-copy link is a convenience; the copy itself stands.
        }
    }
}

bool carbon_copy_open() { return carbon_copy != nullptr; }

void flush_carbon_copy() {
    if (carbon_copy) std::fflush(carbon_copy);
}

void close_carbon_copy(int exit_code) {
    if (!carbon_copy) return;
    // A negative exit code closes the copy without a status line.
    if (exit_code >= 0) std::fprintf(carbon_copy, msg::exit_status, exit_code);
    std::fclose(carbon_copy);
    // Cleared so that later messages skip the closed file and a second close does nothing.
    carbon_copy = nullptr;
}

}  // namespace vorn
