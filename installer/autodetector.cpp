// The device autodetector: probing the device nodes and refining each
// detected device's resource from what the device says about itself.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "autodetect.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "runner/unicmd.h"

// The device nodes of the systems the suite detects devices on. A machine
// without any of them detects nothing.
const std::vector<probe_family> PROBE_FAMILIES = {
    {"/dev/xStp%d", true, RTYPE_TAPE, "/dev/xStp%d", "/dev/rStp%d", "/dev/nrStp%d", nullptr, false},
    {"/dev/xct%d", false, RTYPE_TAPE, "/dev/xct%d", "/dev/rct%d", "/dev/nrct%d", nullptr, true},
    {"/dev/Sjk%d", true, RTYPE_CHANGER, "/dev/Sjk%d", nullptr, nullptr, nullptr, false},
    {"/dev/rcd%d", true, RTYPE_CDROM, "/dev/rcd%d", "/dev/cd%d", "/dev/cd%d", "/dev/cd%d", false},
};

namespace {

// Replaces each "%d" with the unit number and copies everything else, so "/dev/nrStp%d" with unit
// 2 gives "/dev/nrStp2". A null format gives an empty string, which or_null turns back into a null
// pointer for unique_ae.
std::string unit_node(const char* format, int unit) {
    if (!format) return "";
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(unit);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
// The pointer belongs to s and is valid only while s lives unchanged.
const char* or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// The two words may stand anywhere in the text and in either order, but their case must match.
bool contains(const std::string& text, const char* a, const char* b) {
    return text.find(a) != std::string::npos && text.find(b) != std::string::npos;
}

// Settings of known models, tested in order on the description.
struct model_settings {
    // Compared with the resource's own type, so a tape drive does not pick up a changer's settings
    // even if the words match.
    int rtype;
    const char* word1;
    const char* word2;
    int postload, preunload, load_delay, defer_dp;  // -1: unchanged
};
const model_settings MODELS[] = {
    {RTYPE_CHANGER, "SPECTRA", "215", 1, -1, 5, -1},
    {RTYPE_CHANGER, "FastStor", "DLT", 1, 1, 5, -1},
    {RTYPE_CHANGER, "EXABYTE", "EXB-", 1, 1, 0, -1},
    {RTYPE_CHANGER, "Exabyte", "EZ17", 1, 1, 0, -1},
    {RTYPE_CHANGER, "Exabyte", "AutoPak", 1, 1, 0, -1},
    {RTYPE_TAPE, "EXABYTE", "Mammoth2", -1, -1, -1, 1},
};

// The first row that fits ends the search, so row order matters once rows overlap. A changer
// described as "EXABYTE EXB-210" gets postload 1, preunload 1 and a load delay of 0, while
// defer_dp stays as it was; 0 is a real setting and only -1 means skip.
void apply_model(resource& r, const std::string& desc) {
    for (const auto& m : MODELS) {
        if (r.get_rtype() != m.rtype || !contains(desc, m.word1, m.word2)) continue;
        if (m.postload >= 0) r.set_postload(m.postload);
        if (m.preunload >= 0) r.set_preunload(m.preunload);
        if (m.load_delay >= 0) r.set_ldly(m.load_delay);
        if (m.defer_dp >= 0) r.set_defer_dp(m.defer_dp);
        return;
    }
}

void enable_obdr_popup() {
    pconfig* vars = vorn_vars::get_vorn_vars(get_local_host_name().c_str());
    vars->set_value("ENABLE_OBDR_POPUP", "YES");
    vars->save();
    pconfig::free_pconfig(vars);
}

}  // namespace

// Reads base_cfg.VORNBIN without initialising it; the autodetector constructor does that, and any
// other caller must have done so before.
int probe_device(const std::string& node, std::string* product) {
    struct stat st;
    // A node that does not exist is turned down here without starting a command.
    if (::stat(node.c_str(), &st) != 0) return 1;
    unicmd cmd;
    const std::string command =
        shell_word(base_cfg.VORNBIN + "/vorn.tape") + " -terse -i " + shell_word(node) + " 2>/dev/null";
    if (cmd.run("localhost", command) != 0) return 1;
    cmd.retrieve_env();
    const char* level = cmd.get_env("VT_SCSILEV");
    // Filled before the checks below, so product may hold text even when 1 is returned.
    if (product) {
        *product = reply_text(cmd, "VT_PRODUCT");
        for (const char* key : {"VT_VENDOR", "VT_REVISION"})
            if (cmd.get_env(key)) *product += " " + reply_text(cmd, key);
    }
    const long scsi_level = reply_number(cmd, "VT_SCSILEV", 0);
    const std::string level_text = level ? level : "(unset)";
    const int status = cmd.wait();
    if (status != 0) {
        vtrace(TRACE_RESOURCE, "sco_detect: wait == %d", status);
        return 1;
    }
    if (scsi_level > 0) return 0;
    vtrace(TRACE_RESOURCE, "sco_detect: s=='%s'", level_text.c_str());
    return 1;
}

int sco_detect(std::vector<ae*>& entries) {
    bool previous_found = false;
    for (const auto& f : PROBE_FAMILIES) {
        // The xct nodes are tried only if no xStp node answered. The flag is cleared on a skip, so
        // it describes the family just before and nothing earlier.
        if (f.only_alone && previous_found) {
            previous_found = false;
            continue;
        }
        bool found = false;
        for (int unit = 0; unit < PROBE_UNITS; ++unit) {
            const std::string probe = unit_node(f.probe, unit);
            std::string product;
            if (probe_device(probe, &product) != 0) continue;
            // Set as soon as the node answers, even if unique_ae then rejects it as known. An
            // already configured xStp drive therefore still keeps the xct family from being
            // probed.
            found = true;
            const std::string cnode = unit_node(f.cnode, unit), dnode = unit_node(f.dnode, unit);
            const std::string nrnode = unit_node(f.nrnode, unit), mnode = unit_node(f.mnode, unit);
            vtrace(TRACE_RESOURCE, "sco_detect: adding '%s' '%s'", cnode.c_str(), dnode.c_str());
            int type = f.type;
            // Decided before unique_ae, which treats a failed capability query differently for
            // RTYPE_DVD than for RTYPE_CDROM.
            if (type == RTYPE_CDROM && is_dvd(product.c_str())) type = RTYPE_DVD;
            ae* e = unique_ae(f.has_query ? probe.c_str() : nullptr, type, or_null(cnode),
                              or_null(dnode), or_null(nrnode), IFACE_SCSI);
            if (!e) continue;
            if (!mnode.empty()) e->get_resource()->set_mnode(mnode.c_str());
            entries.push_back(e);
        }
        previous_found = found;
    }
    return 0;
}

autodetector::autodetector() { init_base_config(); }

int autodetector::show() {
    sync();
    sync();
    sleep(1);
    vtrace(TRACE_RESOURCE, "as::show(); before autodetect_devices");
    detect();
    vtrace(TRACE_RESOURCE, "as::show(); before process_devices");
    process_devices();
    vtrace(TRACE_RESOURCE, "as::show(); after process_devices()");
    // The null device is stored with the resource manager but not added to entries_, so count_ is
    // 0 in this case.
    if (entries_.empty()) make_null_device();
    count_ = static_cast<int>(entries_.size());
    return 0;
}

int autodetector::process_devices() {
    vtrace(TRACE_RESOURCE, "process_devices(): entering, ae[0]==0x%lx",
           reinterpret_cast<unsigned long>(entries_.empty() ? nullptr : entries_[0]));
    // Shared by all refine calls of one pass, so the popup setting is written at most once however
    // many drives report it.
    bool obdr_saved = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        vtrace(TRACE_RESOURCE, "process_devices(): top of loop, i==%zu", i);
        refine(*entries_[i], obdr_saved);
    }
    return 0;
}

