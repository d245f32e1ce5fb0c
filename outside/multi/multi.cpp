/*
 * Counts the datasets on a medium or moves it to one of them. multi_main checks the words, opens
 * the device view, logs the command and then calls show or position. Both work on the real drive
 * when it is open and otherwise on the values kept in the fixture, except that show prefers a
 * count given by the fixture even with a drive.
 */
#include "multi.h"

#include <sys/mtio.h>

#include <ostream>

#include "device_view.h"

namespace vorn_outside {
namespace {

constexpr int MULTI_FAILED = 1;
constexpr int MULTI_USAGE = 2;
constexpr int MULTI_NO_DEVICE = 23;

int show(device_view& d, std::ostream& out, std::ostream& err) {
    std::string count = d.fixture.get_or("VM_DATASETS", "");
    if (count.empty() && d.drive.is_open()) {
        drive_status st;
        // At the end of the data the drive's file number equals the file marks passed, so three
        // datasets, each closed by a mark, give 3. The status has to be read before the rewind
        // below, which runs even when counting failed.
        const bool counted = d.drive.operation(MTEOM, 1) && d.drive.status(st) && st.file_number >= 0;
        d.drive.operation(MTREW, 1);
        if (!counted) {
            err << "vorn.multi: cannot count the datasets of '" << d.name << "'\n";
            return MULTI_FAILED;
        }
        count = std::to_string(st.file_number);
    }
    if (!count.empty()) out << "VM_DATASETS=\"" << count << "\"\n";
    return 0;
}

int position(device_view& d, long dataset, std::ostream& err) {
    if (d.drive.is_open()) {
        // Spacing counts from the current place, hence the rewind first. For dataset 2 the tape
        // then passes two file marks and stands at the start of the third archive; dataset 0 needs
        // no spacing.
        if (d.drive.operation(MTREW, 1) && (dataset == 0 || d.drive.operation(MTFSF, dataset)))
            return 0;
        err << "vorn.multi: cannot reach dataset " << dataset << " of '" << d.name << "'\n";
        return MULTI_FAILED;
    }
    const std::string count = d.fixture.get_or("VM_DATASETS", "0");
    if (!is_decimal(count) || dataset > std::stol(count)) {
        err << "vorn.multi: '" << d.name << "' has no dataset " << dataset << "\n";
        return MULTI_FAILED;
    }
    // The new position lasts beyond this run only through save_fixture, so a failed save fails the
    // command.
    d.fixture.set("VM_POSITION", std::to_string(dataset));
    return save_fixture(d, err) ? 0 : MULTI_FAILED;
}

}  // namespace

int multi_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words;
    for (const auto& a : args)
        if (a != "-terse") words.push_back(a);
    // is_decimal accepts a leading minus, so negative dataset numbers are ruled out separately.
    const bool ok = (words.size() == 2 && words[0] == "show") ||
                    (words.size() == 3 && words[0] == "po" && is_decimal(words[1]) && words[1][0] != '-');
    if (!ok) {
        err << "usage: vorn.multi [-terse] show name | po dataset name\n";
        return MULTI_USAGE;
    }
    device_view d;
    open_device(words.back(), words[0] == "po", d);
    std::vector<std::string> logged{"vorn.multi"};
    logged.insert(logged.end(), args.begin(), args.end());
    // Logged before the device is checked, so commands for a device that cannot be opened appear
    // in the log too. The words are those given, including -terse.
    append_line(d.fixture_path + ".log", logged);
    if (!device_present(d)) {
        err << "vorn.multi: cannot open device '" << d.name << "'\n";
        return MULTI_NO_DEVICE;
    }
    if (words[0] == "show") return show(d, out, err);
    return position(d, std::stol(words[1]), err);
}

}  // namespace vorn_outside
