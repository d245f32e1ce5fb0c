// What the tests of the backup pieces share: backup and listing operations
// whose run does nothing (their go and parse_line are empty) with the
// fields a test sets reachable, a file drive, and the records of a domain
// and its sequence kept in memory.
#pragma once

#include <string>
#include <vector>

#include "devstate_fixture.h"
#include "opclass/archop_bkp.h"
#include "opclass/archop_lst.h"
#include "summary/vorn_summary.h"
#include "local_records.h"
#include "testsupport.h"

namespace bkptest {

class probe_bkp : public archop_bkp {
public:
    explicit probe_bkp(vorn_summary* summary = nullptr, vdomain* domain = nullptr) : archop_bkp(domain, summary) {}
    int go() override { return 0; }
    int parse_line(const char*) override { return 0; }

    void with_callback(op_callback cb) { callback_ = cb; }
    void set_sequence(vsequence* s) { sequence_ = s; }
    void set_old_labels(const std::vector<archive_label>& labels) {
        validated_count_ = static_cast<int>(labels.size());
        for (size_t i = 0; i < labels.size() && i < SLOTS; ++i) old_labels_[i] = labels[i];
    }
    std::string error_text() const { return error_->joined(); }
    // As validation keeps it: the sequence of the archive on medium i, with
    // one use the operation gives back.
    void set_old_sequence(int i, vsequence* s) { old_sequences_[i] = s; }
    using archop::catalog_disabled_;
    using archop::domain_id_;
    using archop::media_accepted_;
    using archop::medium_labels_;
    using archop::reference_time_;
    using archop_bkp::backup_mode_;
    using archop_bkp::read_lock_;
    using archop_bkp::validated_count_;
};

class probe_lst : public archop_lst {
public:
    explicit probe_lst(vorn_summary* summary = nullptr) : archop_lst(nullptr, summary) {}
    int go() override { return 0; }
    int parse_line(const char*) override { return 0; }
    std::string error_text() const { return error_->joined(); }
    void start_run() { first_volume_ = 1; }
    using archop::op_kind_;
};

inline const std::string DRIVE = "/tmp/drive.vorn";

// The drive d0 ("other") holding its medium as the file DRIVE.
inline resource* file_drive() {
    devtest::device_fixture("d0", "VT_MEDIA=1\nVT_WPROT=0\n");
    return devtest::register_resource("other", "d0", {"-dnode", DRIVE, "-iface", "0"});
}

// A label of kind with a catalog id and media id.
inline archive_label label_of(int kind, const std::string& catalog_id, uint64_t media_id = 0) {
    archive_label l;
    clear_label(l);
    l.version = LABEL_CURRENT_VERSION;
    l.kind = kind;
    l.catalog_id = catalog_id;
    l.media_id = media_id;
    return l;
}

inline void set_up_directories() {
    vorntest::sh("mkdir -p /usr/lib/vorn/lists /usr/lib/vorn/system/pipes /usr/lib/vorn/system/tmp "
                 "/usr/lib/vorn/database");
}

}  // namespace bkptest

namespace bkptest {

// A medium in DRIVE that begins with label, as a backup leaves it.
inline void write_labelled_medium(const archive_label& label) {
    vorntest::sh("rm -rf /tmp/lbl && mkdir -p /tmp/lbl");
    uint8_t block[LABEL_RECORD_SIZE] = {};
    std::string member;
    cnvtlog_datassl(block, sizeof block, label, "/tmp/lbl/", &member);
    vorntest::write_file(member, std::string(reinterpret_cast<char*>(block), sizeof block));
    vorntest::sh("/usr/lib/vorn/bin/vorn cf " + DRIVE + " " + member + " >/dev/null 2>&1");
}

}  // namespace bkptest
