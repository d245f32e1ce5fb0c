/*
 * Runs the archiver with shell scripts as its volume changer. Both runs add a SWITCH_VOL_CMD
 * naming a script in dir to the caller's environment, so write_scripts must come first; the
 * numbered files one run leaves are what the other copies back.
 */
#include "volume_scripts.h"

#include <sys/stat.h>

#include "../archiver_read/read_fixture.h"
#include "../archiver_read/tree_snapshot.h"

namespace volume_test {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

void write_scripts(const std::string& dir) {
    vorntest::write_file(dir + "/store.sh", "#!/bin/sh\ncd \"$(dirname \"$0\")\" && mv vol.tar vol$1.tar\n", 0755);
    // With argument 1 this copies vol2.tar, unless order begins with 3, which selects vol3.tar.
    // Once order is empty, -s fails and plain counting resumes.
    vorntest::write_file(dir + "/load.sh",
                         "#!/bin/sh\ncd \"$(dirname \"$0\")\" || exit 1\nn=$(( $1 + 1 ))\n"
                         "if [ -s order ]; then n=$(head -n 1 order); sed -i 1d order; fi\n"
                         "cp vol$n.tar vol.tar\n",
                         0755);
}

std::string switch_cmd(const std::string& dir, const std::string& script) {
    return "SWITCH_VOL_CMD=" + dir + "/" + script + " %v";
}

vorntest::run_result write_volumes(const std::string& dir, const std::vector<std::string>& words, int* volumes,
                                   const std::vector<std::string>& env) {
    std::vector<std::string> all = env;
    all.push_back(switch_cmd(dir, "store.sh"));
    vorntest::run_result r = read_test::vorn(words, "", all);
    // The search stops at the first gap, so leftovers of an earlier run would be counted too.
    // After two changes n is 3; vol.tar becomes vol3.tar and *volumes is 3.
    int n = 1;
    while (exists(dir + "/vol" + std::to_string(n) + ".tar")) ++n;
    if (r.status == 0 && exists(dir + "/vol.tar")) {
        rename((dir + "/vol.tar").c_str(), (dir + "/vol" + std::to_string(n) + ".tar").c_str());
        ++n;
    }
    *volumes = n - 1;
    return r;
}

vorntest::run_result read_volumes(const std::string& dir, const std::vector<std::string>& words,
                                  const std::string& input, const std::vector<std::string>& env) {
    // Copying keeps vol1.tar, so the same set can be read again.
    read_test::must("cp " + dir + "/vol1.tar " + dir + "/vol.tar");
    std::vector<std::string> all = env;
    all.push_back(switch_cmd(dir, "load.sh"));
    return read_test::vorn(words, input, all);
}

}  // namespace volume_test
