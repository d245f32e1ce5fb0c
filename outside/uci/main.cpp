/*
 * Passes the command line to run_uci and exits with its result.
 */
#include "uci.h"

int main(int argc, char** argv)
{
    return run_uci(argc, argv);
}
