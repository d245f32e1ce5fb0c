#include "medium.h"

#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <unistd.h>

#include <cerrno>

#include "resource/resource.h"

namespace vorn_outside {

bool medium_node(const std::string& word, std::string& node, std::string& why) {
    if (word.find('/') != std::string::npos) {
        node = word;
        return true;
    }
    if (word.find(':') != std::string::npos) {
        why = "the medium '" + word + "' lies on another machine";
        return false;
    }
    resource* r = resource::get_resource(word);
    const char* dnode = r != nullptr && r->exists() ? r->get_dnode() : nullptr;
    if (dnode == nullptr || *dnode == '\0') {
        why = "no device node for the resource '" + word + "'";
        return false;
    }
    node = dnode;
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
    return lseek(fd, static_cast<off_t>(block) * block_size, SEEK_SET) >= 0;
}

}  // namespace vorn_outside
