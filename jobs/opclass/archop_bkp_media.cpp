// Backups and their media: validating a medium before it is overwritten,
// the promotion rules, forgetting the archives of accepted media and the
// new medium label.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>

#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "label/label.h"
#include "logger/logger.h"
#include "names/namelist.h"
#include "opclass/archop_bkp.h"
#include "opclass/texts.h"
#include "records/backup_types.h"
#include "records/vsequence.h"
#include "resource/resource.h"
#include "runner/unicmd.h"
#include "summary/vorn_summary.h"

using namespace opclass_text;

namespace {

// Takes a backup from the check of its media to the new label. validate_medium stores the old
// label and its sequence under the same index, and check_promotion, accept_media and
// forget_overwritten read those entries up to validated_count_, so validation has to come first.
// accept_media then settles the reference time, which pma writes into the label as the base date.
// forget_pending_ links accept_media to forget_overwritten, so the archives of accepted media are
// forgotten once.
std::string cut(const std::string& text, size_t width) { return text.substr(0, width); }

// The longest part of a damaged sequence date the summary shows.
constexpr size_t DAMAGED_TEXT_MAX = 40;

// The catalog name of a label names a file directly in the catalog
// directory: nothing that could lead elsewhere.
bool plain_catalog_name(const std::string& name) {
    // The loop below lets dots through, so the two directory names need their own test. A slash
    // fails in the loop, which keeps the name to a single path component.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

}  // namespace

// Reads what is on the medium and remembers it for the later steps. An uninitialized medium
// passes, and a sequence that still counts on the medium leads to a notice in the summary, not a
// refusal.
int archop_bkp::validate_medium(int slot) {
    the_logger.log(2, VALIDATING, slot_word(slot));
    the_logger.begin_context();
    // Closes the logger context opened above, which each early return after this point has to do.
    auto refuse = [&]() {
        the_logger.end_context(1);
        return 1;
    };
    // Entries follow the order of validation, not the slot number. Once validated_count_ has
    // reached SLOTS, a further medium reuses the last entry, so the sequence held there is given
    // back first.
    const int index = validated_count_ < SLOTS ? validated_count_ : SLOTS - 1;
    if (old_sequences_[index] != nullptr) pconfig::free_pconfig(old_sequences_[index]);
    old_sequences_[index] = nullptr;
    clear_label(old_labels_[index]);
    archive_label& medium = medium_labels_[slot == 1 ? 1 : 0];

    // The old label is not read in this mode and validated_count_ stays as it is, so no archive is
    // forgotten on account of this medium.
    if (backup_mode_ == MODE_INITIALIZE) {
        clear_label(medium);
    } else {
        if (read_label(slot, medium) != 0) {
            the_logger.log(5, "%s", READ_LABEL_FAILED);
            return refuse();
        }
        // Catches the first medium of this backup being offered again at a volume change, since
        // pma keeps its label in first_label_. An id of 0 means none was given yet, and two such
        // labels must not count as the same medium.
        if (label_is_initialized(medium) && medium.media_id != 0 && medium.media_id == first_label_.media_id) {
            error_->prefix(HAS_FIRST_LABEL);
            the_logger.log(5, "%s", FIRST_NOT_CHANGED);
            return refuse();
        }
        // A copy is needed because pma later overwrites medium with the new label, while
        // forgetting needs the old one.
        old_labels_[index] = medium;
        if (const char* id = label_sequence_id(medium)) {
            vsequence* owner = vsequence::get_vsequence(id);
            // A persistent sequence is held until it is forgotten or given back; another is
            // released at once, so its entry stays nullptr.
            if (owner->is_persistent()) {
                old_sequences_[index] = owner;
                std::string title;
                if (owner->label_title(medium, title) != 0 && summary_ != nullptr) {
                    summary_->add_detail("%s", title.c_str());
                    summary_->add_notice(vorn_summary::NOTICE_OVERWRITE_WARNING);
                }
            } else {
                pconfig::free_pconfig(owner);
            }
        }
        if (validated_count_ < SLOTS) ++validated_count_;
    }

    if (archutil* util = get_util(slot)) {
        device_info info;
        util->get_devinfo(info);
        if (info.write_once && backup_mode_ == MODE_INITIALIZE) {
            error_->prefix(WRITE_ONCE_INIT);
            the_logger.log(5, "%s", WRITE_ONCE_INIT_LOG);
            return refuse();
        }
    }
    the_logger.log(2, "%s", VALIDATED);
    the_logger.end_context(0);
    return 0;
}

// Returns 0 to go on with the type asked for, -1 when set_promotion has named another type, and 1
// when the backup must not go on.
int archop_bkp::check_promotion() {
    if (sequence_ == nullptr || backup_mode_ == MODE_INITIALIZE) return 0;
    const int type = backup_type();
    std::string damaged_key, damaged_text;
    // A damaged date does not end the check: it is reported and kept as the promotion reason, and
    // needed_type below still decides.
    if (sequence_->base_date_damaged(type, &damaged_key, &damaged_text) != 0) {
        // The stored text is outside input: shown printable and short.
        std::string shown;
        for (char c : damaged_text.substr(0, DAMAGED_TEXT_MAX))
            shown += isprint(static_cast<unsigned char>(c)) ? c : '?';
        const std::string text = format_text(DAMAGED_BASE_DATE, damaged_key.c_str(), shown.c_str());
        the_logger.log(5, "%s", text.c_str());
        if (summary_ != nullptr) summary_->add_detail("%s", text.c_str());
        promotion_reason_ = text;
    }
    // needed_type is asked twice: without the overwritten labels for base, then with them for
    // target. A target that differs from base means the media themselves force the promotion, and
    // set_promotion gets 1. Take an incremental (2) with a sound sequence: base is 2, and if
    // overwriting its master makes target 0, the flag is 1. Had the master been missing
    // beforehand, base and target would both be 0 and the flag 0.
    int base = type;
    int needed = type;
    if (sequence_->needed_type(type, old_labels_, 0, &needed) != 0) base = needed;
    int target = type;
    if (sequence_->needed_type(type, old_labels_, validated_count_, &target) == 0) return 0;
    if (target != type) {
        set_promotion(target, target != base ? 1 : 0);
        error_->prefix(format_text(MUST_PROMOTE, backup_type_name(type), backup_type_name(target)).c_str());
        return -1;
    }
    // Reached when needed_type objects but names the same type, so there is nothing to promote to.
    // With media already accepted that refuses the backup.
    if (media_accepted_) {
        error_->prefix(WOULD_INVALIDATE);
        return 1;
    }
    return 0;
}

void archop_bkp::remove_old_catalog(const archive_label& old) {
    const std::string machine = label_database_machine(old);
    const std::string name = label_database_name(old);
    const std::string path = label_database_path(old);
    // The path comes from the medium being overwritten: only a file of the
    // catalog directory is removed, and without a shell.
    if (!plain_catalog_name(name) || path != std::string(LABEL_DATABASE_DIR) + name ||
        !label_machine_name_ok(machine)) {
        // A refused path is only logged; the backup itself goes on.
        the_logger.log(2, DATABASE_NOT_REMOVED, machine.c_str(), old.catalog_id.c_str());
        return;
    }
    the_logger.log(2, REMOVING_DATABASE, machine.c_str(), name.c_str());
    unicmd files;
    files.delete_pipe(machine.c_str(), path);
}

void archop_bkp::forget_overwritten() {
    // Testing forget_pending_ makes a call without a preceding accept_media, or a second call, do
    // nothing.
    for (int i = 0; i < validated_count_ && forget_pending_; ++i) {
        if (old_sequences_[i] != nullptr) {
            the_logger.log(2, FORGETTING, i);
            // The sequence is changed, saved and only then released. The pointer is cleared so
            // that give_back_old_sequences does not free it again.
            old_sequences_[i]->forget_archive(old_labels_[i]);
            old_sequences_[i]->save();
            pconfig::free_pconfig(old_sequences_[i]);
            old_sequences_[i] = nullptr;
        }
        // This does not depend on a sequence having been held: an initialized label that names a
        // catalog is enough.
        if (label_is_initialized(old_labels_[i]) && !old_labels_[i].catalog_id.empty())
            remove_old_catalog(old_labels_[i]);
    }
    forget_pending_ = 0;
}

int archop_bkp::accept_media() {
    the_logger.log(2, "%s", ACCEPTING);
    the_logger.begin_context();
    // Must be set before the call below, which does nothing while it is 0.
    forget_pending_ = 1;
    // The archives on the first media stay known until the archiver is about
    // to write over them: a check of the leaf may still refuse the backup.
    // Media of a volume change are being written already.
    if (media_accepted_) forget_overwritten();
    // The reference time is the one the sequence gives once those archives
    // are forgotten (overwriting an incremental drops it and the later ones).
    vsequence* basis = sequence_;
    std::unique_ptr<vsequence> after_forgetting;
    // After a volume change forget_pending_ is already 0, so the loop is skipped and the sequence
    // itself stays the basis.
    for (int i = 0; sequence_ != nullptr && forget_pending_ && i < validated_count_; ++i) {
        const char* own = sequence_->get_id();
        const char* id = old_sequences_[i] != nullptr ? old_sequences_[i]->get_id() : nullptr;
        // The same sequence may be present as two objects, so ids are compared when the pointers
        // differ. A missing id on either side counts as no match.
        if (old_sequences_[i] != sequence_ && (id == nullptr || own == nullptr || strcmp(id, own) != 0)) continue;
        // One copy, made at the first match, takes the forgetting for each matching medium.
        // sequence_ stays unchanged, so a backup refused later has lost nothing. The unique_ptr
        // keeps the copy alive while basis points to it.
        if (after_forgetting == nullptr) {
            after_forgetting = std::make_unique<vsequence>();
            after_forgetting->merge(*sequence_, pconfig::MERGE_REPLACE);
            basis = after_forgetting.get();
        }
        after_forgetting->forget_archive(old_labels_[i]);
    }
    const int type = backup_type();
    reference_refused_ = 0;
    if (sequence_ != nullptr && type >= 0) {
        const int effective = basis->effective_type(type);
        if (effective != type) {
            // The base of the reference time is missing: reading it would
            // end the process, and any other time would leave files out.
            error_->prefix(format_text(PROMOTION_MISSED, type, effective).c_str());
            error_->prefix(NO_REFERENCE);
            // Kept in a field as well as returned, so that reference_refused() can tell this cause
            // afterwards. No reference time is set on this path.
            reference_refused_ = 1;
        } else if (backup_mode_ == MODE_INCREMENTAL) {
            set_reference_time(basis->get_incr_time(), 1);
        } else if (backup_mode_ == MODE_DIFFERENTIAL) {
            set_reference_time(basis->get_diff_time(), 1);
        }
    }
    the_logger.log(2, "%s", ACCEPTED);
    the_logger.end_context(0);
    return reference_refused_;
}

// Builds the new label on top of the one validate_medium left in the slot, which is how the media
// id and the usage count carry over.
int archop_bkp::pma(int slot) {
    vtrace(TRACE_ARCHOP, "%s", TRACE_PMA_ENTERING);
    the_logger.log(2, GENERATING, slot_word(slot));
    the_logger.begin_context();
    archive_label& medium = medium_labels_[slot == 1 ? 1 : 0];

    // An initialized label with usage 4 becomes 5, and an uninitialized one starts at 1.
    // Initializing replaces either by init_usage_.
    medium.media_usage = label_is_initialized(medium) ? medium.media_usage + 1 : 1;
    if (backup_mode_ == MODE_INITIALIZE) medium.media_usage = init_usage_;
    switch (backup_mode_) {
    case MODE_MASTER: medium.kind = LABEL_MASTER; break;
    case MODE_INCREMENTAL: medium.kind = LABEL_INCREMENTAL; break;
    case MODE_DIFFERENTIAL: medium.kind = LABEL_DIFFERENTIAL; break;
    case MODE_INITIALIZE: medium.kind = LABEL_BLANK; break;
    default: medium.kind = LABEL_UNLABELED; break;
    }
    const time_t now = time(nullptr);
    medium.version = LABEL_CURRENT_VERSION;
    medium.program = creator_;
    medium.program_version = LABEL_PV_CURRENT;
    medium.date = now;
    medium.extra_id = 0;
    medium.det_flag = 0;

    const char* prefix = include_list_ != nullptr ? include_list_->get_prefix() : nullptr;
    // The fallback for the directory: it stands when there is no vornbin, the command fails or no
    // usable VU_CWD comes back.
    medium.directory = cut(prefix != nullptr && *prefix != '\0' ? prefix : "/", LABEL_DIRECTORY_MAX);
    if (vars_ != nullptr && vars_->get_vornbin() != nullptr) {
        unicmd runner;
        // The directory becomes part of a command line, so shell_word has to quote it.
        const std::string command =
            format_text(WORKING_DIRECTORY, vars_->get_vornbin(), shell_word(medium.directory).c_str());
        if (runner.run(machine_.c_str(), command) == 0) {
            runner.retrieve_env();
            if (const char* cwd = runner.get_env("VU_CWD")) {
                // A quoted path ends at its closing quote; a path holding a
                // double quote comes bare and is taken whole.
                const bool quoted = *cwd == '"';
                std::string dir = quoted ? cwd + 1 : cwd;
                const size_t quote = quoted ? dir.find('"') : std::string::npos;
                if (quote != std::string::npos) dir.resize(quote);
                if (!dir.empty()) medium.directory = cut(dir, LABEL_DIRECTORY_MAX);
            }
            runner.wait();
        }
    }

    medium.system_name = cut(machine_, LABEL_SYSTEM_NAME_MAX);
    // Only a master may be bootable. Clearing the field too means that labels of later volumes
    // agree and the message is not logged again.
    if (backup_mode_ != MODE_MASTER && bootable_) {
        bootable_ = 0;
        the_logger.log(2, "%s", NOT_BOOTABLE);
    }
    medium.bootable = bootable_;
    resource* r = get_resource(slot);
    medium.resource = cut(r != nullptr ? r->get_id() : "", LABEL_RESOURCE_MAX);
    char catalog_id[64];
    struct tm local;
    // Uses the same now as medium.date, so the catalog id and the label's date describe the same
    // moment.
    localtime_r(&now, &local);
    strftime(catalog_id, sizeof catalog_id, CATALOG_ID, &local);
    medium.catalog_id = catalog_id;
    medium.domain_name = cut(domain_id_, LABEL_NAME_MAX);
    medium.domain_desc = cut(domain_desc_, LABEL_DESC_MAX);
    medium.sequence_name = cut(sequence_id_, LABEL_NAME_MAX);
    medium.sequence_desc = cut(sequence_desc_, LABEL_DESC_MAX);
    medium.job_name = cut(job_id_, LABEL_NAME_MAX);
    medium.job_desc = cut(job_desc_, LABEL_DESC_MAX);

    // A medium keeps its id when it is rewritten. A new id has the time in its upper 32 bits and a
    // random number in the lower: time 1 and random 5 give 4294967296 + 5 = 4294967301.
    if (medium.media_id == 0) {
        std::random_device random;
        medium.media_id = (static_cast<uint64_t>(now) << 32) | static_cast<uint32_t>(random());
    }
    medium.expert_mode = include_list_ != nullptr ? include_list_->validate() : 0;
    if (r != nullptr) {
        std::string barcode;
        if (r->get_barcode(barcode) == 0) medium.barcode = cut(barcode, LABEL_BARCODE_MAX);
        medium.device_type = r->get_rtype();
        medium.partition = r->get_part();
    }
    if (archutil* util = get_util(slot)) {
        device_info info;
        util->get_devinfo(info);
        medium.tape_block = info.tape_block;
        medium.block_factor = static_cast<int>(info.blocking);
        medium.volume_size = info.volume_kb;
        vtrace(TRACE_ARCHOP, TRACE_PMA_BLOCK, info.tape_block);
    }
    // The base date is the reference time accept_media settled; a master or blank label has no
    // base to record.
    if (medium.kind == LABEL_DIFFERENTIAL || medium.kind == LABEL_INCREMENTAL) {
        medium.base_date = reference_time_;
        if (sequence_ != nullptr) {
            if (medium.kind == LABEL_INCREMENTAL)
                medium.incremental_number = sequence_->next_incremental_number(backup_type());
            sequence_->fill_dependencies(backup_type(), medium);
        }
    }
    // Has to follow the block above, which tests medium.kind: changed earlier, the kind would hide
    // a differential or incremental and its base date would be missing.
    if (rescue_mode_) {
        medium.program = LABEL_PROG_RESCUE;
        medium.kind = LABEL_BOOT_ONLY;
    }
    // Copied once the fields are complete, and only for the first label of slot 0. Later volumes
    // leave first_label_ alone, so validate_medium goes on comparing with the first medium.
    if (slot == 0 && !label_recorded_) {
        if (summary_ != nullptr) summary_->set_label(medium);
        label_ = medium;
        first_label_ = medium;
        label_recorded_ = 1;
    }
    if (backup_mode_ == MODE_MASTER && !master_backup_ && include_list_covers_root()) master_backup_ = 1;
    the_logger.log(2, "%s", LABEL_GENERATED);
    the_logger.end_context(0);
    return 0;
}
