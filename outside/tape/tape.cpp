#include "tape.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "kvfile.h"

namespace vorn_outside {
namespace {

constexpr int TAPE_REFUSED = 1;
constexpr int TAPE_USAGE = 2;
constexpr int TAPE_NO_DEVICE = 23;

const char* const INQUIRY_KEYS[] = {"VT_SCSILEV", "VT_VENDOR", "VT_PRODUCT", "VT_REVISION",
                                    "VT_DEVTYPE"};
const char* const TAPEALERT_KEYS[] = {"VT_TAPEALERT_FLAGS", "VT_TAPEALERT_TEXT"};

template <size_t N>
bool among(const std::string& key, const char* const (&keys)[N]) {
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

void reply(std::ostream& out, const std::string& name, const std::string& value) {
    out << name << "=\"" << value << "\"\n";
}

int as_status(const std::string& value) {
    return is_decimal(value) ? std::stoi(value) & 255 : TAPE_REFUSED;
}

bool copy_stream(std::istream& from, std::ostream& to) {
    char buf[8192];
    while (from.read(buf, sizeof buf) || from.gcount() > 0)
        if (!to.write(buf, from.gcount())) return false;
    return from.eof() && to.flush();
}

}  // namespace

int tape_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
    std::string arg, action;
    bool have_arg = false;
    size_t i = 0;
    for (; i + 1 < args.size(); ++i) {
        if (args[i] == "-terse") continue;
        if (args[i] == "-arg" && i + 2 < args.size()) {
            arg = args[++i];
            have_arg = true;
        } else if (action.empty() && args[i].size() == 2 && args[i][0] == '-') {
            action = args[i].substr(1);
        } else {
            break;
        }
    }
    if (action.empty() || i + 1 != args.size() ||
        std::string("itVBCS,UwrE").find(action) == std::string::npos) {
        err << "usage: vorn.tape [-terse] [-arg value] -i|-t|-V|-B|-C|-S|-,|-U|-w|-r|-E name\n";
        return TAPE_USAGE;
    }
    const std::string device = device_name_of(args.back());
    const std::string path = device_fixture_path(device);
    append_line(path + ".log", args);

    kv_file dev;
    if (!read_kv_file(path, dev)) {
        if (action == "t") reply(out, "VT_RETCODE", std::to_string(TAPE_NO_DEVICE));
        err << "vorn.tape: cannot open device '" << device << "'\n";
        return TAPE_NO_DEVICE;
    }
    if (dev.get_or("REFUSE", "").find(action) != std::string::npos) {
        err << "vorn.tape: device '" << device << "' refused -" << action << "\n";
        return TAPE_REFUSED;
    }
    auto save = [&]() {
        if (write_kv_file(path, dev)) return 0;
        err << "vorn.tape: cannot update the state of '" << device << "'\n";
        return TAPE_REFUSED;
    };
    const std::string medium = dev.get_or("MEDIUM", path + ".medium");
    const bool loaded = dev.get_or("VT_MEDIA", "1") != "0";
    const bool protected_medium = dev.get_or("VT_WPROT", "0") == "1";

    switch (action[0]) {
        case 'i':
            for (const auto& [k, v] : dev.entries)
                if (among(k, INQUIRY_KEYS)) reply(out, k, v);
            return 0;
        case 'V':
            reply(out, "VT_TAPEALERT_FLAGS", dev.get_or("VT_TAPEALERT_FLAGS", "0"));
            if (auto text = dev.get("VT_TAPEALERT_TEXT")) reply(out, "VT_TAPEALERT_TEXT", *text);
            return 0;
        case 't': {
            std::string retcode = dev.get_or("VT_RETCODE", "0");
            reply(out, "VT_RETCODE", retcode);
            for (const auto& [k, v] : dev.entries)
                if (k.rfind("VT_", 0) == 0 && k != "VT_RETCODE" && !among(k, INQUIRY_KEYS) &&
                    !among(k, TAPEALERT_KEYS))
                    reply(out, k, v);
            return as_status(retcode);
        }
        case 'B':
        case 'C':
        case 'S':
            if (!have_arg || !is_decimal(arg)) {
                err << "vorn.tape: -" << action << " needs -arg with a number\n";
                return TAPE_USAGE;
            }
            dev.set(action == "B"   ? "VT_BLOCKSIZE"
                    : action == "C" ? "VT_COMPRESSION"
                                    : "VT_CPART",
                    arg);
            return save();
        case ',':
            dev.set("VT_MEDIA", "1");
            return save();
        case 'U':
            dev.set("VT_MEDIA", "0");
            return save();
        default:
            break;
    }
    // Data commands: -w, -r, -E.
    if (!loaded) {
        err << "vorn.tape: no medium in '" << device << "'\n";
        return TAPE_REFUSED;
    }
    if (action != "r" && protected_medium) {
        err << "vorn.tape: medium in '" << device << "' is write protected\n";
        return TAPE_REFUSED;
    }
    if (action == "r") {
        std::ifstream data(medium, std::ios::binary);
        if (!data) {
            err << "vorn.tape: medium of '" << device << "' is blank\n";
            return TAPE_REFUSED;
        }
        return copy_stream(data, out) ? 0 : TAPE_REFUSED;
    }
    std::ofstream data(medium, std::ios::binary | std::ios::trunc);
    if (!data) {
        err << "vorn.tape: cannot write the medium of '" << device << "'\n";
        return TAPE_REFUSED;
    }
    if (action == "E") return 0;
    return copy_stream(in, data) ? 0 : TAPE_REFUSED;
}

}  // namespace vorn_outside
