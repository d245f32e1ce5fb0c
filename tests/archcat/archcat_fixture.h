// Catalog files for archive catalog tests, written with the catalog engine.
#pragma once

#include <string>
#include <vector>

#include "catalog/dbfs.h"
#include "label/label.h"

// A catalog holding keys (leaves, data size 4) with label as its user block.
inline int write_archive_catalog(const std::string& file, const archive_label& label,
                                 const std::vector<std::string>& keys) {
    dbfs_handle h;
    if (dbfs_create(file, 5, 6, 4, h) != 0)
        return 1;
    const char data[4] = {9, 8, 7, 6};
    for (const std::string& k : keys)
        if (dbfs_put(h, k, data, 1) != 0)
            return 1;
    uint8_t block[LABEL_RECORD_SIZE];
    encode_label_record(block, sizeof block, label);
    if (dbfs_set_user_block(h, block, sizeof block) != 0)
        return 1;
    return dbfs_close(h);
}

inline archive_label catalog_label(const std::string& catalog_id, const std::string& system) {
    archive_label l;
    l.version = 3;
    l.kind = LABEL_MASTER;
    l.catalog_id = catalog_id;
    l.system_name = system;
    return l;
}
