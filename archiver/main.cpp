/*
 * Hands the command line unchanged to vorn_run, which performs the run.
 */
#include "vorn.h"

int main(int argc, char** argv) { vorn::vorn_run(argc, argv); }
