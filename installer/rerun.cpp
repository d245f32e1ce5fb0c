// Re-executing the installer for the next stage of the chain.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "installer.h"
#include "messages.h"

// Element 0 of saved gives way to the plain program name and each "-stage2" is dropped: {"x",
// "-stage2", "-a"} with option "-b" gives {"vorn.install", "-a", "-b"}. An empty option adds
// nothing.
std::vector<std::string> rerun_arguments(const std::vector<std::string>& saved, const std::string& option)
{
    std::vector<std::string> args{"vorn.install"};
    for (size_t i = 1; i < saved.size(); ++i)
        if (saved[i] != "-stage2")
            args.push_back(saved[i]);
    if (!option.empty())
        args.push_back(option);
    return args;
}

void rerun_installer(install_state& state, const std::string& option)
{
    fputs(msg::RERUNNING, stderr);
    const std::string program = under_root("/usr/lib/vorn/bin/vorn.install");
    std::vector<std::string> args = rerun_arguments(state.saved_args, option);
    // The pointers lead into the strings of args, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A successful execv discards unwritten stdio buffers, so they are flushed first.
    fflush(stdout);
    fflush(stderr);
    execv(program.c_str(), argv.data());
    printf(msg::RERUN_FAILED, program.c_str());
    fflush(stdout);
    sleep(2);
    exit(INSTALL_FAILED);
}
