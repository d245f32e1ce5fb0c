// The program's main routine for the test of the process entry: it shows
// what it was handed and answers with a status made from it.
#include <cstdio>
#include <cstring>

#include "entry/entry.h"

int installer_main(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        printf("[%s]", argv[i]);
    printf("\n");
    return argc > 1 && strcmp(argv[1], "-fail") == 0 ? 11 : argc;
}
