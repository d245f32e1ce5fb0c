// Backup resources: the in-process copy of one device's description (tape
// drive, autochanger, CD/DVD writer, plain file) as the outside resource
// manager `vorn.resmgr` of the device's machine keeps it, with the
// operations that write a changed description back, delete it, list the
// resources of a machine, work out what the current user may do with the
// device and read the barcode of the medium in an autochanger drive.
//
// Resources are named machine:name (a missing machine is the local host);
// a name of the form type!device also gives the type. Objects are shared:
// resource::get_resource hands out the one object per id for the life of the
// process. Every utility runs on the resource's machine through the command
// runner, from that machine's bin directory, with every value on its command
// line shell-quoted.
//
// A resource exists when the resource manager knows it: version "1", a type,
// and return code 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "resource/command_template.h"

// Resource types; the type word names the type in ids and on the resource
// manager's command line.
enum resource_type {
    RTYPE_NONE = 0,
    RTYPE_CHANGER = 1,
    RTYPE_TAPE = 2,
    RTYPE_CDROM = 3,
    RTYPE_OTHER = 4,
    RTYPE_DVD = 5
};
const char* resource_type_word(int type);            // "(none)" for an unknown number
int resource_type_of_word(const std::string& word);  // 0 for an unknown word

// Interface numbers.
enum resource_iface { IFACE_SCSI = 0, IFACE_IDE = 1, IFACE_OTHER = 2 };

// Access bits of resource::get_authorized.
enum resource_access {
    ACCESS_READ = 1,           // read media
    ACCESS_WRITE = 2,          // write media
    ACCESS_SETTINGS = 4,       // change block size, compression, partition
    ACCESS_DEVICE_STATE = 8,   // read the device state through the tape utility
    ACCESS_ROOT = 16,          // granted to root only
    ACCESS_CHECK_MEDIUM = 32,  // check the medium
    ACCESS_QUERY = 64,         // query the device through the query utility
};

// retcode before the resource manager answered.
constexpr int RESOURCE_NO_REPLY = 23;

class resource {
public:
    // The shared object for id (machine:name, machine:type!device, name),
    // constructed on first use. Never nullptr.
    static resource* get_resource(const std::string& id);
    // Reloads every shared resource of host (nullptr: all). Returns 0.
    static int rar(const char* host);
    // Asks the resource manager of machine (nullptr: local host) for a free
    // name of the type: the shared object for it, or nullptr without a name.
    static resource* create_new_resource(const char* machine, int type);
    // Lists the resources of machine (nullptr: "localhost"): names and type
    // words, with descs given also descriptions. filter: nullptr or a word
    // of the resource manager ("archive" for drives, a type word). Returns
    // the listing's exit status, 1 when it could not be started (lists
    // empty).
    static int list(std::vector<std::string>& names, std::vector<std::string>& types,
                    const char* filter, const char* machine, std::vector<std::string>* descs);
    // Expands tmpl for r in the given mode into out: out.c_str(), or nullptr
    // when the expansion is empty, too long (COMMAND_LINE_MAX; reported on
    // the trace stream whatever its mask) or needs an unknown bin directory.
    static const char* compute_command(const resource& r, std::string& out, const std::string& tmpl,
                                       int mode);

    // Shares the process-wide list; prefer get_resource. id nullptr or ""
    // makes an empty resource; otherwise the description is loaded.
    explicit resource(const char* id);
    virtual ~resource();
    resource(const resource&) = delete;
    resource& operator=(const resource&) = delete;

    // Reloads the description from the resource manager. Returns 0.
    int recache_resource();
    // Writes the description back: 0, or the first failing command's exit
    // status (1 when a command could not be started).
    int save();
    // Removes the resource from the resource manager: 0; 1 when it does not
    // exist; else the delete command's exit status.
    int destroy();
    // Appends a dated entry to the device log of an existing resource.
    void log(const std::string& message);
    void add_log(const std::string& message) { log(message); }

