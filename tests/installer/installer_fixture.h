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

// Answers each page (information and yes/no pages alike) with the next
// result of its script (PAGE_NEXT when the script is used up) and keeps
// what was shown; the other screens answer from their own fields.
class scripted_ui : public install_ui {
public:
    std::deque<int> page_answers;
    int list_answer = 0;
    std::vector<std::string> pages;  // the texts, in order
    std::vector<std::vector<std::string>> buttons;
    std::string list_question;
    std::vector<std::string> list_items;
    int waits = 0, shutdowns = 0, main_windows = 0;
    std::deque<int> yesno_answers;  // each yes/no page's choice; its preset once used up
    std::vector<std::string> messages, busy_texts;
    int busy_closed = 0, labels_shown = 0, labels_hidden = 0;
    int autodetect_result = PAGE_NEXT, autodetect_was_run = 0, autodetect_pages = 0;
    int assoc_result = PAGE_NEXT, assoc_pages = 0;
    std::deque<int> schedule_results;  // of each basic schedule opened (PAGE_NEXT once used up)
    int schedules_opened = 0;

    void show_main_window() override { ++main_windows; }
    int info_page(const std::string& text, const std::string& next, const std::string& prev,
                  const std::string& exit) override
    {
        pages.push_back(text);
        return info_page_result(next, prev, exit);
    }
    int info_page_result(const std::string& next, const std::string& prev, const std::string& exit)
    {
        buttons.push_back({next, prev, exit});
        if (page_answers.empty())
            return PAGE_NEXT;
        const int answer = page_answers.front();
        page_answers.pop_front();
        return answer;
    }
    int yesno_page(const std::string& text, const std::string& accept, const std::string& decline,
                   const std::string& next, const std::string& prev, const std::string& exit, int& answer) override
    {
        pages.push_back(text + "\n[" + accept + "|" + decline + "]");
        if (!yesno_answers.empty()) {
            answer = yesno_answers.front();
            yesno_answers.pop_front();
        }
        return info_page_result(next, prev, exit);
    }
    void message_box(const std::string& text) override { messages.push_back(text); }
    void busy_message(const std::string& text) override { busy_texts.push_back(text); }
    void close_busy() override { ++busy_closed; }
    void show_autodetect_labels(bool shown) override { ++(shown ? labels_shown : labels_hidden); }
    int autodetect_page(autodetector&, int& was_run) override
    {
        ++autodetect_pages;
        was_run = autodetect_was_run;
        return autodetect_result;
    }
    int changer_association_page() override
    {
        ++assoc_pages;
        return assoc_result;
    }
    int basic_schedule() override
    {
        ++schedules_opened;
        if (schedule_results.empty())
            return PAGE_NEXT;
        const int result = schedule_results.front();
        schedule_results.pop_front();
        return result;
    }
    void show_wait() override { ++waits; }
    int choose_from_list(const std::string& question, const std::vector<std::string>& items) override
    {
        list_question = question;
        list_items = items;
        return items.empty() ? -1 : list_answer;
    }
    // The resource list: each preset kept, the answer given (Next with
    // resource_answer, or resource_result when that is not Next).
    std::vector<std::string> resource_presets, tapealerts;
    std::string resource_answer;
    int resource_result = PAGE_NEXT;
    int resource_list_page(std::string& resource) override
    {
        resource_presets.push_back(resource);
        if (resource_result == PAGE_NEXT)
            resource = resource_answer;
        return resource_result;
    }
    void tapealert_page(const std::string& resource) override { tapealerts.push_back(resource); }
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

// Devices of the tape and query utility stand-ins: a node made in the
// sandbox's own /dev and a fixture file that answers for it (or for a
// resource name).
inline const std::string DEVICES = "/etc/vorntest/devices/";

// A device's fixture file, a device node answered by one, and what the
// stand-ins were asked about the device or resource (testsupport.h).
inline std::string fixture_path(const std::string& name) { return vorntest::device_fixture(name); }
inline void device(const std::string& node, const std::string& fixture) { vorntest::fake_device(node, fixture); }
using vorntest::device_log;

}  // namespace installer_test
