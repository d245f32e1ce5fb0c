// Autodetect entries, the capability query with its CD/DVD command
// templates, the null device and the product-text predicates.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "autodetect.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "runner/unicmd.h"

namespace {

// Turns a probed device node into an autodetect entry. unique_ae first drops nodes the resource
// manager already knows, then lets check_emx build a resource from the drive's own capability
// reply, and otherwise falls back to a plain resource of the probed type. check_emx reads the
// reply through reply_number and reply_text and hands CD and DVD drives to set_media_templates.
// Node lookups rely on load_stored_resources having run, which unique_ae and make_null_device see
// to. An entry holds one reference to its resource and releases it in its destructor.
const char* or_unset(const char* v) { return v ? v : "(unset)"; }
bool has(const char* text, const char* needle) { return text && std::strstr(text, needle); }


// Media slots and the capability keys that fill their templates.
enum { SLOT_CDROM = 2, SLOT_CDR = 3, SLOT_CDRW = 4 };
// Writer rows leave read_key null and reader rows leave write_key null, so each table must be
// walked with its own key only.
struct media_keys {
    int slot;
    const char* write_key;  // nullptr: no write template
    const char* read_key;   // nullptr: no read template of its own
    bool format;            // the write key also gives a format template
};
// Write keys first, then read keys, in the order they are tested.
const media_keys WRITERS[] = {
    {SLOT_CDR, "VT_WRITE_CDR", nullptr, false},     {SLOT_CDRW, "VT_WRITE_CDRW", nullptr, true},
    {7, "VT_WRITE_DVDR", nullptr, false},           {9, "VT_WRITE_DVDRW", nullptr, true},
    {6, "VT_WRITE_DVDRAM", nullptr, false},         {8, "VT_WRITE_DVDPRW", nullptr, true},
    {10, "VT_WRITE_DVDPR", nullptr, false},
};
// A single hit in this table also opens the way to the CD read templates in set_media_templates.
const media_keys DVD_READERS[] = {
    {6, nullptr, "VT_READ_DVDRAM", false}, {5, nullptr, "VT_READ_DVDROM", false},
    {7, nullptr, "VT_READ_DVDR", false},   {9, nullptr, "VT_READ_DVDRW", false},
    {8, nullptr, "VT_READ_DVDPRW", false}, {10, nullptr, "VT_READ_DVDPR", false},
};
const char* const READ_TEMPLATE = "%p/vorn.tape -arg %b -r %r";
const char* const DVD_WRITE_TEMPLATE = "%p/vorn.tape -arg %b -w %r";
const char* const DVD_FORMAT_TEMPLATE = "%p/vorn.tape -E %r";

// A missing key reads as 0 and leaves its slot untouched. With VT_WRITE_CDRW at 1 and
// VT_WRITE_DVDR at 0, slot 4 gets the cdrecord write and blank=fast commands, while slot 7 gets
// nothing.
void set_media_templates(resource& r, const unicmd& cmd) {
    const std::string dev = reply_text(cmd, "VT_CDR_DEV");
    const std::string cd_write = "%p/cdrecord dev=" + dev + " %B speed=%s -";
    const std::string cd_format = "%p/cdrecord dev=" + dev + " blank=fast speed=%s";
    for (const auto& m : WRITERS) {
        if (reply_number(cmd, m.write_key, 0) <= 0) continue;
        const bool cd = m.slot == SLOT_CDR || m.slot == SLOT_CDRW;
        r.set_wcmd(m.slot, cd ? cd_write.c_str() : DVD_WRITE_TEMPLATE);
        if (m.format) r.set_fcmd(m.slot, cd ? cd_format.c_str() : DVD_FORMAT_TEMPLATE);
    }
    bool reads_dvd = false;
    for (const auto& m : DVD_READERS) {
        if (reply_number(cmd, m.read_key, 0) <= 0) continue;
        r.set_rcmd(m.slot, READ_TEMPLATE);
        reads_dvd = true;
    }
    // A drive that reads no DVD kind is left without read templates.
    if (reads_dvd) {
        r.set_rcmd(SLOT_CDROM, READ_TEMPLATE);
        if (reply_number(cmd, "VT_READ_CDR", 0) >= 1) r.set_rcmd(SLOT_CDR, READ_TEMPLATE);
        if (reply_number(cmd, "VT_READ_CDRW", 0) >= 1) r.set_rcmd(SLOT_CDRW, READ_TEMPLATE);
    }
    vtrace(TRACE_RESOURCE, "check_emx: setting readonly");
    // Applies to every CD or DVD drive that gets here, including one that has just received write
    // templates.
    r.set_rdonly(1);
    const std::string cap = reply_text(cmd, "VT_CAPT0");
    vtrace(TRACE_RESOURCE, "check_emx: got '%s' as cap", cap.c_str());
    // Only a positive leading number clears volsz; an absent or non-numeric text converts to 0 and
    // leaves it alone.
    if (std::strtol(cap.c_str(), nullptr, 10) > 0) {
        vtrace(TRACE_RESOURCE, "check_emx: setting volsz to 0");
        r.set_volsz(0);
    }
}

// The resources the resource manager of this machine stores, loaded once so
// that a node lookup sees them too.
void load_stored_resources() {
    // Set before the listing is attempted, so a listing that fails is not repeated on later calls.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    std::vector<std::string> names, types;
    if (resource::list(names, types, nullptr, nullptr, nullptr) != 0) return;
    // The two lists run in parallel and the shorter one bounds the loop. The lookup key is the
    // type, an exclamation mark and the name.
    for (size_t i = 0; i < names.size() && i < types.size(); ++i)
        resource::get_resource(types[i] + "!" + names[i]);
}

// The lookup hands back an object for an unknown node too, so exists() decides, and the reference
// is released either way. Null and empty nodes count as unknown, which lets a changer without a
// device node through.
bool known_node(const char* node) {
    if (!node || !*node) return false;
    resource* r = resource::get_resource(node);
    const bool known = r->exists();
    r->release();
    return known;
}

}  // namespace

