// vorn.query: the query utility stand-in (see query.h).
#include <iostream>

#include "query.h"

int main(int argc, char** argv) {
    return vorn_outside::query_main(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                    std::cerr);
}
