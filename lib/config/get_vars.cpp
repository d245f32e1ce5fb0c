// The variable table of a shell-variable file, its quoting and its reading.
#include "config/get_vars.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "base/shellquote.h"
#include "runner/unicmd.h"

namespace {

const char UCI_PATH[] = "/usr/bin/vorn.uci";
// Output of vorn.uci read by one get_variables(), in bytes.
constexpr size_t READ_MAX = 63999;
// vorn.uci's exit status when some lines of the file are not assignments.
constexpr int UCI_MALFORMED_LINES = 3;
// Messages of the utility passed on per read, at most.
constexpr size_t MESSAGES_SHOWN = 20;

// is_true() compares these without regard to letter case; "1" is tested apart because it must
// match exactly.
const char* const TRUE_WORDS[] = {"TRUE", "ENABLE", "YES", "Y", "ON"};

// Characters that a shell splits at or interprets when bare but takes literally inside double
// quotes. strchr() also finds the terminating NUL, so c must not be NUL; quote_value() stops
// before it.
bool needs_double_quotes(char c)
{
    return isspace(static_cast<unsigned char>(c)) || strchr("();'|*?[]&<>#~!{}", c) != nullptr;
}

// These four keep their meaning even inside double quotes, so enclosing the value is not enough
// and each needs its own backslash.
bool needs_escape(char c)
{
    return c == '\\' || c == '`' || c == '"' || c == '$';
}

}  // namespace

// The result 0 covers two cases: a name over the limit leaves machine_ as it was, while an empty
// name is stored and makes machine_or_local() return nullptr, the local machine.
int get_vars::set_machine(const std::string& name)
{
    if (name.size() > MACHINE_MAX)
        return 0;
    machine_ = name;
    return name.empty() ? 0 : 1;
}

int get_vars::set_file(const std::string& path)
{
    if (path.size() > FILE_MAX)
        return 0;
    file_ = path;
    // Choosing a file goes back to -newvars, so set_basecfg() has to come after set_file(), as in
    // pcid_mgr::rescan().
    use_basecfg_ = false;
    return path.empty() ? 0 : 1;
}

