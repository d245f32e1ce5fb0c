/*
 * Passes the arguments on; the operations end the process themselves.
 */
#include "cdspool.h"

int main(int argc, char** argv) { return cdspool_main(argc, argv); }
