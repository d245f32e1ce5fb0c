/*
 * Hands the command line to action_main and exits with its result.
 */
#include "action_runner.h"

int main(int argc, char** argv) { return action_main(argc, argv); }
