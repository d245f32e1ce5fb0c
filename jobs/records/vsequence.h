// A backup sequence (record group "vsequence"): a domain and the history of
// its backups. The chain is a master, then one differential based on it,
// then incrementals numbered from 1; the record keeps, per level, the
// archive (its label's catalog id, machine:name) and the date of the last
// backup of that level:
//
//   VSEQ_VDOMAIN              the domain's id (without the machine when it
//                             is the sequence's own)
//   VSEQ_NINCREM              incrementals recorded since the differential
//   VSEQ_BKP_<level>_ARCHID   archive id; empty = no entry
//   VSEQ_BKP_<level>_DATE     seconds since the epoch; "0" when cleared
//
// with the level words "MASTER", "DIFFER" and "INCREM<n>" (n in decimal
// without leading zeros). Incremental entries above VSEQ_NINCREM left from
// an earlier chain stay in the record and are ignored.
//
// The history changes only through record_backup() and forget_archive();
// both leave the record unsaved and their callers save it (pconfig::save
// rewrites the file through a copy that replaces it, so a save cut short
// leaves the old or the new record whole).
//
// A VSEQ_NINCREM that is not a count (not a number, negative, too large)
// is damage: it is taken as 0, which makes the next incremental cover
// everything since the differential instead of missing files, and is named
// once on standard error.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "config/pconfig.h"
#include "label/label.h"
#include "records/backup_types.h"
#include "records/vdomain.h"

class vsequence : public pconfig {
public:
    static constexpr const char* GROUP = "vsequence";

    static constexpr const char* KEY_VDOMAIN = "VSEQ_VDOMAIN";
    static constexpr const char* KEY_NINCREM = "VSEQ_NINCREM";
    static constexpr const char* LEVEL_MASTER = "MASTER";
    static constexpr const char* LEVEL_DIFFER = "DIFFER";
    static constexpr const char* LEVEL_INCREM = "INCREM";
    // Largest VSEQ_NINCREM taken as a count.
    static constexpr long NINCREM_MAX = 1000000;

    // The loaded sequence of id (one more use), else a new object for it;
    // nullptr or "" makes a new unnamed sequence.
    static vsequence* get_vsequence(const char* id);

    explicit vsequence(const char* id = nullptr);
    // A new unnamed sequence over domain (which it holds with one use).
    explicit vsequence(vdomain* domain);
    // Gives back the use of the domain it holds.
    ~vsequence() override;

    // The domain, loaded from VSEQ_VDOMAIN on the first call and held;
    // nullptr when VSEQ_VDOMAIN is unset.
    vdomain* get_vdomain();
    // Holds domain (one more use) instead of the one held, and stores its id
    // in VSEQ_VDOMAIN; nullptr clears the key.
    void set_vdomain(vdomain* domain);

    // --- The history ---

    // Records a finished backup by its label's kind: master (2) clears the
    // differential and starts a new chain; differential (3) starts a new
    // run of incrementals; incremental (4) appends INCREM<VSEQ_NINCREM + 1>.
    // Other kinds change nothing. 0, or 1 when a key could not be set
    // (a message says which).
    int record_backup(const archive_label& label);
    // The archive of label is about to be overwritten: the entry holding it
    // and every entry that depends on it are dropped (a master takes the
    // differential and the incrementals with it, a differential the
    // incrementals, INCREM<i> itself and the later ones).
    void forget_archive(const archive_label& label);
    // Whether a backup of type may run when the media about to be
    // overwritten hold the archives of labels: 0 when it may; 1 with the
    // type it must be promoted to in type_out when a base it needs is
    // missing, would be overwritten, or has a damaged date
    // (base_date_damaged(); the type below, down to a master).
    int needed_type(int type, const archive_label* labels, int count, int* type_out);
    // The type a backup of type really is: a master without a master entry,
    // a differential without a differential entry.
    int effective_type(int type);
    // "Archive Is Last Master Backup of machine:name" and the like when
    // label's archive is in the history: 1 with title_out set, else 0
    // (title_out untouched).
    int label_title(const archive_label& label, std::string& title_out);
    // The number the next incremental gets: VSEQ_NINCREM + 1 for type 2,
    // else 0.
    int next_incremental_number(int type);
    // Zeroes label's dependencies and fills those of a backup of type: 0 the
    // master, 1 the differential, 2 to 6 the incrementals 1 to 5 (dates
    // only; a missing level is left zero).
    void fill_dependencies(int type, archive_label& label);
    // Base times of a differential (the master's date) and of an
    // incremental (the last incremental's date, else the differential's).
    // A missing base is an internal error (exit 44): callers make sure it
    // exists with effective_type() first.
    time_t get_diff_time();
    time_t get_incr_time();
    // The base a backup of type selects its files by (1: the master; 2: the
    // last incremental, else the differential) exists but its date is no
    // plausible past time: not a decimal count of seconds, 0, or later than
    // now. Such a since-time would select too little, so needed_type()
    // promotes such a backup. 1 with the base's date key and its stored text
    // (where asked), else 0.
    int base_date_damaged(int type, std::string* key_out = nullptr, std::string* text_out = nullptr);

    // --- Entries ---

    // The entry of level (n > 0: level followed by n; n -1: the last
    // incremental, none when VSEQ_NINCREM is 0): 0 with the archive id and
    // date copied where asked, 1 when there is no entry.
    int get_entry(const char* level, std::string* id_out, time_t* date_out, int n = 0);
    // Sets the entry of level (n > 0 as above; n -1: the next incremental)
    // from label, or clears it without one. For n not 0 VSEQ_NINCREM
    // becomes n with a label and n - 1 without. 0, or 1 when a key could
    // not be set.
    int set_entry(const char* level, const archive_label* label, int n = 0);
    // VSEQ_NINCREM as a count (0 when unset, empty or damaged).
    int get_nincrem();

    // Dates of the entries as "%Y-%m-%d %H:%M:%S" in local time, "NEVER"
    // without an entry (or with date 0).
    std::string last_master_text();
    std::string last_differential_text();
    std::string last_incremental_text();
    static std::string time_text(time_t when);

    int replace_machine_refs(const char* old_machine, const char* new_machine) override;

private:
    // needed_type() for a base whose date is damaged: 1 with the type below
    // type whose own base is sound (a master at the end) in type_out, else 0.
    int promotion_for_damaged_date(int type, int* type_out);
    // The numbers 1..VSEQ_NINCREM whose incremental entry exists, ascending.
    std::vector<int> recorded_incrementals();
    std::string entry_text(const char* level, int n);

    vdomain* domain_ = nullptr;
    std::string damaged_nincrem_;  // the damaged value already named
};

// "VSEQ_BKP_%s_ARCHID" and "VSEQ_BKP_%s_DATE" of a level word with its
// number (n > 0 appended).
std::string vsequence_archid_key(const char* level, int n = 0);
std::string vsequence_date_key(const char* level, int n = 0);
