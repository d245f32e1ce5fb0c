/*
 * Runs one tape command: tape_main splits the words into an action and a device name, opens the
 * name as a device_view and answers from it. Queries print reply lists, settings go through
 * change_setting, and data commands copy between the given streams and either the drive or a plain
 * file. Order matters in tape_main: the command is logged before its -arg value is checked, so a
 * rejected value still leaves a log line, and presence and the fixture's REFUSE letters are tested
 * before anything acts. An open drive takes the data itself, while the fixture's medium file
 * serves only when no drive is open.
 */
#include "tape.h"

#include <sys/mtio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "device_view.h"

namespace vorn_outside {
namespace {

constexpr int TAPE_REFUSED = 1;
constexpr int TAPE_USAGE = 2;
constexpr int TAPE_NO_DEVICE = 23;
constexpr long DEFAULT_BLOCKING = 64;  // 512-byte blocks per record of -w
// With variable blocks one read returns one tape record, so the buffer must hold the largest
// record -w can write: 2048 blocks of 512 bytes are exactly these 1048576 bytes.
constexpr size_t READ_RECORD_MAX = 1024 * 1024;

// Keeps the low 8 bits, as an exit status does: 23 stays 23 and 256 becomes 0. Text that
// is_decimal rejects gives 1 and never reaches stoi, which throws when it finds no number.
int as_status(const std::string& value) {
    return is_decimal(value) ? std::stoi(value) & 255 : TAPE_REFUSED;
}

bool copy_stream(std::istream& from, std::ostream& to) {
    char buf[8192];
    // A short last read sets the fail state but still leaves bytes in buf, which gcount reveals.
    // For 10000 bytes the passes write 8192 and then 1808, and the third finds 0 and ends.
    while (from.read(buf, sizeof buf) || from.gcount() > 0)
        if (!to.write(buf, from.gcount())) return false;
    // The loop also ends on a read error, so only end of input counts as success, and only once
    // the output is flushed.
    return from.eof() && to.flush();
}

// Resumes after a signal and after a short write. A result of 0 is a failure, since retrying it
// could loop forever.
bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Data commands on a tape drive.
int drive_data(device_view& d, char action, long blocking, std::istream& in, std::ostream& out,
               std::ostream& err) {
    if (!d.drive.open_for_data(d.data_node, action != 'r')) {
        err << "vorn.tape: cannot open '" << d.data_node << "': " << strerror(errno) << "\n";
        return TAPE_REFUSED;
    }
    // The erase starts at the current position, so the rewind must come first; if it fails,
    // nothing is erased.
    if (action == 'E')
        return d.drive.operation(MTREW, 1) && d.drive.operation(MTERASE, 1) ? 0 : TAPE_REFUSED;
    if (action == 'r') {
        std::string record(READ_RECORD_MAX, '\0');
        for (;;) {
            const ssize_t n = read(d.drive.fd(), &record[0], record.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err << "vorn.tape: read error on '" << d.data_node << "': " << strerror(errno) << "\n";
                return TAPE_REFUSED;
            }
            // A zero-byte read is a file mark or the end of the recorded data, and ends the copy
            // normally.
            if (n == 0) return out.flush() ? 0 : TAPE_REFUSED;
            if (!out.write(record.data(), n)) return TAPE_REFUSED;
        }
    }
    // The caller has limited blocking to 1 to 2048; the default 64 gives records of 32768 bytes.
    std::string record(static_cast<size_t>(blocking) * 512, '\0');
    for (;;) {
        in.read(&record[0], static_cast<std::streamsize>(record.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        // Stops before writing when input is empty or ended exactly on a record boundary, so no
        // record of pure padding is added.
        if (got == 0) break;
        // Clears what the previous record left behind the new bytes. With blocking 1, 700 input
        // bytes make one full record and one of 188 bytes plus 324 zeros.
        std::memset(&record[got], 0, record.size() - got);
        if (!write_all(d.drive.fd(), record.data(), record.size())) {
            err << "vorn.tape: write error on '" << d.data_node << "': " << strerror(errno) << "\n";
            return TAPE_REFUSED;
        }
        if (got < record.size()) break;
    }
    // A short final read sets the fail state too, so only bad() tells a real read error from end
    // of input.
    return in.bad() ? TAPE_REFUSED : 0;
}

// Data commands on a fixture device: its medium is a plain file.
int fixture_data(const device_view& d, char action, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    const std::string medium = d.fixture.get_or("MEDIUM", d.fixture_path + ".medium");
    if (action == 'r') {
        std::ifstream data(medium, std::ios::binary);
        // A medium file that cannot be opened reads as blank. After -E the file exists with no
        // bytes, so -r then succeeds and prints nothing.
        if (!data) {
            err << "vorn.tape: medium of '" << d.name << "' is blank\n";
            return TAPE_REFUSED;
        }
        return copy_stream(data, out) ? 0 : TAPE_REFUSED;
    }
    // Opening already empties the file, which is all that -E needs.
    std::ofstream data(medium, std::ios::binary | std::ios::trunc);
    if (!data) {
        err << "vorn.tape: cannot write the medium of '" << d.name << "'\n";
        return TAPE_REFUSED;
    }
    if (action == 'E') return 0;
    return copy_stream(in, data) ? 0 : TAPE_REFUSED;
}

// A setting (-B, -C, -S, -, or -U) on the drive and in the fixture.
int change_setting(device_view& d, char action, long value, std::ostream& err) {
    // The drive is asked first, and a refusal returns before the fixture changes, so the two do
    // not drift apart. Without an open drive this stays true and only the fixture is set.
    bool done = true;
    if (d.drive.is_open()) {
        switch (action) {
        case 'B': done = d.drive.operation(MTSETBLK, value); break;
        case 'C': done = d.drive.set_compression((value & 1) != 0); break;
        case 'S': done = d.drive.operation(MTSETPART, value); break;
        case ',': {
            // An empty drive has nothing to eject: it only loads.
            drive_status st;
            const bool loaded = d.drive.status(st) && st.loaded;
            done = (!loaded || d.drive.operation(MTOFFL, 1)) && d.drive.operation(MTLOAD, 1);
            break;
        }
        case 'U': done = d.drive.operation(MTOFFL, 1); break;
        }
        if (!done) {
            err << "vorn.tape: drive of '" << d.name << "' refused -" << action << "\n";
            return TAPE_REFUSED;
        }
    }
    const char* key = action == 'B'   ? "VT_BLOCKSIZE"
                      : action == 'C' ? "VT_COMPRESSION"
                      : action == 'S' ? "VT_CPART"
                                      : "VT_MEDIA";
    // With a drive open, a key the fixture lacks is not created; without one, the key is added.
    if (!d.has_fixture || (d.drive.is_open() && !d.fixture.get(key))) return 0;
    const std::string new_value = action == ',' ? "1" : action == 'U' ? "0" : std::to_string(value);
    d.fixture.set(key, new_value);
    return save_fixture(d, err) ? 0 : TAPE_REFUSED;
}

}  // namespace

int tape_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
    std::string arg, action;
    bool have_arg = false;
    size_t i = 0;
    // The last word is kept out of the loop as the device name, even when it looks like an option.
    for (; i + 1 < args.size(); ++i) {
        if (args[i] == "-terse") continue;
        // The bound leaves room for both a value and a name: in "-t -arg x" the test fails, the
        // loop breaks at -arg and the usage message follows.
        if (args[i] == "-arg" && i + 2 < args.size()) {
            arg = args[++i];
            have_arg = true;
        } else if (action.empty() && args[i] == "-.c") {
            action = "c";  // the capability request is spelt "-.c"
        } else if (action.empty() && args[i].size() == 2 && args[i][0] == '-') {
            action = args[i].substr(1);
        } else {
            break;
        }
    }
    if (action.empty() || i + 1 != args.size() ||
        std::string("itVBCS,UwrEc").find(action) == std::string::npos) {
        err << "usage: vorn.tape [-terse] [-arg value] -i|-t|-V|-.c|-B|-C|-S|-,|-U|-w|-r|-E name\n";
        return TAPE_USAGE;
    }
    const char a = action[0];
    const bool setting = std::string("BCS").find(a) != std::string::npos;

    device_view d;
    // Only settings, load and unload ask for a drive opened for changes; -w and -E get write
    // access later, in drive_data.
    open_device(args.back(), setting || a == ',' || a == 'U', d);
    append_line(d.fixture_path + ".log", args);
    if (setting && (!have_arg || !is_decimal(arg))) {
        err << "vorn.tape: -" << action << " needs -arg with a number\n";
        return TAPE_USAGE;
    }
    long blocking = DEFAULT_BLOCKING;
    if ((a == 'w' || a == 'r') && have_arg) {
        if (!is_decimal(arg) || std::stol(arg) <= 0 || std::stol(arg) > 2048) {
            err << "vorn.tape: -arg of -" << action << " must be a blocking factor from 1 to 2048\n";
            return TAPE_USAGE;
        }
        blocking = std::stol(arg);
    }
    if (!device_present(d)) {
        // -t reports the code on the output as well, so a reader of the replies sees 23 without
        // the exit status.
        if (a == 't') out << "VT_RETCODE=\"" << TAPE_NO_DEVICE << "\"\n";
        err << "vorn.tape: cannot open device '" << d.name << "'\n";
        return TAPE_NO_DEVICE;
    }
    if (d.fixture.get_or("REFUSE", "").find(a) != std::string::npos) {
        err << "vorn.tape: device '" << d.name << "' refused -" << action << "\n";
        return TAPE_REFUSED;
    }

    switch (a) {
    case 'i':
        print_replies(out, inquiry_replies(d));
        return 0;
    case 'V':
        print_replies(out, tapealert_replies(d));
        return 0;
    case 'c':
        print_replies(out, capability_replies(d));
        return 0;
    case 't': {
        const std::string retcode = d.fixture.get_or("VT_RETCODE", "0");
        reply_list list{{"VT_RETCODE", retcode}};
        for (const auto& e : state_replies(d)) list.push_back(e);
        print_replies(out, list);
        return as_status(retcode);
    }
    case 'B':
    case 'C':
    case 'S':
        return change_setting(d, a, std::stol(arg), err);
    case ',':
    case 'U':
        return change_setting(d, a, 0, err);
    default:
        break;
    }
    // Data commands: -w, -r, -E.
    if (d.fixture.get_or("VT_MEDIA", "1") == "0") {
        err << "vorn.tape: no medium in '" << d.name << "'\n";
        return TAPE_REFUSED;
    }
    if (a != 'r' && d.fixture.get_or("VT_WPROT", "0") == "1") {
        err << "vorn.tape: medium in '" << d.name << "' is write protected\n";
        return TAPE_REFUSED;
    }
    if (d.drive.is_open()) return drive_data(d, a, blocking, in, out, err);
    return fixture_data(d, a, in, out, err);
}

}  // namespace vorn_outside
