// Checklists (record group "checklist"): files with the modification time
// each had when it was listed; a backup asks whether any is missing or has
// changed since.
//
// Keys:
//   CKLIST_NUM_ENTRIES    number of entries ("%d"; "0" for a new list)
//   CKLIST_VERSION        "1"
//   CKLIST_ENTRY1 .. CKLIST_ENTRY<n>
//                         "TSF:<seconds since the epoch>:<path>"; an entry
//                         not beginning with "TSF:" or without a second
//                         colon is skipped
#pragma once

#include <ctime>
#include <string>

#include "config/pconfig.h"

class checklist : public pconfig {
public:
    static constexpr const char* GROUP = "checklist";
    static constexpr const char* KEY_NUM_ENTRIES = "CKLIST_NUM_ENTRIES";
    static constexpr const char* KEY_VERSION = "CKLIST_VERSION";

    // The loaded checklist of id (one more use), else a new one for it; a
    // new one without id has no entries and version 1.
    static checklist* get_checklist(const char* id);
    // The same for "machine:checklist/name" (machine nullptr: this host).
    static checklist* get_checklist_for(const char* name, const char* machine);

    explicit checklist(const char* id = nullptr);

    // Examines every entry's file on the checklist's machine, in order: 1
    // with message "File '<path>' Is Missing" for the first that cannot be
    // examined or "File '<path>' Has Changed" for the first modified later
    // than recorded (the same second is no change); else 0 with an empty
    // message.
    int check_files(std::string& message);
    // Appends an entry for path with time (0: now): 0, or 1 when the entry
    // cannot be stored (a path holding a newline).
    int add_file(const char* path, time_t time);
    // No entries (CKLIST_NUM_ENTRIES "0").
    void clear();
    // CKLIST_NUM_ENTRIES, 0 when unset.
    int get_count() const;
    // "CKLIST_ENTRY<i>", in a buffer shared by all calls.
    static const char* entry_key(int i);
};
