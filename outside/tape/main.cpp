// vorn.tape: the tape utility stand-in (see tape.h).
#include <iostream>

#include "tape.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return vorn_outside::tape_main(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                   std::cout, std::cerr);
}
