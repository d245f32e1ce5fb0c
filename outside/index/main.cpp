/*
 * Passes the words after the program name to index_main and exits with its result.
 */
#include <iostream>

#include "indexer.h"

int main(int argc, char** argv) {
    return vorn_outside::index_main(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}
