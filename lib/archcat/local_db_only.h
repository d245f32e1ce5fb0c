// The machine switch LOCAL_DB_ONLY of the local host: when true, archive
// catalogs are looked for on the local machine only.
#pragma once

// Reads the local machine record (defaults/default in the system
// configuration directory) and, for a key it leaves unset, the base
// configuration /etc/default/vorn.cfg. A boolean word; 0 when unset.
int archive_local_db_only();
