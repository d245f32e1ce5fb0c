// The backup operation: prepares the media, builds the command line of the
// archiver's front program `Vorn.xpmd`, runs it and reads its output.
//
// The command line (every value one shell word):
//   <VORNBIN>/Vorn.xpmd <environment script> -W <wildcard list> | -N none
//     <archive directory> [-zBG] <key letters> <options> <list options>
//     <label file> [<boot images>] [<names>]
// with key letters -cDl (software compression) or -CDl, V for a catalog
// copy (-C alone to initialize a medium); -P, -L limit, -Z, -b factor, -n,
// -kf size device (each resource), -e, -h, -a, -S, -zBUFFERS=n, -R or -RR;
// -F include list, -X exclude list, -E word, -zDEV=raw devices;
// -zDATE=reference for differential and incremental backups only (a master
// takes every file, whatever its time).
//
// go() returns the archiver's exit code (0, 15 success with warnings), 53
// when the run could not be prepared, 28 when the label file stayed, 39
// when the media could not be released; once the media were prepared,
// every failure releases them (the first failure's text kept).
#pragma once

#include "opclass/archop_bkp.h"

class vorn_bkp : public archop_bkp {
public:
    vorn_bkp(vdomain* domain, vorn_summary* summary) : archop_bkp(domain, summary) {}

    int go() override;
    int parse_line(const char* line) override { return parse_backup_output(line); }

    // The factory's maker for "BACKUP" (archop::set_maker).
    static archop* make(vdomain* domain, vorn_summary* summary);

private:
    // Steps of go.
    void set_environment(pconfig* env);
    // The key letters and options up to the read lock: 0, or 1 (text in
    // the error record).
    int append_options(std::string& command);
    // The plain names of the include list that do not exist (a file system
    // not mounted) are named in the summary: the rest is backed up and the
    // backup ends with warnings (SOME_PATHS_MISSING). A domain none of
    // whose names exists would be recorded as backed up with nothing in it:
    // NO_PATH_FOUND refuses it (the text in the error record), before the
    // archives on the media are forgotten.
    enum { PATHS_FOUND, SOME_PATHS_MISSING, NO_PATH_FOUND };
    int check_include_paths();
    // The list files and their options; the placeholder's text: 0 or 1.
    int append_lists(std::string& command, std::string& placeholder);
    // The boot images of a bootable backup: 0, or 53.
    int choose_boot_images(std::string& images, int& image_skipped);
    // Releases the media after a failure, keeping its text: code.
    int release_after_failure(int code);

    int paths_missing_ = 0;
};

// Registers vorn_bkp with the operation factory.
void register_backup_operation();