// Parsing stops at the closing quote, so "12" with its quotes gives 12. dflt stands in for a
// missing key only; a value that is present but has no digits gives 0.
long reply_number(const unicmd& cmd, const char* name, long dflt) {
    const char* v = cmd.get_env(name);
    if (!v) return dflt;
    if (*v == '"') ++v;
    return std::strtol(v, nullptr, 10);
}

// A missing key and an empty value both come back as an empty text, so callers cannot tell them
// apart.
std::string reply_text(const unicmd& cmd, const char* name) {
    const char* v = cmd.get_env(name);
    std::string text = v ? v : "";
    strip_quotes(text);
    return text;
}

// Takes over the caller's reference to r. r must not be null, since its name is read here.
ae::ae(resource* r, int iface) : resource_(r), iface_(iface) {
    vtrace(TRACE_RESOURCE, "ae::ae: setting iface to %d of '%s'", iface, or_unset(r->get_name()));
}

ae::~ae() { resource_->release(); }

// White space only sets a flag, and the blank is written just before the next visible character.
// Trailing space is therefore dropped, and leading space is ignored because out is still empty: "
// A   B " becomes "A B".
int normalise_spaces(std::string& text) {
    std::string out;
    bool gap = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += ' ';
        gap = false;
        out += c;
    }
    if (out.size() > 511) out.resize(511);
    text = out;
    return 0;
}

void strip_quotes(std::string& text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
}

int is_dvd_ram(const char* p) { return has(p, "DVD-RAM"); }
// "DVD-RAM" contains "DVD-R", so it has to be ruled out explicitly.
int is_dvd_r(const char* p) { return has(p, "DVD-R") && !has(p, "DVD-RAM"); }
int is_dvd_not_ram(const char* p) { return has(p, "DVD") && !has(p, "DVD-RAM"); }
int is_dvd_plus_rw(const char* p) {
    return !has(p, "DVD-R") && !has(p, "DVD-RAM") && (has(p, "DVD-RW") || has(p, "DVD+RW"));
}
int is_dvd(const char* p) {
    return is_dvd_ram(p) || is_dvd_plus_rw(p) || is_dvd_r(p) || has(p, "DVD");
}
int is_cd_rw(const char* p) { return has(p, "CD-RW") || has(p, "PX-W8220"); }
// "CD-RW" contains "CD-R", so rewritable drives are excluded here.
int is_cd_r(const char* p) { return has(p, "CD-R") && !is_cd_rw(p); }

