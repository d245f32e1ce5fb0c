// The restore operation: restores files of a medium through the archiver's
// front program `Vorn.xpmd`, or, for a fast restore, through the reader
// `vorn.ffr`, which reads only the blocks of the requested members (the
// block list ffr_list.dat made from the archive's catalog) and hands them
// to the archiver.
//
// The command line (every value one shell word):
//   [<VORNBIN>/vorn.ffr -J <block list> -f <resource> -b <factor> |]
//   <VORNBIN>/Vorn.xpmd <environment script> -N none <archive directory>
//     [-zBG] [addsw] -xV|-tV [-n] (-kf size device ... | -f -) [-m] [-U]
//     [-G group] [-N] [-zFLAT] [-A] [-a] [-zDATE=date] <mount exclusions>
//     -F list -X list -E word... -b factor [-zSYMLINK_ADJ=prefix] [names]
// -N (not destructive) keeps every file that exists; the archive directory
// is the operation's root when set, else the label's directory; the
// archiver refuses names that would lead out of it. A fast restore falls
// back to reading the whole medium when the catalog or its block size is
// missing or the locate threshold is -1, and says so in the summary.
//
// Names asked for that are not in the archive make the operator choose
// between "Abort" and "Continue" (the default); continuing restores the
// rest and ends with 15.
//
// go() returns 0; 15 when some requested files were not found or the
// archiver warned; 53 when the run could not be prepared or was cancelled;
// else the archiver's exit code, or 1.
#pragma once

#include "opclass/archop_rst.h"

class vorn_rst : public archop_rst {
public:
    vorn_rst(vdomain* domain, vorn_summary* summary) : archop_rst(domain, summary) {}

    int go() override;
    int parse_line(const char* line) override { return parse_restore_output(line); }

    // The factory's maker for "RESTORE" (archop::set_maker).
    static archop* make(vdomain* domain, vorn_summary* summary);

private:
    // The block list (fast restore) and the include and exclude lists: 0,
    // or 53 with the error text set. not_found tells whether some name
    // was not found.
    int prepare_lists(bool& fast, bool& not_found);
    // The operator's choice when names were not found: 0 go on, 53 stop.
    int ask_to_continue();
    // Key letters, devices and the switches of the restore.
    void append_options(std::string& command, std::string& reader, bool fast);
    // The -F, -X and -E words: 0, or 53.
    int append_lists(std::string& command);
};

// Registers vorn_rst with the operation factory.
void register_restore_operation();
