// An archive operation for the run and volume tests: its parse_line is one
// of the three output parsers, its go() and validate_medium() do what the
// test sets, and the fields a leaf uses are reachable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archop/archop.h"
#include "summary/vorn_summary.h"

// Several overrides put their name into slots when called, so a test can count the calls and see
// their order; the load functions, check_promotion, go and parse_line leave no trace there.
class test_leaf : public archop {
public:
    // The kind set here also picks the parser in parse_line, and the summary is given the same
    // kind so that both agree; without a summary that step is skipped.
    explicit test_leaf(int kind, vorn_summary* summary = nullptr, vdomain* domain = nullptr)
        : archop(domain, summary) {
        op_kind_ = kind;
        if (summary_ != nullptr) summary_->set_operation(kind);
    }

    int load_domain(vdomain*) override { return 0; }
    int load_sequence(vsequence*) override { return 0; }
    int load_job(vjob*) override { return 0; }
    int begin_validation() override { return note("begin_validation"); }
    int validate_medium(int slot) override {
        // Noted before on_validate runs, so the call in progress is already counted: on the first
        // call, count("validate_medium") gives 1 inside the function.
        note("validate_medium");
        return on_validate ? on_validate(*this, slot) : 0;
    }
    int check_promotion() override { return 0; }
    int accept_media() override { return note("accept_media"); }
    int pma(int) override { return note("pma"); }
    int validation_failed() override { return note("validation_failed"); }
    int preparation_failed() override { return note("preparation_failed"); }
    int go() override { return on_go ? on_go(*this) : 0; }
    int parse_line(const char* line) override {
        switch (op_kind_) {
        case OP_KIND_BACKUP: return parse_backup_output(line);
        case OP_KIND_RESTORE: return parse_restore_output(line);
        // Every other kind, such as OP_KIND_VERIFY, is read as a listing.
        default: return parse_listing_output(line);
        }
    }

    int note(const char* slot) {
        slots.push_back(slot);
        return 0;
    }
    int count(const std::string& slot) const {
        int n = 0;
        for (const auto& s : slots) n += s == slot;
        return n;
    }

    // What perform sets up for a run, for tests that call the steps alone.
    void begin_run(op_callback cb) {
        // Must come before run_operation: a callback sets the mode to 1, nullptr sets it to 0 and
        // so picks the run without pipes. Volumes start again at 1 with no media accepted.
        callback_ = cb;
        callback_mode_ = cb != nullptr ? 1 : 0;
        first_volume_ = 1;
        media_accepted_ = 0;
    }

    int configure_changer() { return config_changer(); }
    op_error& error() { return *error_; }
    std::string error_text() const { return error_->joined(); }
    using archop::callback_mode_;
    using archop::changer_;
    using archop::exit_status_;
    using archop::expected_volumes_;
    using archop::first_volume_;
    using archop::loaded_slot_;
    using archop::media_loaded_;
    using archop::multiple_datasets_;
    using archop::output_fd_;
    using archop::pending_message_;
    using archop::request_count_;
    using archop::rpipe_fd_;
    using archop::rpipe_path_;
    using archop::use_changer_;
    using archop::volume_count_;
    using archop::wpipe_fd_;
    using archop::wpipe_path_;

    // Both functions may stay empty; go and validate_medium then return 0.
    std::function<int(test_leaf&)> on_go;
    std::function<int(test_leaf&, int)> on_validate;
    std::vector<std::string> slots;
};
