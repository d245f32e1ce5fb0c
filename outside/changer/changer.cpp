/*
 * Plays a media changer on a key-value fixture file, in which an element such as dt1 or st4 has
 * the barcode of its medium as value, or nothing when empty. changer_main() checks the words,
 * finds the changer and logs the call before reading the fixture. show() prints the state; mv and
 * un shift one barcode between two entries. For drives move_contents() first moves the medium's
 * data, and only then is the fixture written back.
 */
#include "changer.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <sys/stat.h>

#include "kvfile.h"
#include "resmgr.h"

namespace vorn_outside {
namespace {

constexpr int CHANGER_IMPOSSIBLE = 1;
constexpr int CHANGER_USAGE = 2;
constexpr int CHANGER_NO_DEVICE = 23;
// Marks a medium without a barcode: the element still counts as full, but show() prints an empty
// _PVT for it.
const char* const NO_BARCODE = "?";

std::string upper(std::string s) {
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Two letters and a number.
bool is_element(const std::string& key) {
    // Accepts dt1 and ST12 but not dt or dt1a, which keeps settings such as MEDIA_DIR and dt1_FILE
    // from being taken for elements.
    if (key.size() < 3 || !isalpha(static_cast<unsigned char>(key[0])) ||
        !isalpha(static_cast<unsigned char>(key[1])))
        return false;
    for (size_t i = 2; i < key.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(key[i]))) return false;
    return true;
}

bool is_drive(const std::string& element) {
    return upper(element.substr(0, 2)) == "DT";
}

// The fixture entry of an element named in any letter case (a number
// alone names that storage slot), or nullptr.
std::pair<std::string, std::string>* find_element(kv_file& f, std::string name) {
    // "7" becomes "st7" and finds ST7 too. The names are compared as text, so "07" does not find
    // st7.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) name = "st" + name;
    for (auto& e : f.entries)
        if (is_element(e.first) && upper(e.first) == upper(name)) return &e;
    return nullptr;
}

void reply(std::ostream& out, const std::string& name, const std::string& value) {
    out << name << "=\"" << value << "\"\n";
}

int show(const kv_file& f, std::ostream& out) {
    std::set<std::string> given;
    for (const auto& [k, v] : f.entries)
        if (k.rfind("VC_", 0) == 0) {
            reply(out, k, v);
            given.insert(k);
        }
    // VC_ lines of the fixture are printed first and win, so a fixture can override each computed
    // value.
    auto computed = [&](const std::string& k, const std::string& v) {
        if (!given.count(k)) reply(out, k, v);
    };
    computed("VC_BCSUPPORT", "N");
    int drives = 0;
    for (const auto& [k, v] : f.entries) drives += is_element(k) && is_drive(k);
    computed("VC_DT", std::to_string(drives));
    for (const auto& [k, v] : f.entries) {
        if (!is_element(k)) continue;
        // An entry dt1 with the value "?" gives VC_DT1_PVT="" and VC_DT1_FULL="1"; an empty entry
        // gives "" and "0".
        computed("VC_" + upper(k) + "_PVT", v == NO_BARCODE ? "" : v);
        computed("VC_" + upper(k) + "_FULL", v.empty() ? "0" : "1");
    }
    return 0;
}

// A drive bound to a medium file or a virtual tape gets the medium's
// contents in or out with the move. false when that fails.
bool move_contents(const kv_file& f, const std::string& drive, const std::string& barcode, bool into_drive,
                   std::ostream& err) {
    // The keys use the drive's name as the fixture spells it, so dt1 looks for dt1_FILE and not
    // DT1_FILE.
    const auto file = f.get(drive + "_FILE");
    const auto vtape = f.get(drive + "_VTAPE");
    if (!file && !vtape) return true;
    const std::string stored = f.get_or("MEDIA_DIR", "") + "/" + barcode;
    struct stat st;
    const bool have_stored = stat(stored.c_str(), &st) == 0;
    bool ok = true;
    // Loading a medium with no stored file makes an empty one, a blank medium. On the way out a
    // missing drive file is no failure, as there is nothing to store.
    if (file && into_drive)
        ok = have_stored ? std::rename(stored.c_str(), file->c_str()) == 0 : std::ofstream(*file).good();
    else if (file)
        ok = stat(file->c_str(), &st) != 0 || std::rename(file->c_str(), stored.c_str()) == 0;
    if (vtape) {
        std::ofstream control(*vtape);
        control << (into_drive ? (have_stored ? "load " + stored : std::string("load")) : "save " + stored);
        // Closed before the test, since a failed write may only show when the buffer is flushed.
        control.close();
        ok = ok && control.good();
    }
    if (!ok) err << "vorn.changer: cannot move the medium " << barcode << (into_drive ? " into " : " out of ")
                 << drive << "\n";
    return ok;
}

}  // namespace

int changer_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words;
    for (const auto& a : args)
        if (a != "-terse") words.push_back(a);
    const bool ok = !words.empty() && ((words[0] == "show" && words.size() == 2) ||
                                       (words[0] == "mv" && words.size() == 4) ||
                                       (words[0] == "un" && words.size() == 3));
    if (!ok) {
        err << "usage: vorn.changer [-terse] show changer | mv from to changer | un element "
               "changer\n";
        return CHANGER_USAGE;
    }
    std::string changer = device_name_of(words.back());
    // A drive stands for the changer it is associated with.
    kv_file drive;
    if (read_kv_file(std::string(RESOURCE_DIR) + "/" + encode_file_name(changer), drive) &&
        drive.get("VM_CHGRESC"))
        changer = device_name_of(*drive.get("VM_CHGRESC"));
    const std::string path = device_fixture_path(changer);
    kv_file f;
    // Logged before the fixture is read and with the arguments as given, -terse included, so calls
    // on an unknown changer are recorded too; usage errors are not.
    append_line(path + ".log", args);
    if (!read_kv_file(path, f)) {
        err << "vorn.changer: cannot open changer '" << changer << "'\n";
        return CHANGER_NO_DEVICE;
    }
    if (words[0] == "show") return show(f, out);

