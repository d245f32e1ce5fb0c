// The program's own main routine. The toolkit owns the process entry: main
// calls installer_main with the program's arguments and returns its result,
// and does nothing else; the toolkit itself is started by installer_main
// (k_init) unless it runs in a terse mode.
#pragma once

int installer_main(int argc, char** argv);
