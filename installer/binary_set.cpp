// Choosing the binary set the set-up script installs: standard ("1") or
// large-file ("2") binaries, or a value of the distribution's choice file.
//
// The choice file: line 1 the question; then pairs of lines, a description
// (shown as a list item) and its value; a description without a value
// line ends the list.
#include <unistd.h>

#include <cstdio>

#include "base/base.h"
#include "base/strutil.h"
#include "install_ui.h"
#include "installer.h"
#include "messages.h"

namespace {

constexpr size_t CHOICE_LINE_MAX = 5000;
constexpr size_t CHOICE_VALUE_MAX = 500;

struct choice_file {
    std::string question;
    std::vector<std::string> descriptions;
    std::vector<std::string> values;
};

// false when the file holds no line at all.
bool read_choice_file(FILE* file, choice_file& out)
{
    if (!read_bounded_line(file, out.question, CHOICE_LINE_MAX))
        return false;
    std::string description, value;
    while (read_bounded_line(file, description, CHOICE_LINE_MAX) &&
           read_bounded_line(file, value, CHOICE_LINE_MAX)) {
        out.descriptions.push_back(description);
        out.values.push_back(value.substr(0, CHOICE_VALUE_MAX));
    }
    return true;
}

std::string choice_file_path()
{
    const std::string config_dir = base_cfg.VORNCFG.empty() ? "/usr/lib/vorn/config" : base_cfg.VORNCFG;
    return under_root(config_dir + "/vorn.instopts");
}

}  // namespace

int choose_binary_set(install_state& state, std::string& out)
{
    out.clear();
    init_base_config(nullptr);
    const std::string path = choice_file_path();
    if (access(path.c_str(), F_OK) != 0)
        return 0;

    if (state.is_terse()) {
        if (!state.binary_set.empty()) {
            out = state.binary_set;
            if (out == "2")
                fputs(msg::MANUAL_LARGE_FILE, stdout);
        } else if (state.largefile >= 0) {
            out = std::string(1, static_cast<char>('1' + state.largefile));
            if (out == "2")
                fputs(msg::PREVIOUS_LARGE_FILE, stdout);
        } else {
            out = "2";
            fputs(msg::DEFAULT_LARGE_FILE, stdout);
        }
        return 0;
    }

    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return 1;
    choice_file choices;
    const bool any = read_choice_file(file, choices);
    fclose(file);
    if (any) {
        if (state.largefile >= 0) {
            out = std::string(1, static_cast<char>('1' + state.largefile));
        } else if (state.ui != nullptr) {
            const int chosen = state.ui->choose_from_list(choices.question, choices.descriptions);
            if (chosen >= 0 && static_cast<size_t>(chosen) < choices.values.size())
                out = choices.values[static_cast<size_t>(chosen)];
        }
    }
    unlink(path.c_str());
    return 0;
}