    // Access bits (resource_access) of the current user for the slot.
    int get_authorized(int slot);
    void reset_authorized();

    // 0 with the barcode of the medium in this changer drive (possibly
    // empty) in out; 1 with out empty when none is available. Asked once.
    int get_barcode(std::string& out);
    void clear_barcode() { barcode_state_ = 0; }

    // "machine:typeword!name" (a machine of the local host's domain without
    // that domain), or "localhost:typeword!unknown" without machine or name.
    std::string get_id() const;
    bool exists() const;
    bool is_read_only(int slot) const;
    bool can_write_media() const;
    // SCSI level, asked of the tape utility on first use.
    int get_scsi_level();
    int lock(int mode, int a, int b) { return 0; }
    int unlock() { return 0; }
    void retain() {}
    void release() {}

    // --- Command templates (command_template.h) ---
    // The expanded command of the slot, or nullptr (slot outside 0 to 14,
    // no template, an expansion that is empty or failed).
    const char* get_wcmd(int slot);
    const char* get_rcmd(int slot);
    const char* get_fcmd(int slot);
    // Store a template (nullptr: empty) and forget the slot's expansion of
    // that kind; the stored template, or nullptr when the slot is outside
    // 0 to 14 or the template longer than TEMPLATE_MAX (nothing stored).
    const char* set_wcmd(int slot, const char* tmpl);
    const char* set_rcmd(int slot, const char* tmpl);
    const char* set_fcmd(int slot, const char* tmpl);
    // The stored template (empty when none) of a kind (template_mode).
    const std::string& get_template(int slot, int mode) const;

    // --- Accessors ---
    // Texts are nullptr when unset.
    const char* get_version() const { return c(version_); }
    const char* get_machine() const { return c(machine_); }
    const char* get_name() const { return c(name_); }
    const char* get_dnode() const { return c(dnode_); }
    const char* get_cnode() const { return c(cnode_); }
    const char* get_nrnode() const { return c(nrnode_); }
    const char* get_mnode() const { return c(mnode_); }
    const char* get_desc() const { return c(desc_); }
    const char* get_rewind() const { return c(rewind_); }
    const char* get_chgresc() const { return c(chgresc_); }
    const char* get_chgdte() const { return c(chgdte_); }
    const char* get_hdbuf_fname() const { return c(hdbuf_fname_); }
    void set_name(const char* v) { name_ = t(v); }
    void set_dnode(const char* v) { dnode_ = t(v); }
    void set_cnode(const char* v) { cnode_ = t(v); }
    void set_nrnode(const char* v) { nrnode_ = t(v); }
    void set_mnode(const char* v) { mnode_ = t(v); }
    void set_desc(const char* v) { desc_ = t(v); }
    void set_hdbuf_fname(const char* v) { hdbuf_fname_ = v && *v ? t(v) : std::nullopt; }
    // Both copied, or both cleared when either is nullptr.
    void set_assoc(const char* changer_id, const char* drive_element);

    int get_rtype() const { return rtype_; }
    const char* get_type_word() const { return resource_type_word(rtype_); }
    // Sets the type and applies its defaults (clearing the templates).
    void set_rtype(int type);
    int get_retcode() const { return retcode_; }
    int get_xport() const { return xport_; }
    int get_is_local() const { return is_local_; }

