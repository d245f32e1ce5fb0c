// vorn.resmgr: the resource manager stand-in (see resmgr.h).
#include <iostream>

#include "resmgr.h"

int main(int argc, char** argv) {
    return vorn_outside::resmgr_main(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                     std::cerr);
}
