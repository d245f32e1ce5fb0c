// vorn.changer: the changer utility stand-in (see changer.h).
#include <iostream>

#include "changer.h"

int main(int argc, char** argv) {
    return vorn_outside::changer_main(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                      std::cerr);
}
