// The archiver engine `vorn`: writes, lists, verifies and restores
// tar-style archives on tapes, files, devices and devices on other
// machines. It stands alone: nothing of the suite's common library.
#pragma once

namespace vorn {

// Runs the archiver with the command line of the program (argv[0] the name
// it was started under). Ends the process with the run's exit code.
[[noreturn]] void vorn_run(int argc, char** argv);

}  // namespace vorn
