#include "archcat/local_db_only.h"

#include "config/vorn_vars.h"

int archive_local_db_only() {
    // The local machine's variables, with their fall-backs (record, base
    // configuration, root record, built-ins).
    vorn_vars* vars = vorn_vars::get_vorn_vars(nullptr);
    return vars && pconfig::is_true(vars->get_value("LOCAL_DB_ONLY"));
}
