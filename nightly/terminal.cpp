#include "terminal.h"

#include <cstdio>

bool read_terminal_line(std::string& line, size_t max)
{
    line.clear();
    int c = 0;
    bool got = false;
    while ((c = getchar()) != EOF) {
        got = true;
        if (c == '\n')
            break;
        if (line.size() < max)
            line.push_back(static_cast<char>(c));
    }
    return got;
}
