// vars_tool [KEY...] [-save]: prints KEY=value (or KEY unset) of the local
// machine variables, "cfg_file=..." and, with -save, "save=N".
#include <cstdio>
#include <cstring>

#include "config/vorn_vars.h"

int main(int argc, char** argv)
{
    vorn_vars* vars = vorn_vars::get_vorn_vars(nullptr);
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-save") == 0) {
            printf("save=%d\n", vars->save());
            continue;
        }
        const char* value = vars->get_value(argv[i]);
        if (value != nullptr)
            printf("%s=%s\n", argv[i], value);
        else
            printf("%s unset\n", argv[i]);
    }
    printf("cfg_file=%s\n", vars->get_cfg_file());
    pconfig::free_pconfig(vars);
    return 0;
}
