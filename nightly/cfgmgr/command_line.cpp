// The command line of vorn.cfgmgr and the program itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfgmgr/cfgmgr.h"
#include "cfgmgr/texts.h"

using namespace cfgmgr_text;

// Turns the command line into one import or export run and ends the process with that run's
// status. parse_cfgmgr_args fills a cfgmgr_args and returns 0 or 1; on 1 cfgmgr_main prints the
// usage, otherwise it hands the request to import_configuration or export_configuration. Each path
// meets at exit, so cfgmgr_main does not return to its caller.
int parse_cfgmgr_args(int argc, char** argv, cfgmgr_args& out)
{
    out = cfgmgr_args();
    if (argc < 3)
        return 1;
    if (strcmp(argv[1], CMD_IMPORT) == 0) {
        out.command = cfgmgr_command::import_archive;
        out.request.archive = argv[2];
        return 0;
    }
    if (strcmp(argv[1], CMD_EXPORT) != 0)
        return 1;
    out.command = cfgmgr_command::export_archive;
    // Options in any order; the first other word is the archive, and the
    // words after it are not read.
    for (int i = 2; i < argc; ++i) {
        const char* word = argv[i];
        if (strcmp(word, OPT_DEVICES) == 0) {
            out.request.devices = true;
        } else if (strcmp(word, OPT_FQHN) == 0) {
            out.request.fqhn = true;
        } else if (strcmp(word, OPT_FILELIST) == 0) {
            if (i + 1 >= argc)
                return 1;
            // The next word is taken whatever it looks like: "export -F -fqhn a" reads a list file
            // named -fqhn into archive a.
            out.request.filelist = argv[++i];
        } else {
            out.request.archive = word;
            return 0;
        }
    }
    // Reached when the options used up the words, as in "export -devices -fqhn".
    return 1;
}

void cfgmgr_main(int argc, char** argv)
{
    cfgmgr_args args;
    int status;
    if (parse_cfgmgr_args(argc, argv, args) != 0) {
        const char* slash = argc > 0 ? strrchr(argv[0], '/') : nullptr;
        const char* name = slash != nullptr ? slash + 1 : argc > 0 ? argv[0] : "vorn.cfgmgr";
        fprintf(stderr, USAGE, name, name);
        status = 1;
    } else if (args.command == cfgmgr_command::import_archive) {
        status = import_configuration(args.request.archive);
    } else {
        status = export_configuration(args.request);
    }
    fflush(nullptr);
    exit(status);
}
