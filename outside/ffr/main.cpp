/*
 * Hands the command-line words to ffr_main and returns its status.
 */
#include <iostream>

#include "ffr_reader.h"

int main(int argc, char** argv) {
    return vorn_outside::ffr_main(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}
