// The composer's settings and its output file.
#include "notify/nmessage.h"

#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include <cstring>

#include "base/base.h"

namespace {

// New temporary message files; mkstemp fills in the X's.
const char TEMP_TEMPLATE[] = "/tmp/vornnotifyXXXXXX";
// Permissions of a named output file, as the suite has always made them.
const long OUTPUT_PERMISSIONS = 0755;

}  // namespace

nmessage::nmessage() = default;

// Closes an output left open, with its form feed if one is set; a write error found here is not
// reported.
nmessage::~nmessage()
{
    if (out_ != nullptr)
        close_output();
}

// Clears the variables, so a caller's own set_var calls must come after this. HTML starts with a
// title and its other names set to empty, PostScript with the title alone, other formats with
// none.
int nmessage::set_format(int format, int max_length, int cr, int ff, const char* special)
{
    format_ = format;
    max_length_ = max_length;
    cr_ = cr;
    ff_ = ff;
    special_ = special != nullptr ? special : "";
    clear_vars();
    if (format == FORMAT_HTML) {
        set_var("%title%", "Vornsafe Message");
        for (const char* name : {"%tcolor%", "%background%", "%bcolor%", "%hdrbackground%", "%hdrcolor%",
                                 "%valbackground%", "%valcolor%", "%sumimg%", "%dlrname%", "%dlrphne%",
                                 "%dlraddr%"})
            set_var(name, "");
    } else if (format == FORMAT_POSTSCRIPT) {
        set_var("%title%", "Vornsafe Message");
    }
    return 0;
}

// Takes "machine:file" or a plain file; an empty file part asks for a new temporary one. On
// success path is replaced by the file name without its machine, which is how the caller learns a
// temporary name; on failure path is left unchanged.
int nmessage::open_output(std::string& path)
{
    if (out_ != nullptr)
        close_output();
    std::string machine, file;
    split_at_char(path, machine, file, ':');
    const bool remote = !machine.empty() && is_remote_host(machine) != 0;
    const char* on = remote ? machine.c_str() : nullptr;

    out_failed_ = false;
    if (file.empty()) {
        if (!remote) {
            char name[sizeof TEMP_TEMPLATE];
            // mkstemp writes the name into its argument, so it gets a copy of the constant
            // template.
            memcpy(name, TEMP_TEMPLATE, sizeof TEMP_TEMPLATE);
            out_fd_ = mkstemp(name);
            if (out_fd_ >= 0) {
                // Keeps commands started later from inheriting the open file.
                fcntl(out_fd_, F_SETFD, FD_CLOEXEC);
                file = name;
            }
        } else {
            // mktemp on that machine makes the file as mkstemp does here.
            if (runner_.run(on, std::string("mktemp ") + TEMP_TEMPLATE) == 0 && runner_.from_command() != nullptr) {
                char line[1024];
                if (fgets(line, sizeof line, runner_.from_command()) != nullptr)
                    file = std::string(line, strcspn(line, "\r\n"));
            }
            // A failed mktemp may still have printed something; dropping the name leaves out_fd_
            // unopened, so the call fails below.
            if (runner_.wait() != 0)
                file.clear();
            if (!file.empty())
                out_fd_ = runner_.Open(on, file, UNICMD_WRITE | UNICMD_TRUNCATE, 0600);
        }
    } else {
        out_fd_ = runner_.Open(on, file, UNICMD_WRITE | UNICMD_TRUNCATE, OUTPUT_PERMISSIONS);
    }
    vtrace(TRACE_CONFIG, "nmessage::open_output: '%s' '%s' fd %d", remote ? machine.c_str() : "", file.c_str(),
           out_fd_);
    if (out_fd_ < 0) {
        out_fd_ = -1;
        return 1;
    }
    // The stream gets a duplicate because fclose closes its descriptor, while runner_.Close must
    // still be given the original one.
    const int copy = dup(out_fd_);
    out_ = copy >= 0 ? fdopen(copy, "w") : nullptr;
    if (out_ == nullptr) {
        if (copy >= 0)
            close(copy);
        runner_.Close(out_fd_);
        out_fd_ = -1;
        return 1;
    }
    path = file;
    return 0;
}

// Returns 1 if anything was lost since the open, or if nothing was open. The form feed goes out
// before the error flag is read, so that its own failure counts as well.
int nmessage::close_output()
{
    if (out_ == nullptr)
        return 1;
    if (ff_ != 0)
        write_raw("\f", 1);
    bool lost = out_failed_ || ferror(out_) != 0;
    // Buffered data may fail only at this flush. With |= both closes run even when an error is
    // already known.
    lost |= fclose(out_) != 0;
    lost |= runner_.Close(out_fd_) != 0;
    out_ = nullptr;
    out_fd_ = -1;
    out_failed_ = false;
    return lost ? 1 : 0;
}

// A short write is only remembered in out_failed_; close_output reports it.
void nmessage::write_raw(const char* data, size_t length)
{
    if (out_ == nullptr || length == 0)
        return;
    if (fwrite(data, 1, length, out_) != length)
        out_failed_ = true;
}

// With cr_ set, "a\nb" goes out as "a\r\nb". The conversion is done on the format, before the
// arguments are filled in. Text that may hold a percent sign belongs in put_text, or it would be
// read as a format.
int nmessage::printf(const char* format, ...)
{
    if (out_ == nullptr)
        return 1;
    std::string converted;
    if (cr_ != 0) {
        for (const char* p = format; *p != '\0'; ++p) {
            if (*p == '\n')
                converted += '\r';
            converted += *p;
        }
        format = converted.c_str();
    }
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = vfprintf(out_, format, args);
#pragma GCC diagnostic pop
    va_end(args);
    if (written < 0)
        out_failed_ = true;
    return written < 0 ? 1 : 0;
}

// Writes the text as it is, with no format expansion. Returns 1 only when no output is open; a
// failed write still returns 0 and shows up in the result of close_output.
int nmessage::put_text(const std::string& text)
{
    if (out_ == nullptr)
        return 1;
    if (cr_ == 0) {
        write_raw(text.data(), text.size());
        return 0;
    }
    std::string converted;
    // Leaves room for one carriage return per 16 characters, so 1600 characters reserve 1700; more
    // line ends just make the string grow.
    converted.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    write_raw(converted.data(), converted.size());
    return 0;
}

// Local time; 0 stands for now. A time that cannot be converted gives an empty text.
std::string nmessage::time_text(time_t when)
{
    if (when == 0)
        when = time(nullptr);
    struct tm parts;
    char text[64] = "";
    if (localtime_r(&when, &parts) != nullptr)
        strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Null and empty both give "(Unknown)"; otherwise the caller's own pointer comes back, valid only
// as long as that text is.
const char* nmessage::or_unknown(const char* text)
{
    return text != nullptr && *text != '\0' ? text : "(Unknown)";
}

const char* nmessage::or_empty(const char* text)
{
    return text != nullptr ? text : "";
}
