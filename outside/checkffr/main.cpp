// vorn.checkffr: the fast-positioning test stand-in (see checkffr.h).
#include <iostream>

#include "checkffr.h"

int main(int argc, char** argv) {
    return vorn_outside::checkffr_main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
