/*
 * Prints what a device tells about itself and its medium. query_main opens the device view, logs
 * the command, then filters two reply lists, the inquiry and the state, into one and prints that.
 * Replies the device does not give are left out without an error.
 */
#include "query.h"

#include <algorithm>
#include <ostream>

#include "device_view.h"

namespace vorn_outside {
namespace {

constexpr int QUERY_USAGE = 2;
constexpr int QUERY_NO_DEVICE = 23;
// The state replies passed on; the order of this list has no effect on the output.
const char* const MEDIUM_KEYS[] = {"VT_MEDIA", "VT_WPROT", "VT_WOBDR", "VT_FMT_WRITE", "VT_MEDIATYPE"};

}  // namespace

int query_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words;
    for (const auto& a : args)
        if (a != "-terse") words.push_back(a);
    if (words.size() != 2 || words[0] != "-i") {
        err << "usage: vorn.query [-terse] -i name\n";
        return QUERY_USAGE;
    }
    device_view d;
    open_device(words[1], false, d);
    std::vector<std::string> logged{"vorn.query"};
    logged.insert(logged.end(), args.begin(), args.end());
    append_line(d.fixture_path + ".log", logged);
    if (!device_present(d)) {
        err << "vorn.query: cannot open device '" << d.name << "'\n";
        return QUERY_NO_DEVICE;
    }
    reply_list medium;
    for (const auto& e : inquiry_replies(d))
        if (e.first == "VT_PRODUCT" || e.first == "VT_VENDOR" || e.first == "VT_REVISION")
            medium.push_back(e);
    // Appended after the inquiry's replies, and within each group the order of the source list is
    // kept.
    for (const auto& e : state_replies(d))
        if (std::find(std::begin(MEDIUM_KEYS), std::end(MEDIUM_KEYS), e.first) != std::end(MEDIUM_KEYS))
            medium.push_back(e);
    print_replies(out, medium);
    return 0;
}

}  // namespace vorn_outside
