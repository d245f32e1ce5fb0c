// Every text of the configuration-archive tool: its messages on standard
// error, the words of its command line, its fixed paths and the archiver
// command lines it runs.
#pragma once

namespace cfgmgr_text {

// --- Command line ---
inline constexpr char CMD_IMPORT[] = "import";
// Compared whole and case-sensitively, like the other command words and options, so "exp" or
// "Export" gives the usage.
inline constexpr char CMD_EXPORT[] = "export";
inline constexpr char OPT_DEVICES[] = "-devices";
inline constexpr char OPT_FQHN[] = "-fqhn";
inline constexpr char OPT_FILELIST[] = "-F";
// Takes the program name twice, once for each command.
inline constexpr char USAGE[] =
    "Usage: %s import config_archive\n"
    "       %s export [-devices] [-fqhn] [-F filelist] config_archive\n"
    "       (default export will export only pconfigs)\n";

// --- Fixed paths ---
inline constexpr char RECORD_DIR[] = "/usr/lib/vorn/system/pconfig";
// Must stay the directory part of MACHINE_FILE: an export makes this one level before writing that
// file, and mkdir creates no parents.
inline constexpr char MACHINE_FILE_DIR[] = "/usr/lib/vorn/tmp";
// An export writes this path and an import reads it below its staging directory, as stage +
// MACHINE_FILE, so it has to be absolute and the same on both sides.
inline constexpr char MACHINE_FILE[] = "/usr/lib/vorn/tmp/config.oldmach";
// This file and HOST_NAME_FILE are archived on request, by -devices and -fqhn, but import_scope
// accepts both whatever options the export had.
inline constexpr char DEVICES_FILE[] = "/usr/lib/vorn/config/devices.def";
inline constexpr char HOST_NAME_FILE[] = "/usr/lib/vorn/config/vorn.fqhn";
inline constexpr char ARCHIVER[] = "/usr/lib/vorn/bin/vorn";
// Temporary files, below TMPDIR; mkstemp and mkdtemp fill in the X's.
inline constexpr char LIST_FILE[] = "vorn.cfgmgrlist.XXXXXX";
// The export deletes this file on success and keeps it after an archiver failure; the import does
// the same with IMPORT_ERRORS.
inline constexpr char EXPORT_ERRORS[] = "cfgfile.err.XXXXXX";
inline constexpr char IMPORT_ERRORS[] = "config.err.XXXXXX";
inline constexpr char STAGING_DIR[] = "vorn.cfgimport.XXXXXX";

// --- Archiver command lines (archiver, archive, list file, staging
// directory: each one quoted shell word) ---
inline constexpr char CREATE_LINE[] = "%s cvbfF 2 %s %s -zBG";
inline constexpr char VERIFY_LINE[] = "%s TTvbf 2 %s -zBG";
// The last argument is the staging directory, which keeps the extracted files away from their real
// places until put_staged_files has checked them.
inline constexpr char EXTRACT_LINE[] = "%s xvbf 2 %s -zWHERE=%s -zBG";

// --- Export ---
inline constexpr char CREATING[] = "Creating configuration archive in '%s'\n";
inline constexpr char NO_MACHINE_FILE[] = "Unable to create machine filename for archive!\n";
inline constexpr char SCANNING_DOMAINS[] = "notice: scanning all backup domains\n";
inline constexpr char SCANNING[] = "notice: scanning '%s'\n";
inline constexpr char DOMAIN_NOT_INSTANTIATED[] = "warning: could not instantiate '%s'\n";
inline constexpr char TRACE_FILES[] = "cfgfiles: '%s'";
// A notice and no error: the name is left out and the export goes on.
inline constexpr char NOT_THERE[] = "notice: '%s' does not exist, not archived\n";
inline constexpr char DONE_SCANNING[] = "notice: done scanning backup domains\n";
inline constexpr char NO_FILELIST[] = "error: cannot open '%s'\n";
// Takes TMPDIR and the errno text; an import also uses it when the staging directory cannot be
// made.
inline constexpr char NO_TEMPORARY[] = "error: cannot create a file in %s (%s)\n";
inline constexpr char CREATE_FAILED[] =
    "An error has occurred making the config archive!\n"
    "Please check %s for details!\n";
inline constexpr char VERIFY_FAILED[] =
    "An error has occurred verifying the config archive!\n"
    "Please check %s for details!\n";
inline constexpr char WRITTEN[] = "Configuration archive written successfully to %s!\n";

// --- Import ---
inline constexpr char EXTRACT_FAILED[] =
    "Error: extraction of old configuration failed!\n"
    "Please review %s for details!\n";
inline constexpr char CORRUPT[] = "Error: configuration tarball corrupt!\n";
inline constexpr char NAME_MISSING[] = "Error: configuration machine name missing\n";
// Belongs to the preparing phase, before the first rename over a real file; the temporary files
// and new directories are then removed again.
inline constexpr char NOT_CONFIGURATION[] =
    "Error: '%s' of the archive cannot be put in place (%s); nothing was changed\n";
inline constexpr char NOTHING_CHANGED[] = "Nothing was changed.\n";
// Opens a list: REPLACED_FILE follows for each file already moved, or NONE_REPLACED when the very
// first move failed.
inline constexpr char PART_REPLACED[] =
    "Error: '%s' could not be put in place (%s)!\n"
    "These files were replaced or added before that:\n";
inline constexpr char REPLACED_FILE[] = "  %s\n";
// This notice, LEFT_OUT_LINK and WITHOUT_SET_ID are printed in the checking walk alone, so the
// second, writing walk does not repeat them.
inline constexpr char LEFT_OUT[] = "notice: '%s' is not part of a configuration, not put in place\n";
inline constexpr char LEFT_OUT_LINK[] = "notice: '%s' is a symbolic link, not put in place\n";
inline constexpr char WITHOUT_SET_ID[] = "notice: '%s' is put in place without its set-id bits\n";
inline constexpr char NONE_REPLACED[] = "  (none)\n";
// Handed to rename_host in the request, after the files are in place, and not printed by the
// import code itself.
inline constexpr char IMPORT_BANNER[] =
    "Vornsafe Config Import Utility\n"
    "================================\n"
    "If prompted, enter the machine name on which the configuration\n"
    "archive was produced.\n";

}  // namespace cfgmgr_text