resource* check_emx(const char* qnode) {
    init_base_config();
    vtrace(TRACE_RESOURCE, "check_emx: entering '%s'", or_unset(qnode));
    const std::string command =
        shell_word(base_cfg.VORNBIN + "/vorn.tape") + " -terse -.c " + shell_word(qnode ? qnode : "") +
        " 2>/dev/null";
    vtrace(TRACE_RESOURCE, "check_emx: running '%s'", command.c_str());
    unicmd cmd;
    if (cmd.run(get_local_host_name().c_str(), command) != 0) {
        vtrace(TRACE_RESOURCE, "check_emx: failed");
        return nullptr;
    }
    cmd.retrieve_env();
    vtrace(TRACE_RESOURCE, "check_emx: RTYPE=='%s'", or_unset(cmd.get_env("VT_RTYPE")));
    const int type = static_cast<int>(reply_number(cmd, "VT_RTYPE", 0));
    vtrace(TRACE_RESOURCE, "check_emx: rtype==%d", type);
    const long burnproof = reply_number(cmd, "VT_BURNPROOF", 0);
    // The default of -1 keeps a missing speed from being stored, as only values above 0 are set.
    const long speed = reply_number(cmd, "VT_WRITE_SPEED", -1);
    if (type <= RTYPE_NONE || type > RTYPE_DVD) {
        vtrace(TRACE_RESOURCE, "check_emx: vorn.emx didn't get a device type (%d)", type);
        cmd.wait();
        return nullptr;
    }
    if (type == RTYPE_OTHER) {
        vtrace(TRACE_RESOURCE, "check_emx: exiting for RTYPE_OTHER");
        cmd.wait();
        return nullptr;
    }
    vtrace(TRACE_RESOURCE, "check_emx: creating new resource %d", type);
    resource* r = resource::create_new_resource(nullptr, type);
    vtrace(TRACE_RESOURCE, "check_emx: r1==%lx", reinterpret_cast<unsigned long>(r));
    if (r) {
        r->set_rtype(type);
        if (type == RTYPE_CDROM || type == RTYPE_DVD) set_media_templates(*r, cmd);
        if (burnproof != 0) r->set_burnproof(1);
        if (speed > 0) r->set_speed(static_cast<int>(speed));
    }
    vtrace(TRACE_RESOURCE, "check_emx: waiting");
    // The exit status is known only now, after the resource was built from the reply, so a failing
    // command means the new resource must be released again.
    if (cmd.wait() != 0) {
        vtrace(TRACE_RESOURCE, "check_emx: wait returned nonzero!");
        if (r) r->release();
        return nullptr;
    }
    vtrace(TRACE_RESOURCE, "check_emx: done");
    return r;
}

ae* unique_ae(const char* qnode, int type, const char* cnode, const char* dnode,
              const char* nrnode, int iface) {
    vtrace(TRACE_RESOURCE, "unique_ae: entering q=='%s' c=='%s' d=='%s' n=='%s' s==%d",
           or_unset(qnode), or_unset(cnode), or_unset(dnode), or_unset(nrnode), iface);
    load_stored_resources();
    if (known_node(cnode)) {
        vtrace(TRACE_RESOURCE, "unique_ae: cn duplicate");
        return nullptr;
    }
    if (known_node(dnode)) {
        vtrace(TRACE_RESOURCE, "unique_ae: dn duplicate");
        return nullptr;
    }
    resource* r = nullptr;
    if (qnode) {
        vtrace(TRACE_RESOURCE, "unique_ae: querying");
        // A type in the capability reply takes precedence over the probed one. Without a resource
        // from the query, types other than RTYPE_DVD go on to the default below.
        r = check_emx(qnode);
        if (!r && type == RTYPE_DVD) return nullptr;
    }
    if (!r) {
        if (type == RTYPE_NONE) return nullptr;
        vtrace(TRACE_RESOURCE, "unique_ae: creating as default, type==%d", type);
        r = resource::create_new_resource(nullptr, type);
        vtrace(TRACE_RESOURCE, "unique_ae: creating as default, r1==%lx",
               reinterpret_cast<unsigned long>(r));
        if (!r) return nullptr;
        r->set_rtype(type);
        vtrace(TRACE_RESOURCE, "unique_ae: creating as default, done");
    }
    vtrace(TRACE_RESOURCE, "auto_ent: setting cnode of '%s' to '%s'", or_unset(r->get_name()),
           or_unset(cnode));
    // Set for both kinds of resource, since neither check_emx nor the default path fills in the
    // nodes.
    r->set_cnode(cnode);
    r->set_dnode(dnode);
    r->set_nrnode(nrnode);
    vtrace(TRACE_RESOURCE, "unique_ae: done, r1==%lx", reinterpret_cast<unsigned long>(r));
    return new ae(r, iface);
}

void make_null_device() {
    load_stored_resources();
    resource* r = resource::get_resource("/dev/null");
    // A stored resource for /dev/null is left exactly as it is; the defaults are written and saved
    // only when there is none.
    if (!r->exists()) {
        r->set_name("NullDevice");
        r->set_rtype(RTYPE_OTHER);
        r->set_eblk(64);
        r->set_dbuf(1);
        r->set_desc("Throws Out Data");
        r->set_part(-1);
        r->set_tblk(0);
        r->set_comp(0);
        r->set_dnode("/dev/null");
        r->set_cnode(nullptr);
        r->set_nrnode(nullptr);
        r->set_volsz(0);
        r->set_appendable(1);
        r->set_locth(-1);
        r->save();
    }
    r->release();
}
