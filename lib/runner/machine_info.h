// What the command runner needs to know of a machine's configuration
// variables: where the suite's programs live there, and how the local
// machine tests that another one is reachable.
//
// The runner asks only through this interface. The built-in answers come
// from the base configuration and the documented defaults; the machine
// variables record answers instead once it registers itself with
// set_machine_info(), so the runner never depends on the records built on it.
#pragma once

#include <string>

class machine_info {
public:
    virtual ~machine_info() = default;
    // VORNBIN of the machine (nullptr: the local machine): the directory the
    // runner starts vorn.uci, vorn.remote and vorn.rsh from. Built in:
    // VORNBIN of base_cfg, or VORNDIR followed by "/bin" when that is empty.
    virtual std::string vornbin(const char* machine) const;
    // PINGCMD and PINGEND of the local machine: the reachability test runs
    // "PINGCMD machine PINGEND". Built in: "ping -c 1" and "".
    virtual std::string pingcmd() const;
    virtual std::string pingend() const;
    // LOCAL_DOM_ONLY of the local machine as a boolean word: remote machines
    // must then be in the local domain. Built in: false (unset).
    virtual bool local_domain_only() const;
};

// The source the runner asks; the built-in one until another is set.
const machine_info& the_machine_info();
// source == nullptr restores the built-in answers. The object must outlive
// its registration.
void set_machine_info(const machine_info* source);
