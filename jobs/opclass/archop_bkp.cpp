// Backups: construction, the backup mode, and the settings of the job and
// the domain.
#include "opclass/archop_bkp.h"

#include <cstdlib>
#include <cstring>

#include "config/pconfig.h"
#include "job/vjob.h"
#include "logger/logger.h"
#include "names/stringlist.h"
#include "opclass/texts.h"
#include "records/backup_types.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "summary/vorn_summary.h"

using namespace opclass_text;

namespace {

// Turns the settings of the job and the domain into the fields a backup runs on. load_job picks
// the mode through set_mode, which also resets symbolic links, read lock and access times;
// load_domain then writes its own values over these. The sequences in old_sequences_, taken while
// media are validated, are given back here when validation starts again, when validation or
// preparation fails, and on destruction.
bool is_word(const char* value, const char* word) { return value != nullptr && strcmp(value, word) == 0; }

// Tells an absent setting from a false one: nullptr gives the caller's default, while a present
// text is judged by is_true.
int truth_or(const char* value, int otherwise) { return value != nullptr ? pconfig::is_true(value) : otherwise; }

}  // namespace

archop_bkp::archop_bkp(vdomain* domain, vorn_summary* summary) : archop(domain, summary) {
    for (archive_label& l : old_labels_) clear_label(l);
    op_kind_ = OP_KIND_BACKUP;
    if (summary_ != nullptr) summary_->set_operation(op_kind_);
}

archop_bkp::~archop_bkp() { give_back_old_sequences(); }

const char* archop_bkp::slot_word(int slot) { return slot == 0 ? PRIMARY : OVERFLOW; }

int archop_bkp::set_mode(int mode) {
    const char* line = nullptr;
    // Stays nullptr for MODE_INITIALIZE, so the summary's type text is left untouched there.
    const char* type_text = nullptr;
    switch (mode) {
    case MODE_MASTER: line = type_text = LINE_MASTER; break;
    case MODE_INCREMENTAL: line = type_text = LINE_INCREMENTAL; break;
    case MODE_DIFFERENTIAL: line = type_text = LINE_DIFFERENTIAL; break;
    case MODE_INITIALIZE: line = LINE_INITIALIZE; break;
    default:
        the_logger.log(2, "%s", UNKNOWN_MODE);
        error_->prefix(UNKNOWN_MODE);
        // Returns before a field is changed, so the mode in force survives an unknown one.
        return 1;
    }
    backup_mode_ = mode;
    if (mode != MODE_INITIALIZE) {
        follow_symlinks_ = 0;
        read_lock_ = LOCK_UNENFORCED;
        preserve_atime_ = 0;
    }
    line_name_ = line;
    if (type_text != nullptr && summary_ != nullptr) summary_->set_type_text(type_text);
    return 0;
}

// The -1 of MODE_INITIALIZE is what accept_media tests with type >= 0 to skip the reference time.
int archop_bkp::backup_type() const {
    switch (backup_mode_) {
    case MODE_MASTER: return BACKUP_MASTER;
    case MODE_DIFFERENTIAL: return BACKUP_DIFFERENTIAL;
    case MODE_INCREMENTAL: return BACKUP_INCREMENTAL;
    default: return -1;
    }
}

// A job without VJOB_BACKUP keeps the mode in force; an unknown word is refused before the other
// settings are read.
int archop_bkp::load_job(vjob* job) {
    const char* word = job->get_value(vjob::KEY_BACKUP);
    if (is_word(word, MASTER_WORD)) {
        set_mode(MODE_MASTER);
        // A master needs no base, so its time is known now; the other two types get theirs in
        // accept_media.
        set_reference_time(0, 1);
    } else if (is_word(word, DIFFERENTIAL_WORD)) {
        set_mode(MODE_DIFFERENTIAL);
    } else if (is_word(word, INCREMENTAL_WORD)) {
        set_mode(MODE_INCREMENTAL);
    } else if (word != nullptr) {
        the_logger.log(5, UNKNOWN_BACKUP_TYPE, word);
        return 1;
    }
    if (const char* bootable = job->get_value("VJOB_BOOTABLE")) set_bootable(pconfig::is_true(bootable));
    // The setting is the inverse of the field: true gives 0, false or absent gives 1.
    extents_with_file_ = !truth_or(job->get_value("VJOB_EXTENT_ALONE"), 0);
    if (const char* creator = job->get_value("USE_CREATOR")) creator_ = atoi(creator);
    rescue_mode_ = truth_or(job->get_value("VRS2_MODE"), 0);
    return 0;
}

int archop_bkp::load_domain(vdomain* domain) {
    compress_executables_ = truth_or(domain->get_value("VDOM_COMPBIN"), 1);
    const char* limit = domain->get_value("VDOM_COMPLIM");
    compress_limit_ = limit != nullptr ? atoi(limit) : 15;
    preserve_atime_ = truth_or(domain->get_value("VDOM_PRESERVE_ATIME"), 0);

    if (const char* raw_files = domain->get_value(vdomain::KEY_RAW_LIST)) {
        filelist devices(domain->get_machine());
        std::string why;
        devices.read_files(raw_files, &why);
        for (int i = 0; const char* name = devices.get(i); ++i)
            if (*name != '\0') add_raw_device(name);
    }
    // An absent setting is written as 0 here, whereas an absent read lock keeps the level set_mode
    // left.
    follow_symlinks_ = truth_or(domain->get_value("VDOM_FOLLOW_SYMLINKS"), 0);
    if (const char* lock = domain->get_value(vdomain::KEY_READLOCK)) {
        if (is_word(lock, "NONE"))
            read_lock_ = LOCK_NONE;
        else if (is_word(lock, "UNENFORCED"))
            read_lock_ = LOCK_UNENFORCED;
        else if (is_word(lock, "ENFORCED"))
            read_lock_ = LOCK_ENFORCED;
        else {
            the_logger.log(5, BAD_READLOCK, lock);
            return 1;
        }
    }
    if (pconfig::is_true(domain->get_value("VDOM_NETMOUNTS"))) add_mount_exclusion(1);
    if (pconfig::is_true(domain->get_value("VDOM_READMOUNTS"))) add_mount_exclusion(2);
    if (pconfig::is_true(domain->get_value("VDOM_ALLMOUNTS"))) add_mount_exclusion(4);
    return 0;
}

int archop_bkp::add_raw_devices(const char* const* names) {
    // A null array counts as empty; names added before a failure stay added.
    for (; names != nullptr && *names != nullptr; ++names)
        if (add_raw_device(*names) != 0) return 1;
    return 0;
}

int archop_bkp::begin_validation() {
    give_back_old_sequences();
    // validate_medium indexes by this count, so the next medium fills entry 0 again.
    validated_count_ = 0;
    return 0;
}

void archop_bkp::give_back_old_sequences() {
    for (int i = 0; i < SLOTS; ++i) {
        if (old_sequences_[i] != nullptr) pconfig::free_pconfig(old_sequences_[i]);
        // Clearing the pointer lets the several callers repeat this without freeing a sequence
        // twice.
        old_sequences_[i] = nullptr;
    }
}

int archop_bkp::validation_failed() {
    give_back_old_sequences();
    return 0;
}

int archop_bkp::preparation_failed() { return validation_failed(); }
