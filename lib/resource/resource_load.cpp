// What the resource code reads from the device utilities: the description
// (vorn.resmgr -terse), listings, free names, the SCSI level (vorn.tape -i)
// and the barcode of a changer drive's medium (vorn.changer show).
#include <cstdlib>

#include "base/base.h"
#include "resource/resource.h"
#include "resource/utility.h"
#include "runner/unicmd.h"

namespace {

// The program in a machine's bin directory as the first word of a line.
std::string program(const std::string& bin, const char* name) {
    // The whole path is quoted as one word, so a blank in the directory name does not split it.
    return shell_word(bin + "/" + name);
}

// Reads the leading number and ignores what follows: "64k" gives 64, and text without a leading
// number gives 0.
long decimal_prefix(const std::string& v) {
    return std::strtol(v.c_str(), nullptr, 10);
}

}  // namespace

// Works in layers: clear the old description, apply the type's defaults, then lay the reply's
// values on top. The return value is 0 in every case, so callers learn from retcode_ and version_
// whether the resource manager knew the resource.
int resource::recache_resource() {
    init_base_config();
    // The machine, name and type stay, since they are needed to ask for the description and to
    // choose the defaults.
    version_.reset(), desc_.reset(), dnode_.reset(), cnode_.reset(), nrnode_.reset();
    mnode_.reset(), rewind_.reset(), reten_.reset(), hdbuf_fname_.reset(), chgresc_.reset();
    chgdte_.reset();
    tblk_ = -1, locth_ = -1, part_ = -1, scsi_level_ = -1;
    dbuf_ = 0, appendable_ = 0, tapealert_ = 0, comp_ = 0, seek_ = 0, ne_ = 0, use_hdbuf_ = 0;
    rdonly_ = 0, ldly_ = 0, nowait_ = 0, defer_dp_ = 0, xport_ = 0, barcode_state_ = 0;
    retcode_ = RESOURCE_NO_REPLY;
    reset_authorized();
    // Must run after the clearing and before the reply is read. A key that the reply lacks, or
    // gives as empty, then keeps its default.
    apply_type_defaults();
    is_local_ = machine_ && is_remote_host(*machine_) ? 0 : 1;

    std::string bin;
    // Without a name or a bin directory nothing is asked, and retcode_ stays at RESOURCE_NO_REPLY.
    if (!name_ || !machine_bin(bin)) return 0;
    utility_reply reply = run_utility(
        c(machine_), program(bin, "vorn.resmgr") + " -terse " + shell_word(*name_), true);

    struct text_key {
        const char* key;
        text resource::*field;
    };
    // Each table maps a reply key to the member it fills, one table per member type. A new plain
    // field needs only a row here; the loop below handles the conversion.
    static const text_key TEXTS[] = {
        {"VM_VERSION", &resource::version_}, {"VM_RNAME", &resource::name_},
        {"VM_DNODE", &resource::dnode_},     {"VM_CNODE", &resource::cnode_},
        {"VM_NRNODE", &resource::nrnode_},   {"VM_MNODE", &resource::mnode_},
        {"VM_RDESC", &resource::desc_},      {"VM_REWIND", &resource::rewind_},
        {"VM_RETEN", &resource::reten_},     {"VM_CHGRESC", &resource::chgresc_},
        {"VM_CHGDTE", &resource::chgdte_},   {"VM_HDBUF_FNAME", &resource::hdbuf_fname_},
    };
    struct int_key {
        const char* key;
        int resource::*field;
    };
    static const int_key INTS[] = {
        {"VM_DBUF", &resource::dbuf_},
        {"VM_PART", &resource::part_},
        {"VM_APPENDABLE", &resource::appendable_},
        {"VM_TAPEALERT", &resource::tapealert_},
        {"VM_COMP", &resource::comp_},
        {"VM_SEEK", &resource::seek_},
        {"VM_RETCODE", &resource::retcode_},
        {"VM_IFACE", &resource::iface_},
        {"VM_SETTLE", &resource::settle_},
        {"VM_BURNPROOF", &resource::burnproof_},
        {"VM_SPEED", &resource::speed_},
        {"VM_WD", &resource::wd_},
        {"VM_NE", &resource::ne_},
        {"VM_USE_HDBUF", &resource::use_hdbuf_},
        {"VM_RDONLY", &resource::rdonly_},
        {"VM_LDLY", &resource::ldly_},
        {"VM_NOWAIT", &resource::nowait_},
        {"VM_DEFER_DP", &resource::defer_dp_},
        {"VM_BARCODE", &resource::barcode_support_},
        {"VM_POSTLOAD", &resource::postload_},
        {"VM_PREUNLOAD", &resource::preunload_},
        {"VM_XPORT", &resource::xport_},
    };
    struct long_key {
        const char* key;
        long resource::*field;
    };
    static const long_key LONGS[] = {
        {"VM_CDWBUF", &resource::cdwbuf_}, {"VM_EBLK", &resource::eblk_},
        {"VM_TBLK", &resource::tblk_},     {"VM_VOLSZ", &resource::volsz_},
        {"VM_LOCTH", &resource::locth_},
    };
    // The position in this array is the mode index into media_slot::templates: write 0, format 1,
    // read 2. The option table in save() uses the same order, so the two must change together.
    static const char* const TEMPLATE_KEYS[3] = {"VM_WRITE_CMD", "VM_FORMAT_CMD", "VM_READ_CMD"};

    for (const auto& [key, raw] : reply.values) {
        const std::string value = unquoted(raw);
        // An empty value counts as not given: the text stays unset or the number keeps its
        // default.
        if (value.empty()) continue;
        bool done = false;
        for (const auto& k : TEXTS)
            if (key == k.key) this->*k.field = value, done = true;
        for (const auto& k : INTS)
            if (!done && key == k.key) this->*k.field = int(decimal_prefix(value)), done = true;
        for (const auto& k : LONGS)
            if (!done && key == k.key) this->*k.field = decimal_prefix(value), done = true;
        if (done) continue;
        if (key == "VM_RTYPE") {
            // The member is set directly because set_rtype would apply the type defaults again and
            // clear templates already read from this reply. An unknown type word gives 0 and
            // leaves the present type alone.
            if (int type = resource_type_of_word(value)) rtype_ = type;
            continue;
        }
        for (int mode = 0; mode < 3; ++mode) {
            const std::string prefix = TEMPLATE_KEYS[mode];
            // The slot number follows the prefix, so "VM_READ_CMD7" fills mode 2 of slot 7.
            if (key.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string number = key.substr(prefix.size());
            // At most two digits get through, so std::stoi can neither throw nor overflow. A
            // number such as 15 passes here and is dropped by the slot check below.
            if (number.empty() || number.size() > 2 ||
                number.find_first_not_of("0123456789") != std::string::npos)
                continue;
            int slot = std::stoi(number);
            if (slot < MEDIA_SLOTS && value.size() <= TEMPLATE_MAX)
                slots_[slot].templates[mode] = value;
        }
    }
    // A changer named without a machine is on the drive's own machine. For a drive on "hosta",
    // "changer!ch0" becomes "hosta:changer!ch0".
    if (chgresc_ && chgresc_->find(':') == std::string::npos)
        chgresc_ = (machine_ ? *machine_ : get_local_host_name()) + ":" + *chgresc_;
    vtrace(TRACE_RESOURCE, "resource::recache_resource: %s retcode %d", get_id().c_str(), retcode_);
    return 0;
}

int resource::list(std::vector<std::string>& names, std::vector<std::string>& types,
                   const char* filter, const char* machine, std::vector<std::string>* descs) {
    init_base_config();
    names.clear();
    types.clear();
    if (descs) descs->clear();
    std::string line = "/usr/lib/vorn/bin/vorn.resmgr -list";
    // Completes the option to "-listdesc", which makes the utility print a second line with the
    // description after each resource line.
    if (descs) line += "desc";
    if (filter && *filter) line += " " + shell_word(filter);
    unicmd cmd;
    if (cmd.run(machine ? machine : "localhost", line) != 0 || !cmd.from_command()) return 1;

    // Whole lines only: a last line without its newline is dropped.
    std::vector<std::string> lines;
    std::string current;
    for (int ch; (ch = fgetc(cmd.from_command())) != EOF;) {
        if (ch == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += char(ch);
        }
    }
    const size_t step = descs ? 2 : 1;
    // Stops before an incomplete pair. With descriptions, five lines give the pairs at 0 and 2,
    // and the line at 4 is left out because 4 + 2 is more than 5.
    for (size_t i = 0; i + step <= lines.size(); i += step) {
        size_t blank = lines[i].find(' ');
        // A line without a blank has no type word and is skipped together with its description,
        // which keeps the lists equally long and matched by index.
        if (blank == std::string::npos) continue;
        names.push_back(lines[i].substr(0, blank));
        types.push_back(lines[i].substr(blank + 1));
        if (descs) descs->push_back(lines[i + 1]);
    }
    return cmd.wait();
}

// Each type has its own counter, which lives as long as the process and goes to the resource
// manager with the request. The first call for a type sends 0 and the next sends 1, whether or not
// a name came back. A type out of range is treated as RTYPE_NONE.
resource* resource::create_new_resource(const char* machine, int type) {
    static int counters[RTYPE_DVD + 1];
    init_base_config();
    if (type < RTYPE_NONE || type > RTYPE_DVD) type = RTYPE_NONE;
    const std::string host = machine && *machine ? machine : get_local_host_name();
    std::string bin;
    if (!machine_vornbin(host.c_str(), bin)) return nullptr;
    const std::string line = program(bin, "vorn.resmgr") + " -unique " +
                             shell_word(resource_type_word(type)) + " " +
                             std::to_string(counters[type]++);
    std::string name;
    if (!run_utility(host.c_str(), line, true).get("VM_NEWNAME", name) || name.empty())
        return nullptr;
    // The id carries the type word, so the new object knows its type although the resource is not
    // yet saved.
    return get_resource(host + ":" + resource_type_word(type) + "!" + name);
}

int resource::get_scsi_level() {
    if (scsi_level_ >= 0) return scsi_level_;
    // Set before asking, so a query that fails or lacks the level is remembered as level 0 and not
    // repeated. recache_resource sets -1 again, which allows a new query.
    scsi_level_ = 0;
    std::string bin, level;
    if (!name_ || !machine_bin(bin)) return scsi_level_;
    utility_reply reply = run_utility(
        c(machine_), program(bin, "vorn.tape") + " -terse -i " + shell_word(*name_), true);
    if (reply.get("VT_SCSILEV", level)) scsi_level_ = int(decimal_prefix(level));
    return scsi_level_;
}

int resource::get_barcode(std::string& out) {
    if (barcode_state_ == 1) {
        out = barcode_;
        return 0;
    }
    out.clear();
    if (barcode_state_ == 2) return 1;
    // Assume there is none until the reply proves otherwise. Each early return below then leaves
    // state 2, and later calls return 1 without running the utility until clear_barcode or a
    // reload.
    barcode_state_ = 2;
    std::string bin;
    if (!chgresc_ || !chgdte_ || !name_ || !machine_bin(bin)) return 1;
    utility_reply reply = run_utility(
        c(machine_), program(bin, "vorn.changer") + " -terse show " + shell_word(*name_), true);
    std::string support, code;
    // The changer must report barcode support with a value that starts with a capital Y.
    if (!reply.started || !reply.get("VC_BCSUPPORT", support) || support.rfind("Y", 0) != 0)
        return 1;
    // Drops the two leading characters of the drive element to get its number: "dt12" gives "12"
    // and so the key "VC_DT12_PVT".
    const std::string element = chgdte_->size() > 2 ? chgdte_->substr(2) : "";
    // A missing or blank barcode still counts as an answer: the text is empty, the state becomes 1
    // and the caller gets 0.
    if (reply.get("VC_DT" + element + "_PVT", code) &&
        code.find_first_not_of(" \t") != std::string::npos)
        barcode_ = code;
    else
        barcode_.clear();
    barcode_state_ = 1;
    out = barcode_;
    return 0;
}
