/*
 * Hands the command line to switchvol_main and exits with its result.
 */
#include "switchvol.h"

int main(int argc, char** argv) { return switchvol_main(argc, argv); }
