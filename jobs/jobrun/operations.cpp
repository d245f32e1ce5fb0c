/*
 * Registers the backup, listing and restore operations, so that the factory can make them.
 */
#include "jobrun/operations.h"

#include "backup/vorn_bkp.h"
#include "restore/vorn_rst.h"
#include "verify/vorn_lst.h"

void register_operation_classes() {
    register_backup_operation();
    register_listing_operation();
    register_restore_operation();
}
