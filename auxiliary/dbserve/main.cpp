/*
 * Hands the command line to dbserve_main and exits with its result.
 */
#include "dbserve.h"

int main(int argc, char** argv) { return dbserve_main(argc, argv); }
