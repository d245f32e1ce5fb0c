// The process entry of the full-screen program.
#include "entry/entry.h"

int main(int argc, char** argv)
{
    return installer_main(argc, argv);
}
