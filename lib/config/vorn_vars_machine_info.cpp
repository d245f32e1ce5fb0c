// The command runner's view of the machine variables: VORNBIN of any
// machine, the local reachability test and LOCAL_DOM_ONLY.
//
// Building a machine's object runs commands on that machine, which ask
// this again; while an object of a machine is being built the runner gets
// the built-in answers for that machine.
#include <string>
#include <vector>

#include "base/base.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "runner/machine_info.h"

namespace {

// The machine's object, or nullptr while it is being built.
vorn_vars* machine_object(const char* machine)
{
    if (vorn_vars::is_being_built(machine) != 0)
        return nullptr;
    return vorn_vars::get_vorn_vars(machine);
}

class vorn_vars_info : public machine_info {
public:
    std::string vornbin(const char* machine) const override
    {
        return answer(machine, [this, machine](const vorn_vars& v) {
            const char* bin = v.get_vornbin();
            return bin != nullptr ? std::string(bin) : machine_info::vornbin(machine);
        }, [this, machine] { return machine_info::vornbin(machine); });
    }
    std::string pingcmd() const override
    {
        return answer(nullptr, [](const vorn_vars& v) { return std::string(v.get_pingcmd()); },
                      [this] { return machine_info::pingcmd(); });
    }
    std::string pingend() const override
    {
        return answer(nullptr, [](const vorn_vars& v) { return std::string(v.get_pingend()); },
                      [this] { return machine_info::pingend(); });
    }
    bool local_domain_only() const override
    {
        vorn_vars* vars = machine_object(nullptr);
        if (vars == nullptr)
            return machine_info::local_domain_only();
        const bool result = vars->get_local_dom_only() != 0;
        pconfig::free_pconfig(vars);
        return result;
    }

private:
    template <typename From, typename Fallback>
    static std::string answer(const char* machine, From from, Fallback fallback)
    {
        vorn_vars* vars = machine_object(machine);
        if (vars == nullptr)
            return fallback();
        const std::string result = from(*vars);
        pconfig::free_pconfig(vars);
        return result;
    }
};

}  // namespace

// Every program that links the machine variables has the runner ask them
// from its start, whatever it constructs first: the link takes this file in
// through this symbol (lib/config/CMakeLists.txt), and its initialisation
// registers the source before main runs.
extern "C" const int vorn_config_answers_runner;
const int vorn_config_answers_runner = [] {
    static const vorn_vars_info source;
    set_machine_info(&source);
    return 1;
}();