    int get_part() const { return part_; }
    void set_part(int v) { part_ = v; }
    int get_comp() const { return comp_; }
    void set_comp(int v) { comp_ = v; }
    long get_volsz() const { return volsz_; }
    void set_volsz(long v) { volsz_ = v; }
    long get_eblk() const { return eblk_; }
    void set_eblk(long v) { eblk_ = v; }
    long get_tblk() const { return tblk_; }
    void set_tblk(long v) { tblk_ = v; }
    long get_locth() const { return locth_; }
    void set_locth(long v) { locth_ = v; }
    int get_iface() const { return iface_; }
    void set_iface(int v);  // a change resets the authorisation cache
    long get_cdwbuf() const { return cdwbuf_; }
    void set_cdwbuf(long v) { cdwbuf_ = v; }
    int get_settle() const { return settle_; }
    void set_settle(int v) { settle_ = v; }
    int get_tapealert() const { return tapealert_; }
    void set_tapealert(int v) { tapealert_ = v; }
    int get_speed() const { return speed_; }
    void set_speed(int v) { speed_ = v; }
    int get_ldly() const { return ldly_; }
    void set_ldly(int v) { ldly_ = v; }
    void set_rdonly(int v) { rdonly_ = v; }
    // Flags: setters store 0 or 1.
    int get_dbuf() const { return dbuf_; }
    void set_dbuf(int v) { dbuf_ = v != 0; }
    int get_seek() const { return seek_; }
    void set_seek(int v) { seek_ = v != 0; }
    int get_appendable() const { return appendable_; }
    void set_appendable(int v) { appendable_ = v != 0; }
    int get_postload() const { return postload_; }
    void set_postload(int v) { postload_ = v != 0; }
    int get_preunload() const { return preunload_; }
    void set_preunload(int v) { preunload_ = v != 0; }
    int get_burnproof() const { return burnproof_; }
    void set_burnproof(int v) { burnproof_ = v != 0; }
    int get_wd() const { return wd_; }
    void set_wd(int v) { wd_ = v != 0; }
    int get_ne() const { return ne_; }
    void set_ne(int v) { ne_ = v != 0; }
    int get_use_hdbuf() const { return use_hdbuf_; }
    void set_use_hdbuf(int v) { use_hdbuf_ = v != 0; }
    int get_defer_dp() const { return defer_dp_; }
    void set_defer_dp(int v) { defer_dp_ = v != 0; }
    int get_nowait() const { return nowait_ != 0; }
    void set_nowait(int v) { nowait_ = v != 0; }
    // Barcode reading of a changer: 1 yes, 0 as the changer reports
    // (automatic), -1 no.
    int get_barcode_support() const { return barcode_support_; }
    void set_barcode_support(int v) { barcode_support_ = v < 0 ? -1 : v > 0 ? 1 : 0; }

private:
    using text = std::optional<std::string>;
    static const char* c(const text& v) { return v ? v->c_str() : nullptr; }
    static text t(const char* v) { return v ? text(v) : std::nullopt; }

    void apply_type_defaults();
    void parse_id(const std::string& id);
    const char* expansion(int slot, int mode);
    // VORNBIN of the resource's machine; false when unknown.
    bool machine_bin(std::string& out) const;
    // Runs one resource-manager command (words after the program) and waits.
    int run_resmgr(const std::vector<std::string>& words) const;
    std::string save_name() const;

    text version_, machine_, name_, dnode_, cnode_, nrnode_, mnode_, desc_;
    int rtype_ = RTYPE_NONE;
    int scsi_level_ = -1;
    int is_local_ = 1;
    long cdwbuf_ = 0, eblk_ = 64, tblk_ = -1, volsz_ = 0;
    int dbuf_ = 0;
    long locth_ = -1;
    int part_ = -1;
    int appendable_ = 1;
    int tapealert_ = 0;
    int comp_ = 0;
    text rewind_, reten_;
    int seek_ = 0;
    int retcode_ = RESOURCE_NO_REPLY;
    int authorized_[MEDIA_SLOTS];
    int iface_ = IFACE_OTHER;
    text chgresc_, chgdte_;
    int settle_ = 0, burnproof_ = 0, speed_ = 0, wd_ = 0, ne_ = 0, use_hdbuf_ = 0;
    text hdbuf_fname_;
    int rdonly_ = 0, ldly_ = 0, nowait_ = 0, defer_dp_ = 0;
    int barcode_support_ = 0, postload_ = 0, preunload_ = 0;
    int barcode_state_ = 0;  // 0 not asked, 1 known, 2 asked and none
    std::string barcode_;
    text saved_name_;
    media_slot slots_[MEDIA_SLOTS];
    int xport_ = 0;
};
