/*
 * Plays back a scripted tape test on standard output instead of driving a device. checkffr_main
 * takes the protocol lines, the pause before each and the exit status from the device's fixture,
 * and logs the command line first. The signal handler shares one flag, stop_requested, with the
 * rest; pause_for checks it, so a stop noticed during a wait ends the run before the next line is
 * printed.
 */
#include "checkffr.h"

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <ostream>

#include "kvfile.h"

namespace vorn_outside {
namespace {

constexpr int CHECKFFR_STOPPED = 1;
constexpr int CHECKFFR_USAGE = 2;

volatile sig_atomic_t stop_requested = 0;

void on_stop(int) { stop_requested = 1; }

// Sleeps up to ms milliseconds; false when SIGUSR1 came.
bool pause_for(long ms) {
    // 1500 ms becomes 1 s and 500000000 ns. An interrupted nanosleep writes the time still to wait
    // back into left, so a signal that is not a stop does not lengthen the wait.
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (!stop_requested && nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return !stop_requested;
}

std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> items;
    // Empty text gives no item at all, while "A,,B" gives three, the middle one printed as an
    // empty line.
    if (text.empty()) return items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

bool valid_arguments(const std::vector<std::string>& args) {
    return args.size() == 8 && args[0] == "-t" && args[1] == "-y" && args[2] == "-b" && is_decimal(args[3]) &&
           args[4] == "-k" && is_decimal(args[5]) && args[6] == "-f" && !args[7].empty();
}

}  // namespace

int checkffr_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!valid_arguments(args)) {
        err << "usage: vorn.checkffr -t -y -b blocksize -k testsize -f device\n";
        return CHECKFFR_USAGE;
    }
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);

    const std::string name = device_name_of(args[7]);
    const std::string fixture_path = device_fixture_path(name);
    const std::string log = fixture_path + ".log";
    append_line(log, args);
    auto stopped = [&] {
        append_line(log, {"SIGUSR1"});
        return CHECKFFR_STOPPED;
    };

    kv_file fixture;
    if (!read_kv_file(fixture_path, fixture)) {
        out << "B\nCannot test the device " << name << "\n" << std::flush;
        return CHECKFFR_STOPPED;
    }
    const std::string pause_text = fixture.get_or("CHECKFFR_PAUSE", "0");
    const long pause_ms = is_decimal(pause_text) ? std::stol(pause_text) : 0;
    for (const std::string& line : split_commas(fixture.get_or("CHECKFFR_LINES", ""))) {
        if (!pause_for(pause_ms)) return stopped();
        out << line << "\n" << std::flush;
    }
    if (fixture.get_or("CHECKFFR_HOLD", "0") == "1") {
        while (pause_for(1000)) {
        }
    }
    if (stop_requested) return stopped();
    const std::string status = fixture.get_or("CHECKFFR_STATUS", "0");
    // An exit status keeps only 8 bits, so 256 ends as 0.
    return is_decimal(status) ? std::stoi(status) & 255 : 0;
}

}  // namespace vorn_outside
