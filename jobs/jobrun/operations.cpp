#include "jobrun/operations.h"

#include "backup/vorn_bkp.h"

void register_operation_classes() { register_backup_operation(); }
