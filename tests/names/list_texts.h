// The texts of a string list in walk order, for comparing with a vector.
#pragma once

#include <string>
#include <vector>

#include "names/stringlist.h"

inline std::vector<std::string> texts(stringlist& l) {
    std::vector<std::string> out;
    for (int i = 0; const char* t = l.get(i); i++)
        out.push_back(t);
    return out;
}
