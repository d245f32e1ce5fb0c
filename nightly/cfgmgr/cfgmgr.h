// The configuration-archive tool: what vorn.nightly does when it runs
// under the name vorn.cfgmgr.
//
//   vorn.cfgmgr export [-devices] [-fqhn] [-F filelist] config_archive
//   vorn.cfgmgr import config_archive
//
// Export packs this machine's configuration into one archive written and
// then verified bit for bit by the archiver: the record directories, the
// machine-name file (this host's name), on request devices.def and
// vorn.fqhn, the files the backup domains name (list files, scripts, the
// virtual-file and raw-device lists; one that does not exist is left out
// and named) and the lines of a -F file.
//
// Import extracts such an archive into a staging directory first. Only
// when the archiver extracted all of it and it holds the machine-name file
// are its files put in place at the absolute names they were archived
// under, and only those an export writes (import_scope): the archive comes
// from another machine, so nothing else in it, no symbolic link and no
// set-id bit is taken. Each is first written beside its place under a
// temporary name, and only when every one of them was written are they
// moved over their places. An archive that is damaged or of another kind thus changes
// nothing; should a move fail after others were done, the message names
// every file already replaced. Then the host rename runs in automatic mode
// from the machine that made the archive and starts the rescheduling.
//
// The archiver runs from the suite's bin directory with every value of its
// command line quoted; its output goes to an error file made with mkstemp
// in TMPDIR, named in the message of a failure and removed after success.
// Messages go to standard error; exit statuses:
//   0  export: archive written and verified
//   1  usage; the host rename was stopped
//   2  export: -F file unreadable, archive not created; import: not
//      extracted, or not put in place
//   3  export: verification failed; import: no machine-name file
//   4  export: machine-name file not written; import: it names no machine
#pragma once

#include <functional>
#include <string>
#include <vector>

struct export_request {
    bool devices = false;  // -devices
    bool fqhn = false;     // -fqhn
    std::string filelist;  // -F; empty: none
    std::string archive;
};

enum class cfgmgr_command { import_archive, export_archive };

struct cfgmgr_args {
    cfgmgr_command command = cfgmgr_command::export_archive;
    export_request request;  // the archive of either command is request.archive
};

// 0, or 1 for a usage error (the usage text is not written).
int parse_cfgmgr_args(int argc, char** argv, cfgmgr_args& out);

// The names an export archives: distinct, in the order added.
class config_file_list {
public:
    // Adds a name not yet listed; an empty one adds nothing.
    void add(const std::string& name);
    // Adds each word of text split at blanks, tabs, newlines and carriage
    // returns; nullptr adds nothing.
    void add_words(const char* text);
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

// The names in directory dir but "." and "..", sorted: false (errno set)
// when it cannot be read.
bool sorted_entries(const std::string& dir, std::vector<std::string>& names_out);

// The record directories of this machine: the system directory, and the
// user directory when the base configuration names another one that exists.
std::vector<std::string> record_directories();

// The files every backup domain of this machine names, with the notices
// of the scan (files that do not exist are left out and named).
void add_domain_files(config_file_list& list);
// The files one domain names: value_of gives the value of a key of the
// domain (nullptr when unset).
void add_files_of_domain(config_file_list& list, const std::function<const char*(const char* key)>& value_of);

// What an import may put in place of an extracted archive: what an export
// writes and nothing else. That is everything at and below the record
// directories of this machine, the machine-name file, devices.def,
// vorn.fqhn, and the files the archive's own domain records name (read
// from the extracted records, without running them).
class import_scope {
public:
    enum class kind {
        outside,  // not part of a configuration
        passage,  // a directory on the way to a record directory or a file
        records,  // a record directory itself (its own name is the system's)
        record,   // below a record directory
        file,     // one of the single files
    };
    explicit import_scope(const std::string& stage);
    kind classify(const std::string& target) const;

private:
    std::vector<std::string> record_dirs_;
    std::vector<std::string> files_;
};

// The export: its exit status.
int export_configuration(const export_request& request);

// Import up to the host rename: extracts the archive, checks its
// machine-name file and puts the files in place. 0 with old_host_out the
// machine that made the archive; else the exit status (2, 3 or 4) after
// its message.
int import_files(const std::string& archive, std::string& old_host_out);

// Puts the files below stage that import_scope takes in place at the
// absolute names they stand for (stage/usr/x is /usr/x), as the import
// does: 0, or 1 after the message (nothing changed, or the files replaced
// before a failed move named). Others are named and left out, as are
// symbolic links; files lose their set-user-id and set-group-id bits; a
// directory below a record directory that is a symbolic link here refuses
// the archive (nothing is written through it).
int put_staged_files(const std::string& stage);

// The whole import: its exit status when it does not end by starting the
// rescheduling.
int import_configuration(const std::string& archive);

// The program vorn.cfgmgr; ends the process with its exit status.
[[noreturn]] void cfgmgr_main(int argc, char** argv);