void autodetector::refine(ae& entry, bool& obdr_saved) {
    resource& r = *entry.get_resource();
    // Read from the resource, not from the probe table, because the capability query may have
    // changed it.
    const int type = r.get_rtype();
    // The control node is preferred, then the device node.
    const std::string node = r.get_cnode() ? r.get_cnode() : r.get_dnode() ? r.get_dnode() : "";
    const bool may_query = (r.get_authorized(0) & ACCESS_QUERY) != 0;

    // These values stand when querying is not authorised: the description becomes "Non-SCSI
    // Device" and a medium is assumed. If the query cannot start, the product is cleared instead.
    std::string product = "Non-SCSI Device", vendor, revision;
    long medium = 1;
    if (may_query) {
        unicmd q;
        if (q.run("localhost", shell_word(base_cfg.VORNBIN + "/vorn.query") + " -terse -i " +
                                   shell_word(node)) == 0) {
            q.retrieve_env();
            product = reply_text(q, "VT_PRODUCT") + " ";
            vendor = reply_text(q, "VT_VENDOR") + " ";
            revision = reply_text(q, "VT_REVISION") + " ";
            medium = reply_number(q, "VT_MEDIA", 1);
            q.wait();
        } else {
            product.clear();
        }
    }
    if (type == RTYPE_CDROM || type == RTYPE_DVD) notice_ = 1;
    r.set_comp(2);
    r.set_dbuf(1);

    // Changers are left out, so one reporting no medium still goes through the state query below.
    const bool takes_medium =
        type == RTYPE_TAPE || type == RTYPE_CDROM || type == RTYPE_DVD || type == RTYPE_OTHER;
    if (may_query && medium == 0 && takes_medium) {
        entry.flags |= AE_NO_MEDIUM;
    } else {
        unicmd t;
        if (t.run("localhost", shell_word(base_cfg.VORNBIN + "/vorn.tape") + " -terse -t " +
                                   shell_word(node)) == 0) {
            t.retrieve_env();
            if (t.get_env("VT_COMPRESSION")) {
                long comp = reply_number(t, "VT_COMPRESSION", 0);
                // A negative number such as -1 has its lowest bit set and would otherwise pass for
                // compression switched on.
                if (comp < 0) comp = 0;
                // Only the lowest bit counts: 1 and 3 set comp to 1, while 0 and 2 set it to 2.
                if (comp & 1) {
                    r.set_comp(1);
                    if (type == RTYPE_TAPE && r.get_iface() == IFACE_SCSI && r.get_locth() == -1)
                        r.set_locth(30);
                } else {
                    r.set_comp(2);
                }
            }
            if (const char* robdr_text = t.get_env("VT_ROBDR")) {
                vtrace(TRACE_RESOURCE, "auto_scan: robdr == '%s'", robdr_text);
                const long robdr = reply_number(t, "VT_ROBDR", 0);
                // Any positive value raises the notice, but only bits 1 and 2 lead to the popup
                // setting: a value of 4 does the first and not the second.
                if (robdr > 0) notice_ = 1;
                if (robdr & 1) vtrace(TRACE_RESOURCE, "auto_scan: found obdr");
                if (robdr & 2) vtrace(TRACE_RESOURCE, "auto_scan: found drt");
                if ((robdr & 3) && !obdr_saved) {
                    enable_obdr_popup();
                    obdr_saved = true;
                }
            }
            t.wait();
        }
    }
    r.set_iface(entry.get_iface());
    // Comes after the state query so that it overrides whatever compression was set above;
    // RTYPE_DVD keeps its value.
    if (type == RTYPE_CDROM) r.set_comp(0);

    // Each queried part ends in a blank, so the parts stay separate words, and normalise_spaces
    // removes the surplus: "ACME ", "T100 " and "1.0 " give "ACME T100 1.0".
    std::string desc = vendor + product + revision;
    normalise_spaces(desc);
    vtrace(TRACE_RESOURCE, "auto_scan: desc is '%s'", desc.c_str());
    r.set_desc(desc.c_str());
    // Has to follow the normalising, as the model words are looked up in the finished description.
    apply_model(r, desc);
    // Everything that is not a changer counts as a drive, RTYPE_OTHER included. The counters are
    // not reset here, so another pass over the same entries adds to them.
    if (type == RTYPE_CHANGER)
        ++changer_count_;
    else
        ++drive_count_;
}
