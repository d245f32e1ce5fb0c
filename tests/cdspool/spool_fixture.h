// Running vorn.cdspool as the archive operations do, against resources
// saved with the resource manager of the sandbox (or of a test host).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/base.h"
#include "resource/resource.h"
#include "testsupport.h"

namespace spooltest {

const std::string SPOOL = "/usr/lib/vorn/bin/vorn.cdspool";
const std::string VORN = "/usr/lib/vorn/bin/vorn";

// What one call answered: its exit status and its NAME="value" lines
// (values without their quotes).
struct answer {
    int status = -1;
    std::map<std::string, std::string> lines;
    std::string out, err;
    std::string operator[](const std::string& name) const {
        auto it = lines.find(name);
        return it == lines.end() ? "(none)" : it->second;
    }
};

inline answer parse(const vorntest::run_result& r) {
    answer a;
    a.status = r.status;
    a.out = r.out;
    a.err = r.err;
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t end = r.out.find('\n', pos);
        if (end == std::string::npos) end = r.out.size();
        std::string line = r.out.substr(pos, end - pos);
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            std::string value = line.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            a.lines[line.substr(0, eq)] = value;
        }
        pos = end + 1;
    }
    return a;
}

// vorn.cdspool with the words of args (a shell line's rest).
inline answer spool(const std::string& args) { return parse(vorntest::sh(SPOOL + " " + args)); }

// A CD (or DVD) writer whose slot has the write (and read) command given;
// cdwbuf in KB (40 gives the smallest ring, 50000 bytes).
struct writer {
    std::string machine = "localhost";
    std::string name = "cd0";
    int type = RTYPE_CDROM;
    int slot = 3;
    std::string wcmd, rcmd;
    long cdwbuf = 40;
    long volsz = 0;
    bool hdbuf = false;
    std::string hdbuf_fname;
};

inline void save(const writer& w) {
    const std::string type = w.type == RTYPE_DVD ? "dvd" : "cdrom";
    resource* r = resource::get_resource(w.machine + ":" + type + "!" + w.name);
    r->set_rtype(w.type);
    if (!w.wcmd.empty()) r->set_wcmd(w.slot, w.wcmd.c_str());
    if (!w.rcmd.empty()) r->set_rcmd(w.slot, w.rcmd.c_str());
    r->set_cdwbuf(w.cdwbuf);
    r->set_volsz(w.volsz);
    r->set_use_hdbuf(w.hdbuf);
    r->set_hdbuf_fname(w.hdbuf_fname.c_str());
    ASSERT_EQ(r->save(), 0);
}

// Random bytes of a given size in a file.
inline void make_stream(const std::string& path, long bytes) {
    ASSERT_EQ(vorntest::sh("head -c " + std::to_string(bytes) + " /dev/urandom > " + path).status, 0);
}

}  // namespace spooltest
