// Autodetection of the local machine's backup devices: each device found
// becomes an autodetect entry (ae) that refers to a backup resource with
// defaults fitting its kind, refined afterwards from the device's inquiry
// data, medium, compression and bootable-tape capability.
//
// Devices are asked through the tape utility (vorn.tape -terse -i for the
// inquiry, -.c for the capabilities, -t for the state) and the query utility
// (vorn.query -terse -i); every node goes onto those command lines as one
// shell-quoted word. The probed nodes are those of the PROBE_FAMILIES table.
// A machine without them finds nothing and gets the null device resource.
#pragma once

#include <string>
#include <vector>

#include "resource/resource.h"

// Bits of ae's flags word.
enum ae_flag { AE_NO_MEDIUM = 1 };

// One detected device. Type and node operations forward to the resource.
class ae {
public:
    ae(resource* r, int iface);
    ~ae();
    ae(const ae&) = delete;
    ae& operator=(const ae&) = delete;

    resource* get_resource() const { return resource_; }
    int get_rtype() const { return resource_->get_rtype(); }
    void set_rtype(int type) { resource_->set_rtype(type); }
    const char* get_cnode() const { return resource_->get_cnode(); }
    void set_cnode(const char* v) { resource_->set_cnode(v); }
    const char* get_dnode() const { return resource_->get_dnode(); }
    void set_dnode(const char* v) { resource_->set_dnode(v); }
    const char* get_nrnode() const { return resource_->get_nrnode(); }
    void set_nrnode(const char* v) { resource_->set_nrnode(v); }
    int get_iface() const { return iface_; }
    void set_iface(int v) { iface_ = v; }
    void mark() { mark_ = 1; }
    int is_marked() const { return mark_; }

    int flags = 0;  // AE_* bits

private:
    resource* resource_;
    int iface_;
    int mark_ = 0;
};

// A new entry for a probed device, or nullptr when the resource manager
// already knows its control or device node, or no resource can be made
// for it (a DVD drive whose capability query fails is dropped). Absent
// nodes are nullptr.
ae* unique_ae(const char* qnode, int type, const char* cnode, const char* dnode,
              const char* nrnode, int iface);
// A new resource of the type the capability query of qnode reports, with
// its CD/DVD command templates, burn-proof flag and speed; nullptr when the
// query cannot start, reports no type or type "other", or fails.
resource* check_emx(const char* qnode);
// Makes sure the resource "NullDevice" on /dev/null is stored.
void make_null_device();

// Product-text predicates of CD/DVD drives: 1 or 0.
int is_dvd(const char* product);
int is_dvd_plus_rw(const char* product);
int is_dvd_ram(const char* product);
int is_dvd_not_ram(const char* product);
int is_dvd_r(const char* product);
int is_cd_rw(const char* product);
int is_cd_r(const char* product);

// Leading and trailing white space removed, each inner run one blank.
int normalise_spaces(std::string& text);
// Every '"' removed.
void strip_quotes(std::string& text);

class unicmd;
// Reply values of the device utilities (NAME="value"): a number read after
// the opening quote (dflt when the line is missing); a text without quotes.
long reply_number(const unicmd& cmd, const char* name, long dflt);
std::string reply_text(const unicmd& cmd, const char* name);

// The device nodes probed, in probing order; "%d" is the unit, 0 to 3.
struct probe_family {
    const char* probe;   // the node that must answer the inquiry
    bool has_query;      // the probed node is also the capability query node
    int type;            // RTYPE_*; RTYPE_CDROM turns into RTYPE_DVD for a DVD drive
    const char* cnode;   // control node
    const char* dnode;   // device node, nullptr for none
    const char* nrnode;  // no-rewind node, nullptr for none
    const char* mnode;   // mount node, nullptr for none
    bool only_alone;     // probed only when the family before it found nothing
};
extern const std::vector<probe_family> PROBE_FAMILIES;
constexpr int PROBE_UNITS = 4;

// 0 when node answers the inquiry with a SCSI level above 0 (product out:
// product, vendor and revision); 1 otherwise.
int probe_device(const std::string& node, std::string* product);
// Probes PROBE_FAMILIES and appends every new entry to entries.
int sco_detect(std::vector<ae*>& entries);

class autodetector {
public:
    autodetector();
    // Detects and refines every device; the null device when none.
    int show();
    int detect() { return sco_detect(entries_); }
    int process_devices();

    int get_count() const { return count_; }
    resource* get_resource(int i) const { return entries_.at(static_cast<size_t>(i))->get_resource(); }
    int get_flags(int i) const { return entries_.at(static_cast<size_t>(i))->flags; }
    int get_notice() const { return notice_; }
    int get_drive_count() const { return drive_count_; }
    int get_changer_count() const { return changer_count_; }
    const std::vector<ae*>& get_entries() const { return entries_; }

private:
    void refine(ae& entry, bool& obdr_saved);

    std::vector<ae*> entries_;
    int notice_ = 0;
    int count_ = 0;
    int drive_count_ = 0;
    int changer_count_ = 0;
};
