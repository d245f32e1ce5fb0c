// vorn.multi: the multi-dataset utility stand-in (see multi.h).
#include <iostream>

#include "multi.h"

int main(int argc, char** argv) {
    return vorn_outside::multi_main(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                    std::cerr);
}
