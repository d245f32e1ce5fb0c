/*
 * Maps backup type numbers to constant display words, which callers must not free.
 */
#include "records/backup_types.h"

const char* backup_type_name(int type)
{
    switch (type) {
    case BACKUP_MASTER:
        return "Master";
    case BACKUP_DIFFERENTIAL:
        return "Differential";
    case BACKUP_INCREMENTAL:
        return "Incremental";
    default:
        return "Misc.";
    }
}
