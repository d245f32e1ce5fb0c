// record_tool ID OP...: works on one configuration record in a process of
// its own, as another program of the suite would.
//   set NAME VALUE | unset NAME | name NEWNAME | system 0|1
//   save | destroy | show | file      (each prints what it did)
// record_tool -list MACHINE:GROUP prints "count=N" and "id file system"
// per record of the group.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/pcid_mgr.h"
#include "config/pconfig.h"

namespace {

int list(const char* machine_group)
{
    pcid_mgr& registry = the_pcid_mgr();
    printf("count=%d\n", registry.count_group(machine_group));
    const char* id;
    std::string file;
    int system;
    for (int n = 0; registry.get_nth(machine_group, n, &id, &file, &system) == 0; ++n)
        printf("%s %s %d\n", id, file.c_str(), system);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], "-list") == 0)
        return list(argv[2]);
    if (argc < 2) {
        fprintf(stderr, "usage: record_tool id op...\n");
        return 2;
    }
    pconfig* record = pconfig::get_pconfig(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string op = argv[i];
        const bool has1 = i + 1 < argc, has2 = i + 2 < argc;
        if (op == "set" && has2) {
            printf("set=%d\n", record->set_value(argv[i + 1], argv[i + 2]));
            i += 2;
        } else if (op == "unset" && has1) {
            printf("unset=%d\n", record->set_value(argv[++i], nullptr));
        } else if (op == "name" && has1) {
            printf("name=%d\n", record->set_value(pconfig::KEY_NAME, argv[++i]));
        } else if (op == "system" && has1) {
            record->set_system(strcmp(argv[++i], "0") != 0);
        } else if (op == "save") {
            printf("save=%d\n", record->save());
        } else if (op == "destroy") {
            printf("destroy=%d\n", record->destroy());
        } else if (op == "show") {
            for (int v = 0; v < record->get_count(); ++v) {
                const char *name, *value;
                record->get_entry(v, &name, &value);
                printf("%s=%s\n", name, value != nullptr ? value : "(unset)");
            }
        } else if (op == "file") {
            printf("file=%s\n", record->get_registry()->get_file(record).c_str());
        } else {
            fprintf(stderr, "record_tool: bad operation '%s'\n", op.c_str());
            return 2;
        }
    }
    pconfig::free_pconfig(record);
    return 0;
}
