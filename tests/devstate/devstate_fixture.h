// What the device-object tests share: resources registered with the real
// resource manager stand-in, device fixtures, the log of the commands a
// device saw, a CD spooler stand-in that logs its command forms and answers
// as a test tells it, and a tape utility replaced by a script.
#pragma once

#include <string>
#include <vector>

#include "devstate/archutil.h"
#include "resource/resource.h"
#include "testsupport.h"

namespace devtest {

inline const std::string BIN = "/usr/lib/vorn/bin/";
inline const std::string DEVICES = "/etc/vorntest/devices/";
inline const std::string SPOOL_LOG = "/tmp/cdspool.log";
inline const std::string SPOOL_ANSWERS = "/tmp/cdspool/";

// Registers (or changes) resource name of type with the settings words of
// vorn.resmgr -update, and returns its object, loaded afresh.
inline resource* register_resource(const std::string& type, const std::string& name,
                                   const std::vector<std::string>& settings) {
    std::vector<std::string> argv{BIN + "vorn.resmgr", "-update", type, name};
    argv.insert(argv.end(), settings.begin(), settings.end());
    vorntest::run_result r = vorntest::run(argv);
    if (r.status != 0) throw std::runtime_error("vorn.resmgr refused: " + r.err);
    resource* res = resource::get_resource(type + "!" + name);
    res->recache_resource();
    return res;
}

// The fixture of a device (NAME=value lines) and the commands it saw.
inline void device_fixture(const std::string& name, const std::string& content) {
    vorntest::sh("mkdir -p " + DEVICES);
    vorntest::write_file(DEVICES + name, content);
}
using vorntest::device_log;
inline void clear_device_log(const std::string& name) { vorntest::sh("rm -f " + DEVICES + name + ".log"); }

// vorn.cdspool as a script: appends its words to SPOOL_LOG, prints
// SPOOL_ANSWERS/<option>.out (else CDS_RETCODE="0") and exits with the
// number in SPOOL_ANSWERS/<option>.status (else 0).
inline void install_spooler_standin() {
    vorntest::sh("mkdir -p " + SPOOL_ANSWERS);
    vorntest::write_file(BIN + "vorn.cdspool",
                         "#!/bin/sh\n"
                         "echo \"$*\" >> " + SPOOL_LOG + "\n"
                         "a=" + SPOOL_ANSWERS + "$1\n"
                         "if [ -f \"$a.out\" ]; then cat \"$a.out\"; else echo 'CDS_RETCODE=\"0\"'; fi\n"
                         "exit $(cat \"$a.status\" 2>/dev/null || echo 0)\n",
                         0755);
}
inline void spooler_answers(const std::string& option, const std::string& out, int status) {
    vorntest::write_file(SPOOL_ANSWERS + option + ".out", out);
    vorntest::write_file(SPOOL_ANSWERS + option + ".status", std::to_string(status) + "\n");
}

// Replaces the tape utility by a script body (the original stays as
// vorn.tape.real), for utilities that misbehave.
inline void replace_tape_utility(const std::string& body) {
    vorntest::sh("[ -f " + BIN + "vorn.tape.real ] || cp " + BIN + "vorn.tape " + BIN + "vorn.tape.real");
    vorntest::write_file(BIN + "vorn.tape", "#!/bin/sh\n" + body + "\n", 0755);
}

inline std::string detail_of(const op_error& e) { return e.get_detail() ? e.get_detail() : ""; }
inline std::string message_of(const op_error& e) { return e.get_message() ? e.get_message() : ""; }

}  // namespace devtest
