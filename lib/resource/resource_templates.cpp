// The command templates of a resource's media slots and their expansion.
#include "base/base.h"
#include "resource/resource.h"
#include "resource/utility.h"

namespace {
// get_template returns a reference, so the empty answer must be an object that outlives the call.
const std::string NO_TEMPLATE;
}

const char* resource::compute_command(const resource& r, std::string& out, const std::string& tmpl,
                                      int mode) {
    template_values values;
    values.burnproof = r.burnproof_;
    values.speed = r.speed_;
    values.eblk = r.eblk_;
    values.machine = r.machine_ ? *r.machine_ : "";
    values.name = r.name_ ? *r.name_ : "";
    // Passes the lookup itself instead of a path, so a failed lookup can come back as no_bin. The
    // captured reference is good because r outlives this call.
    values.vornbin = [&r](std::string& bin) { return r.machine_bin(bin); };
    switch (expand_template(tmpl, template_mode(mode), values, out)) {
        case expand_status::ok:
            vtrace(TRACE_RESOURCE, "compute_command: '%s'", out.c_str());
            // The pointer leads into out and holds only until that string is changed or destroyed.
            return out.c_str();
        case expand_status::overflow:
            vtrace(TRACE_ALWAYS, "compute_command: '%s' expands past %zu characters", tmpl.c_str(),
                   COMMAND_LINE_MAX);
            return nullptr;
        case expand_status::no_bin:
            vtrace(TRACE_ALWAYS, "compute_command: no bin directory for '%s'", tmpl.c_str());
            return nullptr;
        case expand_status::empty:
            break;
    }
    return nullptr;
}

// Expands on first use and keeps the result in the slot, where an empty string means not expanded
// yet. Setters such as set_speed do not touch a kept expansion; storing the template again drops
// it.
const char* resource::expansion(int slot, int mode) {
    if (slot < 0 || slot >= MEDIA_SLOTS) return nullptr;
    media_slot& s = slots_[slot];
    if (!s.expanded[mode].empty()) return s.expanded[mode].c_str();
    if (s.templates[mode].empty()) return nullptr;
    return compute_command(*this, s.expanded[mode], s.templates[mode], mode);
}

const char* resource::get_wcmd(int slot) {
    return expansion(slot, TEMPLATE_WRITE);
}
const char* resource::get_rcmd(int slot) {
    return expansion(slot, TEMPLATE_READ);
}
const char* resource::get_fcmd(int slot) {
    return expansion(slot, TEMPLATE_FORMAT);
}

// Both checks come before any change, so a refused template leaves the old one and its expansion
// in place. Storing clears the expansion of this mode only, and the next get call builds it from
// the new text.
static const char* store_template(media_slot* slots, int slot, int mode, const char* tmpl) {
    if (slot < 0 || slot >= MEDIA_SLOTS) return nullptr;
    std::string value = tmpl ? tmpl : "";
    if (value.size() > TEMPLATE_MAX) return nullptr;
    slots[slot].templates[mode] = value;
    slots[slot].expanded[mode].clear();
    return slots[slot].templates[mode].c_str();
}

const char* resource::set_wcmd(int slot, const char* tmpl) {
    return store_template(slots_, slot, TEMPLATE_WRITE, tmpl);
}
const char* resource::set_rcmd(int slot, const char* tmpl) {
    return store_template(slots_, slot, TEMPLATE_READ, tmpl);
}
const char* resource::set_fcmd(int slot, const char* tmpl) {
    return store_template(slots_, slot, TEMPLATE_FORMAT, tmpl);
}

const std::string& resource::get_template(int slot, int mode) const {
    // The mode is a plain number from the caller and indexes the array directly, so it is checked
    // along with the slot.
    if (slot < 0 || slot >= MEDIA_SLOTS || mode < 0 || mode > 2) return NO_TEMPLATE;
    return slots_[slot].templates[mode];
}
