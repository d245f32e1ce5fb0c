// Volume changes the way an operation's SWITCH_VOL_CMD makes them: small
// scripts in the test directory that move a full volume aside (writing)
// or put the next one in place (reading). The archive device is always
// the file "vol.tar"; volume N is kept as "volN.tar".
#pragma once

#include <string>
#include <vector>

#include "testsupport.h"

namespace volume_test {

// Writes store.sh and load.sh into dir. load.sh hands out the volume
// after the one just finished, or, while the file "order" has lines, the
// volume named by its first line (which it then removes).
void write_scripts(const std::string& dir);

// The SWITCH_VOL_CMD setting that runs script (in dir) with "%v".
std::string switch_cmd(const std::string& dir, const std::string& script);

// vorn with the words given, writing vol.tar in dir with store.sh; on
// success the last volume is moved aside too. Returns the run and, in
// *volumes, how many volume files there are.
vorntest::run_result write_volumes(const std::string& dir, const std::vector<std::string>& words, int* volumes,
                                   const std::vector<std::string>& env = {});

// vorn with the words given, reading vol.tar (volume 1 put in place
// first) and changing volumes with load.sh.
vorntest::run_result read_volumes(const std::string& dir, const std::vector<std::string>& words,
                                  const std::string& input = "", const std::vector<std::string>& env = {});

}  // namespace volume_test