    auto* from = find_element(f, words[1]);
    if (!from) {
        err << "vorn.changer: no element '" << words[1] << "' in '" << changer << "'\n";
        return CHANGER_USAGE;
    }
    // Unloading an empty element succeeds without a change, while mv from an empty one ends in
    // CHANGER_IMPOSSIBLE.
    if (words[0] == "un" && from->second.empty()) return 0;
    std::pair<std::string, std::string>* to = nullptr;
    if (words[0] == "mv") {
        to = find_element(f, words[2]);
        if (!to) {
            err << "vorn.changer: no element '" << words[2] << "' in '" << changer << "'\n";
            return CHANGER_USAGE;
        }
    } else {
        // Takes the first empty element in fixture order that is no drive, whatever its two
        // letters are.
        for (auto& e : f.entries)
            if (is_element(e.first) && !is_drive(e.first) && e.second.empty()) {
                to = &e;
                break;
            }
        if (!to) {
            err << "vorn.changer: no empty slot in '" << changer << "'\n";
            return CHANGER_IMPOSSIBLE;
        }
    }
    // A full element may be moved onto itself: that passes here and skips the moving of contents
    // below.
    if (from->second.empty() || (!to->second.empty() && to != from)) {
        err << "vorn.changer: cannot move " << from->first << " to " << to->first << "\n";
        return CHANGER_IMPOSSIBLE;
    }
    // Copied before the clear, because from and to can be the same entry, which then gets its
    // barcode back.
    std::string medium = from->second;
    if (to != from) {
        // From drive to drive the contents go through MEDIA_DIR: out of the first under the
        // barcode, then into the second.
        if (is_drive(from->first) && !move_contents(f, from->first, medium, false, err)) return CHANGER_IMPOSSIBLE;
        if (is_drive(to->first) && !move_contents(f, to->first, medium, true, err)) return CHANGER_IMPOSSIBLE;
    }
    from->second.clear();
    to->second = medium;
    if (!write_kv_file(path, f)) {
        err << "vorn.changer: cannot update the state of '" << changer << "'\n";
        return CHANGER_IMPOSSIBLE;
    }
    return 0;
}

}  // namespace vorn_outside
