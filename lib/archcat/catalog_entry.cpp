/*
 * Builds size-record keys from two numbers cut to one byte: 0x12 and 0xab give "/large/12ab00".
 */
#include "archcat/catalog_entry.h"

#include <cstdio>

namespace catalog_entry {

std::string large_key(unsigned first, unsigned second) {
    char key[32];
    snprintf(key, sizeof key, "/large/%x%x00", first & 0xffu, second & 0xffu);
    return key;
}

}  // namespace catalog_entry
