// Option table and dispatch of vorn.uci.
#include "uci.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char UCI_VERSION[] = "01.02.00";

namespace {

// The argument limits count the words after the option. run receives just those words and their
// count, and its result becomes the exit status.
struct uci_option {
    const char* name;
    int min_args, max_args;
    const char* usage;
    int (*run)(char** args, int count);
};

// Handlers index args without checking, so min_args must cover each word they read
// unconditionally; uci_basecfg, whose word is optional, tests count itself.
const uci_option OPTIONS[] = {
    {"-basecfg", 0, 1, "-basecfg [FILE]", uci_basecfg},
    {"-newvars", 1, 1, "-newvars FILE", uci_newvars},
    {"-pcidmgr", 1, 1, "-pcidmgr MACHINE:GROUP/", uci_pcidmgr},
    {"-open", 3, 3, "-open PATH MODE PERMS", uci_open},
    {"-stat", 1, 1, "-stat PATH", uci_stat},
    {"-rename", 2, 2, "-rename FROM TO", uci_rename},
    {"-dpipe", 1, 1, "-dpipe PATH", uci_dpipe},
    {"-cpipe", 1, 1, "-cpipe PATH", uci_cpipe},
    {"-wpipe", 2, 2, "-wpipe PATH CHAR", uci_wpipe},
    {"-rpipe", 1, 1, "-rpipe PATH", uci_rpipe},
    {"-path", 1, 1, "-path DIR", uci_path},
    {"-label", 3, 3, "-label DEVICE EBLK BLOCKSIZE", uci_label},
    {"-version", 0, 0, "-version", uci_version},
};

}  // namespace

bool uci_number(const char* option, const char* what, const char* word, long& out)
{
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it, so an old error would
    // reject a good number.
    errno = 0;
    out = strtol(word, &end, 10);
    // An empty word leaves end at word, and "12x" leaves it at x; both are refused. A sign is
    // accepted, so callers can receive negative values.
    if (errno != 0 || end == word || *end != '\0') {
        fprintf(stderr, "vorn.uci: %s: %s '%s' is not a decimal number\n", option, what, word);
        return false;
    }
    return true;
}

int run_uci(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "vorn.uci: no option given\n");
        return UCI_USAGE;
    }
    for (const uci_option& option : OPTIONS) {
        if (strcmp(argv[1], option.name) != 0)
            continue;
        // The program name and the option are not arguments: "vorn.uci -open f 1" has argc 4 and
        // count 2, which is short of 3.
        int count = argc - 2;
        if (count < option.min_args || count > option.max_args) {
            fprintf(stderr, "vorn.uci: usage: vorn.uci %s\n", option.usage);
            return UCI_USAGE;
        }
        return option.run(argv + 2, count);
    }
    fprintf(stderr, "vorn.uci: Unknown option '%s'\n", argv[1]);
    return UCI_USAGE;
}

int uci_version(char**, int)
{
    printf("VERSION=\"%s\"\n", UCI_VERSION);
    return UCI_OK;
}
