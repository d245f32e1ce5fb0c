// Writing the bootstrap configuration file.
#include "bootstrap_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/strutil.h"
#include "messages.h"

namespace {

constexpr const char* SUITE_DIR = "/usr/lib/vorn";
const char* const EXPR_PROGRAMS[] = {"/usr/lib/vorn/bin/vorn.expr", "/usr/ucb/expr"};
// Longest machine name taken from the machine name file.
constexpr size_t MACHINE_NAME_MAX = 500;

// The machine name file's first line without its newline; "" when the
// file is missing or empty.
std::string read_machine_name()
{
    FILE* file = fopen(MACHINE_NAME_FILE, "r");
    if (file == nullptr)
        return "";
    char line[MACHINE_NAME_MAX + 1] = "";
    if (fgets(line, sizeof line, file) == nullptr)
        line[0] = '\0';
    fclose(file);
    line[strcspn(line, "\n")] = '\0';
    return line;
}

// The characters a shell and vorn.uci take specially inside double quotes.
std::string escape_for_double_quotes(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string bootstrap_config_text(const std::string& machine, const std::string& expr_program)
{
    return format_text(msg::BOOTSTRAP_TEXT, escape_for_double_quotes(machine).c_str(), expr_program.c_str(),
                       SUITE_DIR);
}

std::string find_expr_program()
{
    for (const char* path : EXPR_PROGRAMS)
        if (access(path, X_OK) == 0)
            return path;
    return "expr";
}

int write_bootstrap_config()
{
    FILE* file = fopen(BOOTSTRAP_CONFIG_FILE, "w");
    if (file == nullptr)
        return 1;
    const std::string text = bootstrap_config_text(read_machine_name(), find_expr_program());
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = fclose(file) == 0;
    // A run that is not root cannot give the file away; it stays its own.
    const int given = chown(BOOTSTRAP_CONFIG_FILE, 0, 0);
    (void)given;
    chmod(BOOTSTRAP_CONFIG_FILE, 0755);
    return written && closed ? 0 : 1;
}
