// What the volume and media tests share: drives of type "other" that hold
// their medium as a file, an autochanger (the changer stand-in) whose
// drive dt0 is such a drive, and the callback's answers of an operator who
// loads every medium asked for and always chooses Retry.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "devstate_fixture.h"
#include "recorder.h"
#include "test_leaf.h"

namespace voltest {

inline const std::string MEDIA = "/tmp/media";

// A drive that holds its medium as the file path.
inline resource* file_drive(const std::string& name, const std::string& path,
                            const std::vector<std::string>& more = {}) {
    devtest::device_fixture(name, "VT_MEDIA=1\nVT_WPROT=0\n");
    std::vector<std::string> settings{"-dnode", path, "-iface", "0"};
    settings.insert(settings.end(), more.begin(), more.end());
    return devtest::register_resource("other", name, settings);
}

// The changer c1 with the media of slots (slot number, barcode) and the
// file drive d0 in its element dt0, whose medium is the file drive_file.
inline resource* changer_drive(const std::vector<std::pair<int, std::string>>& slots, const std::string& drive_file) {
    std::string fixture = "MEDIA_DIR=" + MEDIA + "\ndt0=\ndt0_FILE=" + drive_file + "\n";
    for (const auto& [n, barcode] : slots) fixture += "st" + std::to_string(n) + "=" + barcode + "\n";
    vorntest::sh("rm -rf " + MEDIA + " && mkdir -p " + MEDIA);
    devtest::device_fixture("c1", fixture);
    devtest::register_resource("changer", "c1", {"-dnode", "/dev/c1"});
    return file_drive("d0", drive_file, {"-assoc", "changer!c1", "dt0"});
}

// Loads what is asked for, answers Retry, and otherwise says result.
inline int loading_operator(op_event* e, int result) {
    if (e->first_volume_request || e->next_volume_request) {
        e->loaded = 1;
        return 0;
    }
    if (e->question != nullptr) {
        e->question->answer = e->question->preset;
        return 0;
    }
    return result;
}

// One byte from a pipe's path without waiting: -1 when there is none.
inline int byte_in(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    unsigned char byte = 0;
    const ssize_t n = fd >= 0 ? read(fd, &byte, 1) : -1;
    if (fd >= 0) close(fd);
    return n == 1 ? byte : -1;
}

inline void put_byte(const std::string& path, char byte) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
        if (write(fd, &byte, 1) != 1) byte = 0;
        close(fd);
    }
}

}  // namespace voltest
