/*
 * Runs a program inside a private tmux server by starting the tmux client as a child process for
 * each request. Apart from the final kill-server, requests go through tmux(), which adds the
 * socket and throws when the client fails, so keys, resizes and captures all reach the one session
 * "test" that the constructor starts. The waiting calls capture the pane again and again with
 * short sleeps until the text fits or a steady_clock deadline passes. Captures and golden files
 * get the same trimming, so they compare as plain strings.
 */
#include "tmux_session.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "testsupport.h"

namespace uitest {

namespace {
const std::vector<std::string> TMUX_ENV = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

// Gives each line kept exactly one newline, so "a  \r\n\nb\n\n" becomes "a\n\nb\n": the empty line
// in the middle stays, those at the end go. A blank screen becomes "".
std::string trimmed(const std::string& text)
{
    std::string out, line;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
        // Without a newline left, end is size() and start becomes size() + 1, which ends the loop.
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}
}  // namespace

tmux_session::tmux_session(const std::string& command, int columns, int rows)
{
    // The directory and socket path must be set before the first tmux() call, which reads socket_.
    dir_ = vorntest::make_temp_dir();
    socket_ = dir_ + "/socket";
    tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-s",
          "test", "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", command});
}

tmux_session::~tmux_session()
{
    // Not through tmux(), which throws on a non-zero status: kill-server fails when the server has
    // already gone, and an exception leaving a destructor would end the test process.
    vorntest::run({"tmux", "-S", socket_, "kill-server"}, "", TMUX_ENV);
}

std::string tmux_session::tmux(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = {"tmux", "-S", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    const vorntest::run_result r = vorntest::run(argv, "", TMUX_ENV);
    if (r.status != 0)
        throw std::runtime_error("tmux " + args.front() + " failed (" + std::to_string(r.status) + "): " + r.err);
    return r.out;
}

std::string tmux_session::screen() const
{
    return trimmed(tmux({"capture-pane", "-p", "-t", "test"}));
}

std::string tmux_session::screen_once(const std::string& expected, int seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        std::string now = screen();
        // The capture comes before the deadline check, so there is at least one look even with 0
        // seconds. expected must be in trimmed form, as read_golden returns it.
        if (now == expected || std::chrono::steady_clock::now() > deadline)
            return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string tmux_session::settled_screen() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string last = screen();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::string now = screen();
        // Two equal captures 200 ms apart count as settled, so a program that pauses longer than
        // that in mid-drawing is taken as done.
        if (now == last || std::chrono::steady_clock::now() > deadline)
            return now;
        last = now;
    }
}

bool tmux_session::wait_for(const std::string& text, int seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // The text is looked for with the line ends still in the screen, so one that wraps over
        // two lines is not found.
        if (screen().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool tmux_session::wait_gone(const std::string& text, int seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Also true at once when the text has not appeared yet, so a caller waits for it to show
        // first.
        if (screen().find(text) == std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void tmux_session::resize(int columns, int rows) const
{
    tmux({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void tmux_session::send_keys(const std::vector<std::string>& keys) const
{
    std::vector<std::string> args = {"send-keys", "-t", "test"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void tmux_session::send_text(const std::string& text) const
{
    // With -l tmux looks up no key names: "Enter" is typed as five letters.
    tmux({"send-keys", "-t", "test", "-l", text});
}

std::string screen_words(const std::string& screen)
{
    std::string text = screen;
    for (const char* line : {"\u2502", "\u2500", "\u250c", "\u2510", "\u2514", "\u2518"})
        for (size_t at; (at = text.find(line)) != std::string::npos;)
            text.replace(at, strlen(line), " ");
    std::string words;
    for (char c : text) {
        const char w = c == '\n' ? ' ' : c;
        // A blank is kept only after a non-blank, so leading blanks vanish, but one blank stays at
        // the end when the screen ends in blanks or a newline.
        if (w != ' ' || (!words.empty() && words.back() != ' '))
            words += w;
    }
    return words;
}

std::string read_golden(const std::string& dir, const std::string& name)
{
    const std::string path = dir + "/" + name;
    const std::string content = vorntest::read_file(path);
    // Without this an empty golden file would match a blank screen, as both trim to "".
    if (content.empty())
        throw std::runtime_error("no golden screen " + path);
    return trimmed(content);
}

testing::AssertionResult shows(const tmux_session& tmux, const std::string& text, int seconds)
{
    if (tmux.wait_for(text, seconds))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no \"" << text << "\" on\n" << tmux.screen();
}

}  // namespace uitest
