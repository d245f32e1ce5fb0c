// The list files an archive operation hands the archiver: names to back
// up, list or restore (-F), names to leave out (-X) and names with
// wildcards (-W, expanded by the archiver's front program). The preparer
// turns a name list into names relative to the archive's directory (the
// label's), writes one file per kind at the operation's catalog path on its
// machine (one name a line, mode 0600, made afresh), registers the file in
// the operation's word list as "machine:path" and keeps the names it had to
// leave aside: outside the archive's directory, and above it.
//
// Kinds of ctl():
//   0  include_files.lst (list 0) and, for names with wildcards,
//      include_wild.lst (list 5)                            backups
//   1  include_files.lst (list 0), every name              verify, listing, restore
//   2  exclude_files.lst (list 1), every name              exclusions
//   3  include_files.lst (list 0), every name
// The operation removes the files it was given when it ends.
#pragma once

#include <memory>
#include <string>

#include "label/label.h"
#include "names/namelist.h"
#include "names/stringlist.h"

class archop;

// Writes text as the list file path on machine, made afresh (a file or
// link left under the name goes first; the create fails rather than write
// through a name someone else made), mode 0600: 0, 1 when it cannot be
// opened, 2 when the text cannot be written.
int write_list_file(const std::string& machine, const std::string& path, const std::string& text);

class filelist_preparer {
public:
    // Results of ctl().
    enum { WRITTEN = 0, NOTHING_TO_EXCLUDE = 1, FAILED = 2 };

    // names: not owned.
    explicit filelist_preparer(namelist* names);
    virtual ~filelist_preparer();

    void set_label(const archive_label& label);
    // Names outside the archive's directory (or skipped), and above it.
    verbatim_stringlist* get_outside() const { return outside_.get(); }
    verbatim_stringlist* get_above() const { return above_.get(); }

    // Writes the list files of kind for op: WRITTEN; NOTHING_TO_EXCLUDE
    // for kind 2 without names; FAILED (also for another kind without
    // names) with the reason in error. Another kind is an internal error.
    int ctl(int kind, archop& op, std::string* error);

    // Results of build_ffr_list().
    enum { FFR_WRITTEN = 0, FFR_WITH_SKIPS = 1, FFR_UNUSABLE = 2, FFR_FAILED = 3 };

    // The block list of a fast restore (ffr_list.h) for the names, from
    // the label's archive catalog, as ffr_list.dat on the primary
    // resource's machine; its path in path_out. FFR_WRITTEN, or
    // FFR_WITH_SKIPS with names left aside (outside and above lists);
    // FFR_UNUSABLE when no block list can be had (no catalog, a catalog
    // found damaged, no block size: a restore goes on reading everything);
    // FFR_FAILED when none of the names is in a sound catalog or the file
    // cannot be written. The reason in error.
    int build_ffr_list(archop& op, std::string* error, std::string* path_out);

private:
    archive_label label_;
    int label_set_ = 0;
    namelist* names_;
    std::unique_ptr<verbatim_stringlist> outside_;
    std::unique_ptr<verbatim_stringlist> above_;
};
