// Backups: the rules every backup operation follows. Which settings of the
// job and the domain it takes, how it checks a medium before overwriting
// it, when the backup must be promoted to a stronger type, how it forgets
// the archives it overwrites and how it writes the new medium label. The
// leaf (backup/vorn_bkp.h) builds and runs the archiver's command line.
//
// Backup modes: 1 master, 2 incremental, 3 differential, 4 initialize a
// medium. Job settings: VJOB_BACKUP ("MASTER", "DIFFERENTIAL",
// "INCREMENTAL"), VJOB_BOOTABLE, VJOB_EXTENT_ALONE, USE_CREATOR, VRS2_MODE.
// Domain settings (loaded after the job's, so they win): VDOM_COMPBIN,
// VDOM_COMPLIM, VDOM_PRESERVE_ATIME, VDOM_RAW_LIST, VDOM_FOLLOW_SYMLINKS,
// VDOM_READLOCK ("NONE", "UNENFORCED", "ENFORCED"), VDOM_NETMOUNTS,
// VDOM_READMOUNTS, VDOM_ALLMOUNTS.
//
// The reference time of a differential is its sequence's master date, that
// of an incremental the date of the last incremental (else the
// differential's), taken once the media are accepted, as the sequence
// gives it without the archives they hold. When the sequence lacks the base its type
// needs (a promotion that should have happened did not), the backup is
// refused (reference_refused()) rather than run with a wrong reference,
// which would silently leave files out.
#pragma once

#include "archop/archop.h"
#include "label/label.h"

class vsequence;

class archop_bkp : public archop {
public:
    enum mode : int { MODE_MASTER = 1, MODE_INCREMENTAL = 2, MODE_DIFFERENTIAL = 3, MODE_INITIALIZE = 4 };
    enum read_lock_level : int { LOCK_NONE = 1, LOCK_UNENFORCED = 2, LOCK_ENFORCED = 3 };

    archop_bkp(vdomain* domain, vorn_summary* summary);
    ~archop_bkp() override;

    int load_domain(vdomain* domain) override;
    int load_sequence(vsequence* sequence) override { return 0; }
    int load_job(vjob* job) override;
    int begin_validation() override;
    int validate_medium(int slot) override;
    int check_promotion() override;
    int accept_media() override;
    int pma(int slot) override;
    int validation_failed() override;
    int preparation_failed() override;

    // The mode, with the line name, summary type text and the settings it
    // implies (no symbolic links followed, read lock unenforced, access
    // times not kept): 0, or 1 for an unknown mode.
    int set_mode(int mode);
    int get_mode() const { return backup_mode_; }
    // 0 master, 1 differential, 2 incremental, -1 initialize.
    int backup_type() const;
    void set_extents_with_file(int flag) { extents_with_file_ = flag != 0; }
    int get_extents_with_file() const { return extents_with_file_; }
    void set_follow_symlinks(int flag) { follow_symlinks_ = flag != 0; }
    int get_follow_symlinks() const { return follow_symlinks_; }
    void set_read_lock(int level) { read_lock_ = level; }
    int get_read_lock() const { return read_lock_; }
    void set_compress_limit(int blocks) { compress_limit_ = blocks; }
    int get_compress_limit() const { return compress_limit_; }
    void set_compress_executables(int flag) { compress_executables_ = flag != 0; }
    int get_compress_executables() const { return compress_executables_; }
    void set_init_usage(int usage) { init_usage_ = usage; }
    void get_first_label(archive_label& out) const { out = first_label_; }
    int get_creator() const { return creator_; }
    int get_rescue_mode() const { return rescue_mode_; }
    // Adds a raw device (word list 4): 0.
    int add_raw_device(const char* name) { return add_flist(name, WORDS_RAW_DEVICES); }
    // Each of a nullptr-terminated array: 0, or 1 at the first failure.
    int add_raw_devices(const char* const* names);
    // Whether accept_media found no base for the reference time.
    int reference_refused() const { return reference_refused_; }
    // The archives on the media accepted first are forgotten (their
    // sequences saved, their catalogs removed) only here, when the archiver
    // is about to write over them; a backup refused before leaves them
    // known. Media accepted at a volume change are forgotten at once.
    void forget_overwritten();

    // The slot word of texts: "Primary", "Overflow".
    static const char* slot_word(int slot);

protected:
    // The old catalog of an overwritten archive goes, when its path is a
    // catalog file's; removed without a shell.
    void remove_old_catalog(const archive_label& old);
    void give_back_old_sequences();

    int extents_with_file_ = 1;
    int follow_symlinks_ = 0;
    int read_lock_ = LOCK_NONE;
    int backup_mode_ = MODE_MASTER;
    int compress_limit_ = 15;
    int compress_executables_ = 1;
    int creator_ = LABEL_PROG_NIGHTLY;
    int rescue_mode_ = 0;
    int label_recorded_ = 0;
    int init_usage_ = 0;
    vsequence* old_sequences_[SLOTS] = {};
    archive_label old_labels_[SLOTS];
    int validated_count_ = 0;
    int reference_refused_ = 0;
    int forget_pending_ = 0;
};
