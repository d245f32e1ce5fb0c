// The usage screen and the version line.
#include <cstdio>
#include <cstdlib>

#include "command_line.h"
#include "messages.h"
#include "replies.h"
#include "run_state.h"

namespace vorn {

namespace {

constexpr char synopsis[] =
    "vorn -{MIcCrxNUtTP} [vVfbehnkslLpmGEFZSdaR0-99AwXq] [tape] [blocksize] files...\n\n";

// The help texts of the key letters, two per line.
constexpr char first_page[] =
    "-c:  copy files to disk or tape              -x:  extract(restore) files \n"
    "-C:  copy files...do not compress            -N:  Non-destructive restore\n"
    "-M:  Master backup                           -t:  rapid listing of table of contents\n"
    "-I:  Incremental backup                      -T:  true verification of all files\n"
    "-r:  add files to end of floppy              -v:  verbose option\n";
// Used as a format, unlike the pages around it: the two numbers are filled in by usage_screen. The
// field of 7 fits 4194303 exactly, so the right column stays in line with the other rows.
constexpr char factor_line[] = "-b:  block factor (MAX is %-7d)          -L:  compress limit (default = %d blocks)\n";
// Also a format, with one number to fill in. A literal percent sign added here would have to be
// doubled.
constexpr char second_block[] =
    "-k:  volume size in kilobytes                -n:  device can seek (forces compression)\n"
    "-s:  volume size in 512 byte blocks          -E:  exclude files/directories (%d each)\n";
// Printed through "%s", as are both pages and the synopsis, so percent signs in these texts would
// need no doubling.
constexpr char third_block[] =
    "-F:  read filenames from file                -f:  filename of floppy, tape, or hard disk\n"
    "-P:  Pack files, non-seeking device          -Z:  compress binary executable files also\n"
    "-e:  prevents splitting file across extents (Use with k option)\n"
    "-G:  change group number to xxx (install/remove by groups)\n"
    "-m:  use extraction modification time rather than original\n"
    "-V:  Save carbon copy of screen output to Catalog file\n"
    "-q:  quickly restore the first file (usually the tape label) and quit\n"
    "0-99 Specifies which device to use in Device Library (/etc/default/vorn)\n";
constexpr char second_page[] =
    "-S:  Speed option (Double Buffering)         -d:  set depth of directory traversal\n"
    "-l:  report unresolved links                 -U:  Update file if newer than disk file\n"
    "-R:  Read Lock files (Warn if can't)         -RR: Read Lock files ( ENFORCED Lock)\n"
    "-X:  Exclude list file                       -w:  wait for confirmation on restore\n"
    "-Nw: Interactive Non-destructive restore with renaming\n"
    "-zWHERE={directory} where restored files go  -zALL_FILES:  Search through all files on a tape on restore\n"
    "-zDATE=3/1/1998-14:22                        -zTRIM14:  Trim files to 14 characters\n"
    "-zDATEBEFORE={date}                          -zNODIR:   No backup of directory perms\n"
    "-zBUFFERS={nn} Double buffers                -zFLAT:    Flat file restore\n"
    "-zBG:  Force background mode                 -zNOCNVT:  No conversion of DOS files\n"
    "-zSWAB: Byte swap data                       -zDEV=/dev/r{device} raw device backup\n"
    "-zRESTART={filename} to restart a backup\n";

}  // namespace

// The version text is passed as an argument to the line's format and is never itself read as a
// format.
void print_version() { message(msg::version_line, msg::version_text); }

// Prints both pages and ends the process with exit code 1, so nothing after a call to it runs.
void usage_screen() {
    message("%s", synopsis);
    message("%s", first_page);
    message(factor_line, 4194303, 15);
    message(second_block, 64);
    message("%s", third_block);
    // Pages only for an operator at a terminal.
    if (!g_run.background && operator_at_terminal()) {
        message("%s", msg::press_return);
        // Messages may still be held back at this point; the operator has to see the first page
        // and the prompt before the program waits for the answer.
        flush_messages();
        ask_char('\n');
    }
    // Nine empty lines set the second page apart from the first, whether or not there was a pause.
    // The synopsis is then repeated, so that it heads the second page too.
    message("\n\n\n\n\n\n\n\n\n");
    message("%s", synopsis);
    message("%s", second_page);
    flush_messages();
    std::exit(1);
}

}  // namespace vorn
