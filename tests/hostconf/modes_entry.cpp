// The two modes of vorn.nightly chosen by program name, as a program of
// its own, for the tests to install as vorn.cfgmgr and vorn.machupd while
// the runner's own program is not built in this tree.
#include <cstring>

#include "cfgmgr/cfgmgr.h"
#include "machupd/machupd.h"

int main(int argc, char** argv)
{
    const char* slash = strrchr(argv[0], '/');
    const char* name = slash != nullptr ? slash + 1 : argv[0];
    if (strcmp(name, "vorn.machupd") == 0)
        machupd_main(argc > 1 ? argv[1] : nullptr);
    if (strcmp(name, "vorn.cfgmgr") == 0)
        cfgmgr_main(argc, argv);
    return 2;
}
