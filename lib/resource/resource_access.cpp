// What the current user may do with a resource's device.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "resource/resource.h"
#include "runner/unicmd.h"

namespace {

// The file's group is one of the process's groups: the effective group or a
// supplementary one, as the system itself grants group permission.
bool in_group(gid_t gid) {
    if (gid == getegid()) return true;
    // A call with size zero stores nothing and only returns the number of supplementary groups,
    // which sizes the vector. The second call's own count then bounds the search.
    int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = getgroups(count, groups.data());
    return count > 0 &&
           std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

}  // namespace

// An out-of-range slot is clamped to the nearest valid one. The result is kept per slot, where -1
// means not worked out yet, so a change of node mode or ownership shows only after
// reset_authorized.
int resource::get_authorized(int slot) {
    if (slot < 0) slot = 0;
    if (slot >= MEDIA_SLOTS) slot = MEDIA_SLOTS - 1;
    if (authorized_[slot] != -1) return authorized_[slot];

    int bits = 0;
    struct stat st;
    unicmd cmd;
    if (dnode_ && cmd.stat(c(machine_), *dnode_, &st) == 0) {
        if (st.st_uid == geteuid()) {
            if (st.st_mode & S_IRUSR) bits |= ACCESS_READ;
            if (st.st_mode & S_IWUSR) bits |= ACCESS_WRITE;
        }
        if (in_group(st.st_gid)) {
            if (st.st_mode & S_IRGRP) bits |= ACCESS_READ;
            if (st.st_mode & S_IWGRP) bits |= ACCESS_WRITE;
        }
        if (st.st_mode & S_IROTH) bits |= ACCESS_READ;
        if (st.st_mode & S_IWOTH) bits |= ACCESS_WRITE;
    }
    // A slot with a usable write command loses the write bit. This has to come before the root
    // line, which sets all seven bits (1 to 64 add up to 127) again.
    if (get_wcmd(slot)) bits &= ~ACCESS_WRITE;
    if (geteuid() == 0) bits = 127;
    // The masks from here on come after the root line because they bind root too. Other users hold
    // at most the read and write bits by now. For root, a plain file resource keeps 1 + 2 + 32 +
    // 64 = 99, and an interface of IFACE_OTHER cuts that to 3.
    if (rtype_ == RTYPE_NONE || rtype_ == RTYPE_OTHER)
        bits &= ACCESS_READ | ACCESS_WRITE | ACCESS_CHECK_MEDIUM | ACCESS_QUERY;
    if (iface_ == IFACE_OTHER) bits &= ACCESS_READ | ACCESS_WRITE;
    if (!(bits & ACCESS_DEVICE_STATE)) bits &= ~ACCESS_SETTINGS;
    if (!exists()) bits &= ACCESS_READ | ACCESS_WRITE | ACCESS_QUERY;
    authorized_[slot] = bits;
    return bits;
}