bool get_vars::is_valid_name(const std::string& name)
{
    if (name.empty() || isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// The result points into vars_ and is good only until an entry is added or erased. Names are
// compared with case.
get_vars::variable* get_vars::find(const std::string& name)
{
    for (variable& v : vars_)
        if (v.name == name)
            return &v;
    return nullptr;
}

const get_vars::variable* get_vars::find(const std::string& name) const
{
    for (const variable& v : vars_)
        if (v.name == name)
            return &v;
    return nullptr;
}

int get_vars::set_variable(const std::string& name, const char* value, int mode)
{
    if (!is_valid_name(name)) {
        fprintf(stderr, "get_vars::set_variable: '%s' is not a variable name\n", name.c_str());
        return 1;
    }
    if (value != nullptr && strchr(value, '\n') != nullptr) {
        fprintf(stderr, "get_vars::set_variable: the value of %s holds a newline\n", name.c_str());
        return 1;
    }
    // MODE_FLAGS switches off the meaning of the other bits, so deletion and the protection of
    // explicit values are looked at only without it. A default may still replace an earlier
    // default, since that entry carries FLAG_DEFAULT.
    variable* found = find(name);
    if (found != nullptr && (mode & MODE_FLAGS) == 0) {
        if ((mode & MODE_DELETE) != 0) {
            vars_.erase(vars_.begin() + (found - vars_.data()));
            return 0;
        }
        if ((mode & MODE_DEFAULT) != 0 && (found->flags & FLAG_DEFAULT) == 0)
            return 0;
    }
    // An explicit set turns a default into an explicit value: flags 64 become 32. A newer default
    // changes the value and leaves the flags alone. With MODE_FLAGS the mode minus bit 8 is
    // stored, so 40 gives 32. MODE_NEW alone does not mark a variable that is already in the
    // table.
    if (found != nullptr) {
        found->has_value = value != nullptr;
        found->value = value != nullptr ? value : "";
        if ((mode & MODE_FLAGS) != 0)
            found->flags = mode & ~MODE_FLAGS;
        else if ((mode & MODE_DEFAULT) == 0)
            found->flags = (found->flags | FLAG_EXPLICIT) & ~FLAG_DEFAULT;
        return 0;
    }
    // A name deleted before it was known enters the table without value,
    // which a rewrite treats as unset.
    if ((mode & MODE_DELETE) != 0 && (mode & MODE_FLAGS) == 0)
        value = nullptr;
    int flags = (mode & MODE_DEFAULT) != 0 ? FLAG_DEFAULT : FLAG_EXPLICIT;
    if ((mode & MODE_NEW) != 0)
        flags |= FLAG_NEW;
    // Replaces what was worked out above: mode 5 (default and new) gives 64 + 4 = 68, but mode 72
    // stores exactly 64.
    if ((mode & MODE_FLAGS) != 0)
        flags = mode & ~MODE_FLAGS;
    vars_.push_back({name, value != nullptr ? value : "", value != nullptr, flags});
    return 0;
}

const char* get_vars::get_variable(const std::string& name, int* flags_out) const
{
    const variable* found = find(name);
    // The added 8 lets a caller tell a known variable with flags 0 (result 8) from an unknown name
    // (result 0). An unset variable also reports its flags although the value is nullptr.
    if (flags_out != nullptr)
        *flags_out = found != nullptr ? found->flags + FLAGS_GIVEN : 0;
    if (found == nullptr || !found->has_value)
        return nullptr;
    return found->value.c_str();
}

int get_vars::set_flags(const std::string& name, int flags)
{
    variable* found = find(name);
    if (found == nullptr)
        return 1;
    found->flags = flags;
    return 0;
}

int get_vars::get_entry(int index, const char** name_out, const char** value_out, int* flags_out) const
{
    if (index < 0 || index >= get_count()) {
        if (name_out != nullptr)
            *name_out = nullptr;
        if (value_out != nullptr)
            *value_out = nullptr;
        if (flags_out != nullptr)
            *flags_out = 0;
        return 1;
    }
    const variable& v = vars_[static_cast<size_t>(index)];
    if (name_out != nullptr)
        *name_out = v.name.c_str();
    if (value_out != nullptr)
        *value_out = v.has_value ? v.value.c_str() : nullptr;
    if (flags_out != nullptr)
        *flags_out = v.flags + FLAGS_GIVEN;
    return 0;
}

const char* get_vars::get_value_at(int index) const
{
    const variable& v = vars_[static_cast<size_t>(index)];
    return v.has_value ? v.value.c_str() : nullptr;
}

// One pass escapes as it copies and notes whether quotes are needed; they are put around the whole
// at the end. So 5$ off becomes "5\$ off", and plain abc stays bare. A null value gives a pair of
// quotes, an empty one gives nothing.
std::string get_vars::quote_value(const char* value)
{
    if (value == nullptr)
        return "\"\"";
    std::string out;
    bool enclose = false;
    for (const char* c = value; *c != '\0'; ++c) {
        if (needs_escape(*c)) {
            out += '\\';
            enclose = true;
        } else if (needs_double_quotes(*c)) {
            enclose = true;
        }
        out += *c;
    }
    return enclose ? "\"" + out + "\"" : out;
}

int get_vars::is_true(const char* value)
{
    if (value == nullptr)
        return 0;
    if (strcmp(value, "1") == 0)
        return 1;
    for (const char* word : TRUE_WORDS)
        if (strcasecmp(value, word) == 0)
            return 1;
    return 0;
}

bool get_vars::file_exists(const std::string& path) const
{
    unicmd runner;
    struct stat record;
    return runner.stat(machine_or_local(), path, &record) == 0;
}

int get_vars::get_variables()
{
    vtrace(TRACE_CONFIG, "get_vars::get_variables: newvars file=='%s'", file_.c_str());
    // The utility's messages (which lines it could not read) come on the
    // output too: the runner discards standard error.
    const std::string command =
        std::string(UCI_PATH) + (use_basecfg_ ? " -basecfg " : " -newvars ") + shell_quote(file_) + " 2>&1";
    unicmd runner;
    runner.set_verbatim();
    if (runner.run(machine_or_local(), command) != 0) {
        vtrace(TRACE_ALWAYS, "get_vars::get_variables: file=='%s' failed", file_.c_str());
        return -1;
    }

    std::string output;
    char buffer[4096];
    size_t got;
    // Each read is capped by the room left, so output never passes READ_MAX: after 15 full buffers
    // (61440 bytes) the next read asks for at most 2559.
    while (output.size() < READ_MAX &&
           (got = fread(buffer, 1, std::min(sizeof buffer, READ_MAX - output.size()), runner.from_command())) > 0)
        output.append(buffer, got);
    // Reaching the limit does not prove that there was more, so one further byte is tried before
    // the message is printed.
    if (output.size() >= READ_MAX && fgetc(runner.from_command()) != EOF)
        fprintf(stderr, "get_vars::get_variables: %s: only the first %zu bytes of assignments are read\n",
                file_.c_str(), READ_MAX);
    // Lines that are no NAME=value assignment are the utility's messages.
    std::vector<std::string> messages;
    // A line counts only once its newline is found. Whatever follows the last newline, such as an
    // assignment cut at the limit, is dropped instead of being stored with a shortened value.
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        const size_t eq = line.find('=');
        // The first '=' separates name and value, so X=a=b sets X to a=b. Mode 0 makes the value
        // explicit, which replaces a default set before the read.
        if (eq != std::string::npos && is_valid_name(line.substr(0, eq)))
            set_variable(line.substr(0, eq), line.substr(eq + 1).c_str(), 0);
        else if (messages.size() < MESSAGES_SHOWN)
            messages.push_back(line);
    }
    const int status = runner.wait(0, false);
    vtrace(TRACE_CONFIG, "get_vars::get_variables: done with file");
    // Done before the status is judged, so the marks are gone even when the read ends with -1.
    for (variable& v : vars_)
        v.flags &= ~FLAG_NEW;

    // vorn.uci fails alike for a missing file, which is no error (a record
    // not yet saved), and for one it cannot read. Lines it cannot read are
    // left out and named; the assignments it could read stand.
    const char* where = machine_.empty() ? "" : machine_.c_str();
    // The extra stat is made only for a failure other than malformed lines. If it fails too, the
    // file counts as missing and the call returns the table's count.
    const bool unreadable = status != 0 && status != UCI_MALFORMED_LINES && file_exists(file_);
    if (status == UCI_MALFORMED_LINES || unreadable) {
        for (const std::string& message : messages)
            fprintf(stderr, "%s\n", message.c_str());
    }
    if (status == UCI_MALFORMED_LINES)
        fprintf(stderr, "get_vars::get_variables: %s:%s holds lines that are not assignments; they are left out\n",
                where, file_.c_str());
    if (unreadable) {
        fprintf(stderr, "get_vars::get_variables: cannot read %s:%s\n", where, file_.c_str());
        return -1;
    }
    return get_count();
}
