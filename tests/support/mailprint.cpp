/*
 * Sets up local mail and print delivery through a shell script and reads back what arrived from
 * mailbox files and print directories. A test starts the service, triggers its deliveries and then
 * waits, while the files are read again and again until enough is there. Waiting for a count
 * returns whatever has arrived when time runs out, so the caller must check the size; waiting for
 * an empty queue throws instead. No state is kept here between calls.
 */
#include "mailprint.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "testsupport.h"

namespace vorntest {

namespace {

// Deliveries run in processes of their own; under load they may take a
// while.
constexpr int WAIT_SECONDS = 180;

std::string script()
{
    return source_dir() + "/tests/support/mailprint.sh";
}

// The condition is tested before the clock, so it runs at least once. The steady clock keeps the
// limit independent of changes to the system time.
template <class Done>
bool wait_until(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(WAIT_SECONDS);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

}  // namespace

void start_mail(const std::vector<std::string>& mailboxes)
{
    std::vector<std::string> argv = {"/bin/bash", script(), "mail"};
    argv.insert(argv.end(), mailboxes.begin(), mailboxes.end());
    const run_result r = run(argv);
    if (r.status != 0)
        throw std::runtime_error("mail set-up failed: " + r.err);
}

std::vector<std::string> mbox_messages(const std::string& mailbox)
{
    const std::string text = read_file("/var/mail/" + mailbox);
    std::vector<std::string> messages;
    // A message starts at "From " at the beginning of a line. The first one has no line break
    // before it and is tested separately; an empty text yields no messages.
    size_t at = text.compare(0, 5, "From ") == 0 ? 0 : text.find("\nFrom ");
    while (at != std::string::npos) {
        const size_t start = text[at] == '\n' ? at + 1 : at;
        const size_t next = text.find("\nFrom ", start);
        // The line break before the next "From " stays with this message. In "From a\nx\nFrom b\n"
        // the next match is at 8, so the first message has 9 characters and the second starts at
        // 9.
        messages.push_back(text.substr(start, next == std::string::npos ? std::string::npos : next + 1 - start));
        at = next;
    }
    return messages;
}

std::vector<std::string> wait_for_mail(const std::string& mailbox, size_t count)
{
    std::vector<std::string> messages;
    wait_until([&] {
        messages = mbox_messages(mailbox);
        return messages.size() >= count;
    });
    return messages;
}

void wait_mail_settled()
{
    // exim4 -bpc prints the number of queued messages.
    if (!wait_until([] {
            const run_result r = sh("exim4 -bpc");
            return r.status == 0 && r.out == "0\n";
        }))
        throw std::runtime_error("mail still queued: " + sh("exim4 -bp; cat /var/spool/exim4/log/mainlog").out);
}

std::string start_printer(const std::string& queue)
{
    const std::string directory = "/tmp/printed-" + queue;
    const run_result r = run({"/bin/bash", script(), "printer", queue, directory});
    if (r.status != 0)
        throw std::runtime_error("printer set-up failed: " + r.err);
    return directory;
}

std::vector<std::string> printed_jobs(const std::string& directory)
{
    // Pairs sort by job number first, so job-10 comes after job-9, which sorting by name would
    // reverse.
    std::vector<std::pair<int, std::string>> found;
    // A directory that cannot be opened counts as no jobs.
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.compare(0, 4, "job-") == 0)
                found.emplace_back(std::atoi(name.c_str() + 4), read_file(directory + "/" + name));
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> jobs;
    for (auto& f : found)
        jobs.push_back(f.second);
    return jobs;
}

std::vector<std::string> wait_for_printed(const std::string& directory, size_t count)
{
    std::vector<std::string> jobs;
    wait_until([&] {
        jobs = printed_jobs(directory);
        return jobs.size() >= count;
    });
    return jobs;
}

void wait_print_settled()
{
    // lpstat -o lists the unfinished jobs and prints nothing when there are none.
    if (!wait_until([] { return sh("lpstat -o").out.empty(); }))
        throw std::runtime_error("print jobs still queued: " + sh("lpstat -o; cat /run/cups/error_log").out);
}

}  // namespace vorntest
