// vorn.rsh -- MACHINE COMMAND...: runs the command on MACHINE.
#include "remote_run.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    int first = 1;
    if (first < argc && strcmp(argv[first], "--") == 0)
        ++first;
    // Two words must remain, the machine and at least one command word. run_on_machine never
    // returns, so main needs no return after it.
    if (argc - first < 2) {
        fprintf(stderr, "usage: vorn.rsh -- MACHINE COMMAND...\n");
        return REMOTE_USAGE;
    }
    run_on_machine("vorn.rsh", argv[first], join_words(argv + first + 1, argc - first - 1));
}
