// Restores: the switches of a restore (flat, destructive, fast restore
// through a block list, extraction times, newer files only, group, root,
// leading slash, listing only) and the label check of its media, shared
// with the verifies (archop_lst.h). The leaf gives each switch its meaning
// for the archiver.
#pragma once

#include <memory>
#include <string>

#include "archop/archop.h"

class archop_rst : public archop {
public:
    archop_rst(vdomain* domain, vorn_summary* summary);

    int load_domain(vdomain*) override { return 0; }
    int load_sequence(vsequence*) override { return 0; }
    int load_job(vjob*) override { return 0; }
    int begin_validation() override { return 0; }
    int validate_medium(int slot) override;
    int check_promotion() override { return 0; }
    int accept_media() override { return 0; }
    int pma(int) override { return 0; }
    int validation_failed() override { return 0; }
    int preparation_failed() override { return 0; }

    void set_flat(int flag) { flat_ = flag != 0; }
    int get_flat() const { return flat_; }
    // Also the summary entry's type text: "Destructive", "Non-Destructive".
    void set_destructive(int flag);
    int get_destructive() const { return destructive_; }
    void set_fast_restore(int flag) { fast_restore_ = flag != 0; }
    int get_fast_restore() const { return fast_restore_; }
    void set_extraction_mtime(int flag) { extraction_mtime_ = flag != 0; }
    int get_extraction_mtime() const { return extraction_mtime_; }
    void set_update_newer(int flag) { update_newer_ = flag != 0; }
    int get_update_newer() const { return update_newer_; }
    // -1: none.
    void set_group(long group) { group_ = group; }
    long get_group() const { return group_; }
    void set_root(const char* root) { root_ = copy_of(root); }
    const char* get_root() const { return root_ ? root_->c_str() : nullptr; }
    void set_strip_slash(int flag) { strip_slash_ = flag != 0; }
    int get_strip_slash() const { return strip_slash_; }
    void set_ffr_list(const char* path) { ffr_list_ = copy_of(path); }
    const char* get_ffr_list() const { return ffr_list_ ? ffr_list_->c_str() : nullptr; }
    void set_list_only(int flag) { list_only_ = flag != 0; }
    int get_list_only() const { return list_only_; }

protected:
    static std::unique_ptr<std::string> copy_of(const char* text) {
        return text != nullptr ? std::make_unique<std::string>(text) : nullptr;
    }

    int flat_ = 0;
    int destructive_ = 1;
    int fast_restore_ = 0;
    int extraction_mtime_ = 0;
    int update_newer_ = 0;
    long group_ = -1;
    std::unique_ptr<std::string> root_;
    int strip_slash_ = 0;
    std::unique_ptr<std::string> ffr_list_;
    int list_only_ = 0;
};
