/*
 * Hands control to nightly_main, whose return value becomes the exit status.
 */
#include "nightly.h"

int main(int argc, char** argv) { return nightly_main(argc, argv); }
