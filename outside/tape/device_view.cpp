/*
 * Gathers what is known of a device from its tape drive and its fixture file and turns it into
 * reply lists. open_device must run first: it loads the fixture and tries to open the drive. Each
 * of the reply functions then builds its own list from that view, and where both sources know a
 * key the fixture's value wins. print_replies writes such a list out, and save_fixture stores a
 * changed fixture under the path open_device worked out.
 */
#include "device_view.h"

#include <algorithm>
#include <ostream>

#include "resmgr.h"

namespace vorn_outside {
namespace {

// Besides choosing what inquiry_replies takes from the fixture, this list and the next keep those
// keys out of state_replies.
const char* const INQUIRY_KEYS[] = {"VT_SCSILEV", "VT_VENDOR", "VT_PRODUCT", "VT_REVISION",
                                    "VT_DEVTYPE"};
const char* const TAPEALERT_KEYS[] = {"VT_TAPEALERT", "VT_TAPEALERT_FLAGS", "VT_TAPEALERT_TEXT"};

const char* const CAPABILITY_KEYS[] = {"VT_BURNPROOF", "VT_WRITE_SPEED", "VT_CDR_DEV", "VT_CAPT0"};

template <size_t N>
bool among(const std::string& key, const char* const (&keys)[N]) {
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

}  // namespace

void open_device(const std::string& word, bool for_changes, device_view& out) {
    out.name = device_name_of(word);
    out.fixture_path = device_fixture_path(out.name);
    // A missing fixture is no error here; fixture_path is kept all the same, so save_fixture can
    // create the file.
    out.has_fixture = read_kv_file(out.fixture_path, out.fixture);

    std::vector<std::string> state_nodes;
    kv_file described;
    if (read_kv_file(std::string(RESOURCE_DIR) + "/" + encode_file_name(out.name), described)) {
        const std::string nrnode = described.get_or("VM_NRNODE", "");
        const std::string dnode = described.get_or("VM_DNODE", "");
        out.data_node = !dnode.empty() ? dnode : nrnode;
        // Asking the state through the no-rewind node leaves the tape where it is.
        for (const std::string& node : {nrnode, dnode})
            if (!node.empty()) state_nodes.push_back(node);
    } else if (!out.name.empty() && out.name[0] == '/') {
        out.data_node = out.name;
        state_nodes.push_back(out.name);
    }
    // The first node that opens as a tape drive is kept. When none does, drive stays closed and
    // the replies come from the fixture alone.
    for (const std::string& node : state_nodes)
        if (out.drive.open(node, for_changes)) break;
}

void set_reply(reply_list& list, const std::string& name, const std::string& value) {
    // Replacing in place keeps the position of the key, so a fixture value appears where the
    // drive's value stood.
    for (auto& e : list)
        if (e.first == name) {
            e.second = value;
            return;
        }
    list.emplace_back(name, value);
}

reply_list state_replies(const device_view& d) {
    reply_list list;
    drive_status st;
    // When the status cannot be read, no drive value is listed at all, not even the constant ones.
    if (d.drive.is_open() && d.drive.status(st)) {
        list.emplace_back("VT_BLOCKSIZE", std::to_string(st.block_size));
        bool compressing = false;
        // Compression and partition are asked one by one, and a drive that does not answer one of
        // them just lacks that line.
        if (d.drive.compression(compressing)) list.emplace_back("VT_COMPRESSION", compressing ? "1" : "0");
        long part = 0;
        if (d.drive.partition(part)) list.emplace_back("VT_CPART", std::to_string(part));
        list.emplace_back("VT_MEDIA", st.loaded ? "1" : "0");
        list.emplace_back("VT_WPROT", st.write_protected ? "1" : "0");
        list.emplace_back("VT_MEDIATYPE", "1");
        list.emplace_back("VT_ERASABLE", "1");
        list.emplace_back("VT_FMT_WRITE", "0");
        list.emplace_back("VT_WOBDR", "0");
        list.emplace_back("VT_FILENO", std::to_string(st.file_number));
        list.emplace_back("VT_BLKNO", std::to_string(st.block_number));
    }
    // Runs after the drive's values so that the fixture can override them: a drive saying VT_WPROT
    // 0 and a fixture saying 1 give a single line with 1.
    for (const auto& [k, v] : d.fixture.entries)
        if (k.rfind("VT_", 0) == 0 && k != "VT_RETCODE" && !among(k, INQUIRY_KEYS) &&
            !among(k, TAPEALERT_KEYS))
            set_reply(list, k, v);
    return list;
}

reply_list inquiry_replies(const device_view& d) {
    reply_list list;
    drive_identity id;
    if (d.drive.is_open() && d.drive.identity(id)) {
        list.emplace_back("VT_SCSILEV", std::to_string(id.scsi_level));
        list.emplace_back("VT_VENDOR", id.vendor);
        list.emplace_back("VT_PRODUCT", id.product);
        list.emplace_back("VT_REVISION", id.revision);
        list.emplace_back("VT_DEVTYPE", std::to_string(id.device_type));
    }
    for (const auto& [k, v] : d.fixture.entries)
        if (among(k, INQUIRY_KEYS)) set_reply(list, k, v);
    return list;
}

reply_list tapealert_replies(const device_view& d) {
    // The drive is not asked; both lines are present even without a fixture, as "1" and "0".
    reply_list list{{"VT_TAPEALERT", d.fixture.get_or("VT_TAPEALERT", "1")},
                    {"VT_TAPEALERT_FLAGS", d.fixture.get_or("VT_TAPEALERT_FLAGS", "0")}};
    if (auto text = d.fixture.get("VT_TAPEALERT_TEXT")) list.emplace_back("VT_TAPEALERT_TEXT", *text);
    return list;
}

reply_list capability_replies(const device_view& d) {
    reply_list list;
    // The fixture's type comes first, so a fixture can present an open tape drive as another kind
    // of device.
    if (auto type = d.fixture.get("VT_RTYPE"))
        list.emplace_back("VT_RTYPE", *type);
    else if (d.drive.is_open())
        list.emplace_back("VT_RTYPE", "2");
    for (const auto& [k, v] : d.fixture.entries)
        if (among(k, CAPABILITY_KEYS) || k.rfind("VT_WRITE_", 0) == 0 ||
            k.rfind("VT_READ_", 0) == 0)
            set_reply(list, k, v);
    return list;
}

void print_replies(std::ostream& out, const reply_list& list) {
    for (const auto& [k, v] : list) out << k << "=\"" << v << "\"\n";
}

bool save_fixture(const device_view& d, std::ostream& err) {
    if (write_kv_file(d.fixture_path, d.fixture)) return true;
    err << "cannot update the state of '" << d.name << "'\n";
    return false;
}

}  // namespace vorn_outside
