/*
 * Finds the device node behind a medium's name and gives the block-level reads and seeks used on
 * the opened medium. medium_node works on names and opens nothing; the other functions take a
 * descriptor the caller has opened and still owns. Tapes and files differ in positioning, so
 * seek_block asks is_tape on each call and keeps no state.
 */
#include "medium.h"

#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/base.h"
#include "base/shellquote.h"
#include "resource/resource.h"
#include "resource/utility.h"

namespace vorn_outside {

bool medium_node(const std::string& word, std::string& node, std::string& why) {
    // The '/' test comes first, so a word such as host:/dev/x is taken as a path and not as a
    // resource on another machine.
    if (word.find('/') != std::string::npos) {
        node = word;
        return true;
    }
    if (word.find(':') != std::string::npos) {
        why = "the medium '" + word + "' lies on another machine";
        return false;
    }
    // The resource manager of this machine describes the resource; only
    // the base configuration (where the suite's programs are) is read for
    // it, not the machine records a full resource lookup loads.
    init_base_config();
    const std::string::size_type bang = word.find('!');
    // Only the part behind the first '!' is asked for: a!b looks up b, while messages keep the
    // whole word.
    const std::string name = bang == std::string::npos ? word : word.substr(bang + 1);
    const utility_reply reply = run_utility(
        nullptr, shell_word(base_cfg.VORNBIN + "/vorn.resmgr") + " -terse " + shell_word(name), true);
    std::string version, retcode, type;
    // An empty VM_RETCODE is turned down before strtol, which would read it as 0 and so as
    // success.
    const bool known = reply.started && reply.get("VM_VERSION", version) && version == "1" &&
                       reply.get("VM_RETCODE", retcode) && !retcode.empty() &&
                       std::strtol(retcode.c_str(), nullptr, 10) == 0 && reply.get("VM_RTYPE", type) &&
                       resource_type_of_word(type) != 0;
    if (!known || !reply.get("VM_DNODE", node) || node.empty()) {
        why = "no device node for the resource '" + word + "'";
        return false;
    }
    return true;
}

long read_record(int fd, char* buffer, unsigned long size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

bool is_tape(int fd) {
    struct mtget status;
    return ioctl(fd, MTIOCGET, &status) == 0;
}

bool seek_block(int fd, long block, long block_size) {
    if (is_tape(fd)) {
        struct mtop op;
        op.mt_op = MTSEEK;
        op.mt_count = static_cast<int>(block);
        return ioctl(fd, MTIOCTOP, &op) == 0;
    }
    // The cast comes before the multiplication, so the offset is computed in off_t: block 3 of
    // 10240 bytes gives 30720.
    return lseek(fd, static_cast<off_t>(block) * block_size, SEEK_SET) >= 0;
}

}  // namespace vorn_outside
