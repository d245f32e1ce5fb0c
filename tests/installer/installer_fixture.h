// Shared pieces of the installer's tests: a scripted full-screen face and
// a way to run a case in a process of its own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "install_ui.h"
#include "testsupport.h"

namespace installer_test {

// Answers each page with the next result of its script (PAGE_NEXT when
// the script is used up) and keeps what was shown.
class scripted_ui : public install_ui {
public:
    std::deque<int> page_answers;
    int list_answer = 0;
    std::vector<std::string> pages;  // the texts, in order
    std::vector<std::vector<std::string>> buttons;
    std::string list_question;
    std::vector<std::string> list_items;
    int waits = 0, shutdowns = 0, main_windows = 0;

    void show_main_window() override { ++main_windows; }
    int info_page(const std::string& text, const std::string& next, const std::string& prev,
                  const std::string& exit) override
    {
        pages.push_back(text);
        buttons.push_back({next, prev, exit});
        if (page_answers.empty())
            return PAGE_NEXT;
        const int answer = page_answers.front();
        page_answers.pop_front();
        return answer;
    }
    void show_wait() override { ++waits; }
    int choose_from_list(const std::string& question, const std::vector<std::string>& items) override
    {
        list_question = question;
        list_items = items;
        return items.empty() ? -1 : list_answer;
    }
    void shutdown() override { ++shutdowns; }
};

// Runs body in a child process (fresh registry and machine variables) and
// returns its exit status; body returns the status the child exits with.
inline int in_child(const std::function<int()>& body)
{
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        const int status = body();
        fflush(stdout);
        fflush(stderr);
        _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The value of name in a record file as the suite reads it (through
// vorn.uci); "(unset)" when the file does not assign it.
inline std::string record_value(const std::string& file, const std::string& name)
{
    const vorntest::run_result r = vorntest::run({"/usr/lib/vorn/bin/vorn.uci", "-newvars", file});
    const std::string lead = name + "=";
    const size_t at = ("\n" + r.out).find("\n" + lead);
    if (at == std::string::npos)
        return "(unset)";
    return r.out.substr(at + lead.size(), r.out.find('\n', at) - at - lead.size());
}

}  // namespace installer_test
