// Rewriting a shell-variable file from the table, line by line.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/base.h"
#include "base/fdio.h"
#include "config/get_vars.h"
#include "runner/unicmd.h"

namespace {

// Permissions of a rewritten file (reduced by the file-creation mask).
constexpr long OUTPUT_PERMISSIONS = 0755;
constexpr long INPUT_PERMISSIONS = 0755;
const char TMP_SUFFIX[] = ".tmp";

// Leaves out the newline, so skipping blanks after a '#' does not run past the end of the line's
// text.
bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A blank ends the name as well as '=', so a line such as export A=1 is looked up under the name
// export, not A.
bool ends_name(char c)
{
    return c == ' ' || c == '\t' || c == '=' || c == '\r' || c == '\n';
}

}  // namespace

bool get_vars::read_input(const std::string& path, std::string& content) const
{
    content.clear();
    unicmd io;
    const int handle = io.Open(machine_or_local(), path, UNICMD_READ, INPUT_PERMISSIONS);
    // Only a local open leaves a usable errno: ENOENT then means an absent input, which counts as
    // success with no content. A remote open that fails is reported as a failure.
    if (handle < 0)
        return machine_or_local() == nullptr && errno == ENOENT;
    bool read_failed = false;
    char buffer[8192];
    for (;;) {
        ssize_t got = read(handle, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            read_failed = true;
            break;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    // Close() stands first in the condition so that the handle is closed even after a failed read.
    // Its result matters too, because a remote read can look complete while the utility failed.
    if (io.Close(handle) == 0 && !read_failed)
        return true;
    // Partial content must not reach rewrite(), which would turn it into a shortened file.
    content.clear();
    // The remote utility fails alike for a file that is not there.
    return !file_exists(path);
}

// FLAG_UNWRITTEN is set on every variable first and cleared when its assignment is put out, so
// each value is written at most once. With A=2 in the table, the lines #A=1 and A=1 become A=2 and
// #A=1: the commented line is revived first, and the real one is then a duplicate.
std::string get_vars::rewrite(const std::string& input)
{
    for (variable& v : vars_)
        v.flags |= FLAG_UNWRITTEN;
    std::string out;
    size_t start = 0;
    while (start < input.size()) {
        // The newline stays part of the line, so copied lines come out byte for byte; a last line
        // without one ends at the end of the input.
        size_t end = input.find('\n', start);
        end = end == std::string::npos ? input.size() : end + 1;
        const std::string line = input.substr(start, end - start);
        start = end;
        vtrace(TRACE_CONFIG, ">>%s", line.c_str());

        size_t at = 0;
        while (at < line.size() && isspace(static_cast<unsigned char>(line[at])))
            ++at;
        const bool comment = at < line.size() && line[at] == '#';
        // Only one '#' is taken off. For ##A=1 the name found is #A, which no valid variable has,
        // so the line is copied as it stands.
        if (comment) {
            ++at;
            while (at < line.size() && is_blank(line[at]))
                ++at;
        }
        const std::string text = line.substr(at);
        if (text.find('=') == std::string::npos) {
            vtrace(TRACE_CONFIG, "not an assignment");
            out += line;
            continue;
        }
        vtrace(TRACE_CONFIG, "line is an assignment");
        size_t name_end = 0;
        while (name_end < text.size() && !ends_name(text[name_end]))
            ++name_end;
        if (name_end == 0) {
            out += line;
            continue;
        }
        const std::string name = text.substr(0, name_end);
        variable* v = find(name);
        vtrace(TRACE_CONFIG, "get_value('%s',%d) == '%s'", name.c_str(), v != nullptr ? v->flags + FLAGS_GIVEN : 0,
               v != nullptr && v->has_value ? quote_value(v->value.c_str()).c_str() : "(not set)");

        // Lines of unknown variables are copied untouched, while a real assignment of a known but
        // unset variable gets a '#'. A variable with an empty value is not unset: it goes on and
        // is written as A= with nothing after it.
        if (v == nullptr || !v->has_value) {
            if (comment) {
                vtrace(TRACE_CONFIG, "copying comment");
                out += line;
            } else if (v == nullptr) {
                vtrace(TRACE_CONFIG, "copying line");
                out += line;
            } else {
                vtrace(TRACE_CONFIG, "creating comment");
                out += "#" + line;
            }
            continue;
        }
        // The line is built anew from the table, so indentation and any text after the old value
        // are not carried over.
        const std::string assignment = v->name + "=" + quote_value(v->value.c_str()) + "\n";
        if (comment) {
            if ((v->flags & FLAG_UNWRITTEN) == 0) {
                vtrace(TRACE_CONFIG, "not uncommenting");
                out += line;
            } else {
                vtrace(TRACE_CONFIG, "uncommenting");
                out += assignment;
                v->flags &= ~FLAG_UNWRITTEN;
            }
            continue;
        }
        vtrace(TRACE_CONFIG, "real assignment");
        if ((v->flags & FLAG_UNWRITTEN) != 0) {
            vtrace(TRACE_CONFIG, "rewriting");
            out += assignment;
            v->flags &= ~FLAG_UNWRITTEN;
        } else {
            vtrace(TRACE_CONFIG, "commenting");
            out += "#" + line;
        }
    }

    // Variables that no line took up are appended, except pure defaults: these are written only
    // where the file already names them. The leading newline keeps the assignment on a line of its
    // own when the input does not end with one.
    for (size_t i = 0; i < vars_.size(); ++i) {
        variable& v = vars_[i];
        vtrace(TRACE_CONFIG, "get_vars::write_out_table: %zu '%s' %d", i, v.name.c_str(), v.flags);
        const bool pure_default = (v.flags & (FLAG_EXPLICIT | FLAG_DEFAULT)) == FLAG_DEFAULT;
        if ((v.flags & FLAG_UNWRITTEN) != 0 && v.has_value && !pure_default)
            out += "\n" + v.name + "=" + quote_value(v.value.c_str()) + "\n";
        v.flags &= ~FLAG_UNWRITTEN;
    }
    return out;
}

int get_vars::write_out_table(const char* in_path, const char* out_path)
{
    const std::string in = in_path != nullptr ? in_path : file_;
    const bool replace = out_path == nullptr;
    const std::string out = out_path != nullptr ? out_path : in + TMP_SUFFIX;
    const char* machine = machine_or_local();
    const char* shown_machine = machine != nullptr ? machine : "";

    for (const variable& v : vars_) {
        if (v.has_value && v.value.find('\n') != std::string::npos) {
            fprintf(stderr, "get_vars::wot: the value of %s holds a newline, '%s' not written\n", v.name.c_str(),
                    in.c_str());
            return 1;
        }
    }
    // The input is read whole before the output is opened with UNICMD_TRUNCATE, so an out_path
    // equal to in_path does not empty the input before it is read.
    std::string input;
    if (!read_input(in, input)) {
        fprintf(stderr, "get_vars::wot: unable to read input '%s'\n", in.c_str());
        return 1;
    }

    vtrace(TRACE_CONFIG, "get_vars::wot: writing to %s:'%s'", shown_machine, out.c_str());
    unicmd io;
    const int handle = io.Open(machine, out, UNICMD_WRITE | UNICMD_TRUNCATE, OUTPUT_PERMISSIONS);
    if (handle < 0) {
        fprintf(stderr, "get_vars::wot: unable to open output '%s'\n", out.c_str());
        vtrace(TRACE_CONFIG, "get_vars::wot: out_h==-1");
        return 1;
    }
    vtrace(TRACE_CONFIG, "write_out_table(): from '%s' to '%s'", in.c_str(), out.c_str());
    // A remote output is a pipe: a utility that died gives a failed write.
    const std::string output = rewrite(input);
    // The handle is closed whether or not the write succeeded, and both results must be good
    // before the output may replace the input.
    const bool written = write_all(handle, output.data(), output.size());
    const int closed = io.Close(handle);
    if (!written || closed != 0) {
        fprintf(stderr, "get_vars::wot: unable to write output '%s'\n", out.c_str());
        // Only the temporary file made here is removed; an output path chosen by the caller is
        // left with whatever was written.
        if (replace)
            io.delete_pipe(machine, out);
        return 1;
    }
    vtrace(TRACE_CONFIG, "get_vars::wot: replace==%d", replace ? 1 : 0);
    // Up to this move in_path has not been touched, so a failure at any earlier step leaves the
    // old file in place. Both names are on the same machine.
    if (replace && io.rename(machine, out, in) != 0) {
        fprintf(stderr, "get_vars::wot: unable to move '%s' over '%s'\n", out.c_str(), in.c_str());
        io.delete_pipe(machine, out);
        return 1;
    }
    return 0;
}
