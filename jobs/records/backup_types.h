// Backup types of the backup chain: a master, then one differential based
// on it, then incrementals numbered from 1.
#pragma once

enum backup_type : int {
    BACKUP_MASTER = 0,
    BACKUP_DIFFERENTIAL = 1,
    BACKUP_INCREMENTAL = 2,
};

// "Master", "Differential", "Incremental"; "Misc." for any other number.
const char* backup_type_name(int type);
