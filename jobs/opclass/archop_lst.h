// Verifies and listings: the rules every reading operation but a restore
// follows. The verify type comes from the job (VJOB_VERIFY, else
// VJOB_LISTING): "LEVEL1" a verify against the disk, "BIT-LEVEL" a
// byte-by-byte verify, "LISTING" a listing; VJOB_INDEX asks for the
// archive's catalog to be filled. Each medium's label is checked: the first
// volume must carry the media id of the first label the job gave (a verify
// of what it just wrote), and the label member is left out of what the
// archiver reports.
#pragma once

#include <memory>
#include <string>

#include "archop/archop.h"

// The label check of the reading operations (archop_lst, archop_rst):
// reads the label of the medium in slot into medium; on slot 0 of the
// first volume, refuses a medium whose media id differs from the first
// label given; the label member goes to the exclusion words. 0, or 1
// refused.
int check_reading_label(archop& op, int slot, archive_label& medium);

class archop_lst : public archop {
public:
    enum list_mode_kind : int { INDEX_ONLY = 0, LIST = 1, VERIFY = 2, BIT_VERIFY = 3 };

    archop_lst(vdomain* domain, vorn_summary* summary);

    int load_domain(vdomain* domain) override;
    int load_sequence(vsequence*) override { return 0; }
    int load_job(vjob* job) override;
    int begin_validation() override { return 0; }
    int validate_medium(int slot) override {
        return check_reading_label(*this, slot, medium_labels_[slot == 1 ? 1 : 0]);
    }
    int check_promotion() override { return 0; }
    int accept_media() override { return 0; }
    int pma(int) override { return 0; }
    int validation_failed() override { return 0; }
    int preparation_failed() override { return 0; }

    // Modes 2 and 3 as "LEVEL1" and "BIT-LEVEL", any other as "LISTING".
    void set_list_mode(int mode);
    int get_list_mode() const { return list_mode_; }
    void set_make_index(int flag) { make_index_ = flag != 0; }
    int get_make_index() const { return make_index_; }
    void set_root(const char* root) { root_ = root != nullptr ? std::make_unique<std::string>(root) : nullptr; }
    const char* get_root() const { return root_ ? root_->c_str() : nullptr; }

protected:
    int list_mode_ = LIST;
    int make_index_ = 0;
    std::unique_ptr<std::string> root_;
};
