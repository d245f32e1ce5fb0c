// An archive operation for tests: each of the twelve slots does what the
// test sets (go() by default returns a fixed code), and the protected
// fields a leaf would use are reachable. Its maker is registered for every
// operation word of the factory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archop/archop.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "job/vjob.h"
#include "summary/vorn_summary.h"

class test_operation : public archop {
public:
    test_operation(vdomain* domain, vorn_summary* summary, int kind) : archop(domain, summary) {
        op_kind_ = kind;
        if (summary_ != nullptr) summary_->set_operation(kind);
    }

    int load_domain(vdomain*) override { return note("load_domain", load_result); }
    int load_sequence(vsequence*) override { return note("load_sequence", 0); }
    int load_job(vjob*) override { return note("load_job", 0); }
    int begin_validation() override { return note("begin_validation", 0); }
    int validate_medium(int) override { return note("validate_medium", 0); }
    int check_promotion() override { return note("check_promotion", 0); }
    int accept_media() override { return note("accept_media", 0); }
    int pma(int) override { return note("pma", 0); }
    int validation_failed() override { return note("validation_failed", 0); }
    int preparation_failed() override { return note("preparation_failed", 0); }
    int go() override {
        note("go", 0);
        return on_go ? on_go(*this) : go_result;
    }
    int parse_line(const char*) override { return 0; }

    int note(const char* slot, int result) {
        slots.push_back(slot);
        return result;
    }

    // What a leaf would reach.
    op_error& error() { return *error_; }
    using archop::master_backup_;
    using archop::machine_;
    using archop::domain_name_;
    using archop::media_list_;
    using archop::expected_volumes_;
    using archop::media_loaded_;
    using archop::use_changer_;
    using archop::catalog_disabled_;
    using archop::job_id_;
    using archop::sequence_id_;
    using archop::domain_id_;
    using archop::domain_desc_;
    using archop::rpipe_path_;
    using archop::wpipe_path_;
    using archop::four_digit_year_;
    using archop::volume_count_;

    std::function<int(test_operation&)> on_go;
    int go_result = 0;
    int load_result = 0;
    std::vector<std::string> slots;
};

// Registers makers of test operations for the factory's words.
inline void register_test_makers() {
    archop::set_maker(archop::MAKE_BACKUP, [](vdomain* d, vorn_summary* s) -> archop* {
        return new test_operation(d, s, OP_KIND_BACKUP);
    });
    archop::set_maker(archop::MAKE_LISTING, [](vdomain* d, vorn_summary* s) -> archop* {
        return new test_operation(d, s, OP_KIND_VERIFY);
    });
    archop::set_maker(archop::MAKE_RESTORE, [](vdomain* d, vorn_summary* s) -> archop* {
        return new test_operation(d, s, OP_KIND_RESTORE);
    });
}
