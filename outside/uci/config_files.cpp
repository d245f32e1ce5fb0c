// -basecfg and -newvars: the assignments of a shell-variable file.
#include "assignments.h"
#include "uci.h"

namespace {
const char BASE_CONFIGURATION[] = "/etc/default/vorn.cfg";
}

int uci_basecfg(char** args, int count)
{
    return print_assignments(count > 0 ? args[0] : BASE_CONFIGURATION, stdout);
}

int uci_newvars(char** args, int)
{
    return print_assignments(args[0], stdout);
}
