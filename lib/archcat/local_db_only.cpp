#include "archcat/local_db_only.h"

#include "config/get_vars.h"

namespace {

constexpr const char* BASE_CFG_FILE = "/etc/default/vorn.cfg";
constexpr const char* DEFAULT_PCONF_DIR = "/usr/lib/vorn/system/pconfig";
constexpr const char* MACHINE_RECORD = "/defaults/default";

}  // namespace

int archive_local_db_only() {
    get_vars base;
    base.set_file(BASE_CFG_FILE);
    base.set_basecfg();
    base.get_variables();
    const char* dir = base.get_variable("VORN_SYS_PCONF");
    get_vars record;
    record.set_file(std::string(dir && *dir ? dir : DEFAULT_PCONF_DIR) + MACHINE_RECORD);
    record.get_variables();
    const char* value = record.get_variable("LOCAL_DB_ONLY");
    if (!value)
        value = base.get_variable("LOCAL_DB_ONLY");
    return get_vars::is_true(value);
}
