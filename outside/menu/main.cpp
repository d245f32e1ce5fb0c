// Stand-in for vornmenu, the suite's menu program for attended work. It
// tells what it is and exits 0. The installer only relies on its path and
// its size: a menu program of at most 9999 bytes is taken for the wrapper
// script that continues an unfinished installation.
#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("vornmenu: Vornsafe menu\n");
    for (int i = 1; i < argc; ++i)
        std::printf("vornmenu: argument [%s]\n", argv[i]);
    return 0;
}
