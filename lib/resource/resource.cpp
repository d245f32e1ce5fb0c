// Resource objects: the process-wide list, construction from an id, the
// per-type defaults and the accessors with side effects.
#include "resource/resource.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/base.h"

namespace {

// Indexed by type code, so the order must follow the RTYPE_ values. Entry 0 also serves codes out
// of range.
const char* const TYPE_WORDS[] = {"(none)", "changer", "tape", "cdrom", "other", "dvd"};

// Every resource of the process, in construction order. Resources live
// until the process ends, so the list is never destroyed either.
std::vector<resource*>& all_resources() {
    static auto* list = new std::vector<resource*>;
    return *list;
}

std::string lower(std::string s) {
    for (char& ch : s) ch = char(tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Splits name at its first '!' into type word and device when that is a
// type!device name; false otherwise.
bool split_type(const std::string& name, std::string& type_word, std::string& device) {
    // "Tape!/dev/x" gives "tape" and "/dev/x". The word is lowercased to match TYPE_WORDS, and any
    // further '!' stays in the device.
    size_t bang = name.find('!');
    if (bang == std::string::npos) return false;
    type_word = lower(name.substr(0, bang));
    device = name.substr(bang + 1);
    return true;
}

}  // namespace

const char* resource_type_word(int type) {
    return type >= 0 && type < int(std::size(TYPE_WORDS)) ? TYPE_WORDS[type] : TYPE_WORDS[0];
}

int resource_type_of_word(const std::string& word) {
    for (int i = 1; i < int(std::size(TYPE_WORDS)); ++i)
        if (word == TYPE_WORDS[i]) return i;
    return RTYPE_NONE;
}

resource* resource::get_resource(const std::string& id) {
    init_base_config();
    std::string machine, name = id;
    size_t colon = id.find(':');
    if (colon != std::string::npos) {
        machine = lower(id.substr(0, colon));
        name = id.substr(colon + 1);
    }
    if (machine.empty()) machine = get_local_host_name();
    std::string type_word, device;
    // The type word is dropped, so ids that differ only in type find the same resource.
    if (split_type(name, type_word, device)) name = device;
    for (resource* r : all_resources()) {
        // A resource with no machine is not ruled out by host and can still match by name or node.
        if (r->machine_ && !same_host(*r->machine_, machine)) continue;
        if ((r->name_ && *r->name_ == name) || (r->cnode_ && *r->cnode_ == name) ||
            (r->dnode_ && *r->dnode_ == name))
            return r;
    }
    // The constructor adds the object to the list, which is how later lookups can find it.
    return new resource(id.c_str());
}

int resource::rar(const char* host) {
    // Resources without a machine are refreshed only when host is null.
    for (resource* r : all_resources())
        if (!host || (r->machine_ && same_host(*r->machine_, host))) r->recache_resource();
    return 0;
}

resource::resource(const char* id) {
    // Must come before apply_type_defaults(), which compares and resets state of its own.
    std::fill(std::begin(authorized_), std::end(authorized_), -1);
    apply_type_defaults();
    init_base_config();
    // Registration precedes the id check, so a resource built without an id is listed as well.
    all_resources().push_back(this);
    if (!id || !*id) return;
    parse_id(id);
    // Keeps the name as parsed, before recache_resource() runs.
    saved_name_ = name_;
    recache_resource();
    // With no reply, a name that looks like a path is taken as the device node itself; rfind()
    // with position 0 is a plain prefix test.
    if (retcode_ == RESOURCE_NO_REPLY && name_ &&
        (name_->rfind("/", 0) == 0 || name_->rfind("./", 0) == 0))
        dnode_ = name_;
}

resource::~resource() {
    auto& list = all_resources();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void resource::parse_id(const std::string& id) {
    // Leading colons are skipped. For an id of colons only, the search yields npos, and min()
    // turns that into the length so that substr() returns "" instead of throwing.
    std::string rest = id.substr(std::min(id.find_first_not_of(':'), id.size()));
    size_t colon = rest.find(':');
    std::string name;
    // A colon at the very end does not mark a machine: "drive:" is the name "drive" on the local
    // host.
    if (colon == std::string::npos || colon + 1 == rest.size()) {
        name = rest.substr(0, colon);
        machine_ = get_local_host_name();
    } else {
        machine_ = lower(rest.substr(0, colon));
        name = rest.substr(colon + 1);
    }
    std::string type_word, device;
    if (split_type(name, type_word, device)) {
        // An unknown type word sets RTYPE_NONE but is still cut from the name.
        set_rtype(resource_type_of_word(type_word));
        name = device;
    }
    name_ = name;
}

void resource::set_rtype(int type) {
    // Changing the type also wipes the command templates of every slot through
    // apply_type_defaults(), so templates have to be set after the type.
    rtype_ = type >= RTYPE_NONE && type <= RTYPE_DVD ? type : RTYPE_NONE;
    apply_type_defaults();
}

void resource::apply_type_defaults() {
    // Remembered so that authorized_ is reset only when the new type really changes the interface.
    const int old_iface = iface_;
    for (auto& s : slots_) s.clear();
    ldly_ = 0;
    nowait_ = 0;
    if (rtype_ != RTYPE_CHANGER) settle_ = 0;
    // Each case sets only some of the fields; the others keep their values. A CD-ROM turned into a
    // tape still has speed_ 16.
    switch (rtype_) {
        case RTYPE_CHANGER:
            barcode_support_ = 0, rdonly_ = 1, postload_ = 0, preunload_ = 0, tapealert_ = 0,
            wd_ = 0;
            iface_ = IFACE_SCSI;
            break;
        case RTYPE_TAPE:
            cdwbuf_ = 0, seek_ = 0, rdonly_ = 0, appendable_ = 1, tblk_ = -1, tapealert_ = 0,
            wd_ = 0;
            locth_ = -1, iface_ = IFACE_SCSI, dbuf_ = 1, volsz_ = 0, eblk_ = 64, comp_ = 1;
            break;
        case RTYPE_CDROM:
        case RTYPE_DVD: {
            // The two optical types differ only in seek_, wd_ and volsz_.
            const bool dvd = rtype_ == RTYPE_DVD;
            cdwbuf_ = 2048, rdonly_ = 1, seek_ = dvd ? 0 : 1, appendable_ = 1, burnproof_ = 0;
            speed_ = 16, tblk_ = 2048, tapealert_ = -1, wd_ = dvd ? 1 : 0, locth_ = 0;
            iface_ = IFACE_SCSI, dbuf_ = 1, volsz_ = dvd ? 4472832 : 665984, eblk_ = 64, comp_ = 0;
            break;
        }
        case RTYPE_OTHER:
            cdwbuf_ = 0, rdonly_ = 0, seek_ = 1, appendable_ = 1, tblk_ = -1, tapealert_ = -1,
            wd_ = 0;
            locth_ = -1, iface_ = IFACE_OTHER, dbuf_ = 1, volsz_ = 0, eblk_ = 64, comp_ = 2;
            break;
        default:
            cdwbuf_ = 0, rdonly_ = 0, volsz_ = 0, eblk_ = 64, seek_ = 0, appendable_ = 1,
            tblk_ = -1;
            burnproof_ = 0, speed_ = 0, wd_ = 0, iface_ = IFACE_OTHER;
            break;
    }
    if (iface_ != old_iface) reset_authorized();
}

void resource::set_iface(int v) {
    // Compared before the assignment, since afterwards the change could no longer be seen.
    if (v != iface_) reset_authorized();
    iface_ = v;
}

void resource::set_assoc(const char* changer_id, const char* drive_element) {
    // The changer and its drive element are kept as a pair: if either is null, both are cleared.
    if (!changer_id || !drive_element) {
        chgresc_.reset();
        chgdte_.reset();
        return;
    }
    chgresc_ = changer_id;
    chgdte_ = drive_element;
}

void resource::reset_authorized() {
    std::fill(std::begin(authorized_), std::end(authorized_), -1);
}

std::string resource::get_id() const {
    if (!machine_ || !name_) return std::string("localhost:") + get_type_word() + "!unknown";
    // Machines of the local domain are shown by their host part alone.
    std::string machine = *machine_;
    const std::string& local = get_local_host_name();
    size_t dot = local.find('.');
    if (dot != std::string::npos) {
        // The domain keeps its leading dot, so only whole labels are cut: on host "one.lab",
        // machine "two.lab" becomes "two" while "twolab" stays. A machine equal to the bare domain
        // is left alone, as its host part would be empty.
        const std::string domain = local.substr(dot);
        if (machine.size() > domain.size() &&
            machine.compare(machine.size() - domain.size(), domain.size(), domain) == 0)
            machine.erase(machine.size() - domain.size());
    }
    // This is the machine:type!name form that parse_id() takes apart again.
    return machine + ":" + get_type_word() + "!" + *name_;
}

bool resource::exists() const {
    // An unset version_ counts as not existing, as does any non-zero retcode_.
    return version_ && *version_ == "1" && rtype_ != RTYPE_NONE && retcode_ == 0;
}

bool resource::is_read_only(int slot) const {
    // For slot 0 no template is consulted. In slots 1 to 14 a write template lifts the read-only
    // setting for that medium alone.
    if (slot == 0) return rdonly_ != 0;
    if (slot < 0 || slot >= MEDIA_SLOTS) return rdonly_ != 0;
    return rdonly_ && slots_[slot].templates[TEMPLATE_WRITE].empty();
}

bool resource::can_write_media() const {
    if (rtype_ != RTYPE_CDROM && rtype_ != RTYPE_DVD) return false;
    // A read-only drive still counts as a writer once any slot has a write template.
    if (!rdonly_) return true;
    return std::any_of(std::begin(slots_), std::end(slots_),
                       [](const media_slot& s) { return !s.templates[TEMPLATE_WRITE].empty(); });
}
