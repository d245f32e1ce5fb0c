// vorn.remote [-u] -Z [-r] MACHINE ENCODED...: decodes a command line sent
// with special characters encoded and runs it on MACHINE, directly through
// the remote shell or, with -u, through vorn.rsh. -r marks a caller that
// waits for the command's status; the run is the same.
#include "base/base.h"
#include "base/specials.h"
#include "remote_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage()
{
    fprintf(stderr, "usage: vorn.remote [-u] -Z [-r] MACHINE ENCODED...\n");
    return REMOTE_USAGE;
}

}  // namespace

int main(int argc, char** argv)
{
    bool through_rsh = false, encoded = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] != '\0'; ++arg) {
        for (const char* letter = argv[arg] + 1; *letter != '\0'; ++letter) {
            switch (*letter) {
            case 'u': through_rsh = true; break;
            case 'Z': encoded = true; break;
            case 'r': break;
            default:
                fprintf(stderr, "vorn.remote: unknown option '-%c'\n", *letter);
                return usage();
            }
        }
    }
    if (argc - arg < 2)
        return usage();
    const std::string machine = argv[arg];
    std::string command = join_words(argv + arg + 1, argc - arg - 1);
    if (encoded) {
        bool ok = true;
        command = decode_specials(command, &ok);
        if (!ok) {
            fprintf(stderr, "vorn.remote: malformed encoded command\n");
            return REMOTE_USAGE;
        }
    }
    if (!through_rsh)
        run_on_machine("vorn.remote", machine, command);

    init_base_config();
    const std::string rsh = (base_cfg.VORNBIN.empty() ? std::string("/usr/lib/vorn/bin") : base_cfg.VORNBIN) + "/vorn.rsh";
    execl(rsh.c_str(), "vorn.rsh", "--", machine.c_str(), command.c_str(), static_cast<char*>(nullptr));
    fprintf(stderr, "vorn.remote: cannot run %s: %s\n", rsh.c_str(), strerror(errno));
    return 127;
}
