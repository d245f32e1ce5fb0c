// Getting a medium into a drive: through the autochanger from the job's
// media list, or by asking for a manual load; and emptying a changer's
// drive.
#include <cctype>
#include <cstring>

#include "archop/archop.h"
#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "logger/logger.h"
#include "resource/command_template.h"
#include "resource/resource.h"
#include "runner/unicmd.h"
#include "volume/texts.h"
#include "volume/volume.h"

using namespace volume_text;

namespace {

constexpr int LINE_MAX_CONSOLE = 500;

bool is_separator(char c) { return c == ' ' || c == ','; }

// The path is copied into bin before vars is freed, so the result does not depend on the freed
// object. It is empty when the machine has no variables or no directory set.
std::string machine_bin(const char* machine) {
    std::string bin;
    if (vorn_vars* vars = vorn_vars::get_vorn_vars(machine)) {
        if (vars->get_vornbin() != nullptr) bin = vars->get_vornbin();
        pconfig::free_pconfig(vars);
    }
    return bin;
}

// Runs a changer command on the changer's machine: its exit status.
int run_changer(const resource* changer, const std::string& command) {
    unicmd runner;
    runner.set_use_rsh(1);
    // A command that could not be started gives -1, so callers need only compare with 0 to catch
    // both this and a failing changer.
    if (runner.run(changer->get_machine(), command) != 0) return -1;
    return runner.wait();
}

}  // namespace

// The name becomes a word of the changer command, where a leading '-' would read as an option.
// "A-12" passes; "-12", "a/b" and an empty name do not.
bool valid_slot_name(const std::string& name) {
    if (name.empty() || name.size() > SLOT_NAME_MAX || name[0] == '-') return false;
    // The unsigned type matters: isalnum is undefined for the negative values a plain char can
    // hold.
    for (unsigned char c : name)
        if (!isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

// Returns 0 when a medium is in place, else 1 with the detail set in error_. Without a changer the
// medium comes from the console or the callback; with one, the next name of media_list_ is moved
// into the drive. configure_medium turns a failure into -1, which ends the run without a retry
// question.
int archop::load_medium(int slot) {
    const resource* primary = resources_[slot == 1 ? 1 : 0];
    the_logger.log(2, LOADING, primary != nullptr ? primary->get_id().c_str() : "");
    the_logger.begin_context();
    // Both lambdas end the log context, so every return after begin_context must go through one of
    // them to keep the nesting balanced.
    auto failure = [this](const std::string& detail, const std::string& log) {
        error_->set_detail(detail.c_str());
        the_logger.log(5, "%s", log.c_str());
        the_logger.end_context(1);
        return 1;
    };
    auto success = [](const char* log) {
        the_logger.log(2, "%s", log);
        the_logger.end_context(0);
        return 0;
    };
    // Counts repeated requests for the same volume, starting at 0. With volume_count_ at 2, the
    // first request for volume 3 sets the count to 0, and asking again after a refusal makes it 1.
    auto count_request = [this] {
        if (request_volume_ == volume_count_ + 1) {
            ++request_count_;
        } else {
            request_volume_ = volume_count_ + 1;
            request_count_ = 0;
        }
    };

    // The overflow medium is never requested by itself: the request for slot 0 names both
    // resources, and the changer serves only the primary one.
    if (slot == 1) return success(ALREADY_LOADED);
    // An expected count of 0 switches the limit off. With 2 expected and 2 already used, the
    // request for volume 3 is refused.
    if (op_kind_ == OP_KIND_VERIFY && expected_volumes_ != 0 && volume_count_ >= expected_volumes_) {
        const std::string text = format_text(TOO_MANY_VOLUMES, volume_count_ + 1, expected_volumes_);
        return failure(text, text);
    }
    const std::string primary_id = primary != nullptr ? primary->get_id() : "";

    if (!use_changer_) {
        if (callback_ == nullptr) {
            if (progress_ != nullptr) {
                fprintf(progress_, INSERT_FIRST, primary_id.c_str());
                fflush(progress_);
                std::string line(LINE_MAX_CONSOLE + 1, '\0');
                // End of input counts as an answer like any line; clearerr resets the end-of-file
                // state so that a later prompt can try to read again.
                if (fgets(&line[0], LINE_MAX_CONSOLE + 1, stdin) == nullptr) clearerr(stdin);
            }
            loaded_volume_ = 1;
            return success(LOAD_SUCCESSFUL);
        }
        // The flag is good for one request: it is cleared here, so the next load goes to the
        // callback.
        if (media_loaded_) {
            media_loaded_ = 0;
            count_request();
            loaded_volume_ = 1;
            return success(ALREADY_LOADED);
        }
        count_request();
        op_event event;
        op_message message;
        event.code = op_kind_;
        if (first_volume_)
            event.first_volume_request = 1;
        else
            event.next_volume_request = 1;
        event.volume_number = volume_count_ + 1;
        event.request_count = request_count_;
        std::string names = primary_id;
        if (resources_[1] != nullptr) names += " and " + resources_[1]->get_id();
        strncpy(event.resource_names, names.c_str(), op_event::NAMES_MAX);
        // The text of the last refusal, kept by ask_retry, travels with one request only. message
        // is a local object, so the event's pointer to it is valid only while the callback runs.
        if (!pending_message_.empty()) {
            strncpy(message.text, pending_message_.c_str(), op_message::TEXT_MAX);
            message.has_text = 1;
            event.message = &message;
            pending_message_.clear();
        }
        event.operation = this;
        the_logger.log(2, WAITING_FOR_LOAD, event.volume_number);
        const int result = callback_(&event);
        // Two conditions must hold: the callback returns 0 and it has set event.loaded. A callback
        // that merely returns 0 has not loaded anything.
        if (result != 0 || !event.loaded)
            return failure(first_volume_ ? FIRST_LOAD_ERROR : NEXT_LOAD_ERROR, LOAD_FAILED);
        loaded_volume_ = event.volume_number;
        return success(LOAD_SUCCESSFUL);
    }

    // A cursor of npos marks a job without a media list; unload_medium tests for the same value.
    if (media_cursor_ == std::string::npos) return failure(NO_MEDIA_LIST, NO_MEDIA_LIST_LOG);
    if (changer_ == nullptr) return failure(NO_CHANGER, NO_CHANGER_LOG);
    // changer_volume_ names the volume last loaded for, while volume_count_ rises only in
    // prepare_media. If the first medium is loaded (changer_volume_ 1) and then refused, the count
    // is still 0, so another load is turned down here instead of using up the next slot.
    if (changer_volume_ == volume_count_ + 1) return failure(REPEATED_LOAD, REPEATED_LOAD);
    while (media_cursor_ < media_list_.size() && is_separator(media_list_[media_cursor_])) ++media_cursor_;
    // The cursor keeps its place between calls, so each name is taken once. From "3, 4" the first
    // call takes "3" and stops at the comma, the next skips ", " and takes "4", and a third finds
    // an empty name: the list is used up.
    const size_t start = media_cursor_;
    while (media_cursor_ < media_list_.size() && !is_separator(media_list_[media_cursor_])) ++media_cursor_;
    const std::string name = media_list_.substr(start, media_cursor_ - start);
    if (name.empty()) return failure(LIST_EXPENDED, LIST_EXPENDED_LOG);
    if (!valid_slot_name(name)) return failure(BAD_SLOT, BAD_SLOT_LOG);
    const char* drive = primary != nullptr ? primary->get_chgdte() : nullptr;
    // The drive must be empty before the move. No slot is given, so the changer gets the plain
    // unload command.
    if (unload_medium(drive, nullptr) != 0) return failure(UNLOAD_FAILED, UNLOAD_FAILED_LOG);
    const std::string drive_word = drive != nullptr ? drive : "";
    the_logger.log(2, CHANGER_MOVE, changer_->get_id().c_str(), name.c_str(), drive_word.c_str());
    // Remembered so that done_with_medium can send the medium back to the slot it came from.
    loaded_slot_ = name;
    const std::string command =
        format_text(CHANGER_MV, machine_bin(changer_->get_machine()).c_str(), shell_word(name).c_str(),
                    shell_word(drive_word).c_str(), shell_word(changer_->get_name() ? changer_->get_name() : "").c_str());
    if (run_changer(changer_, command) != 0) return failure(CHANGER_FAILED, CHANGER_FAILED_LOG);
    changer_volume_ = volume_count_ + 1;
    return success(CHANGER_LOAD_SUCCESSFUL);
}

// Empties a drive: with a slot the medium is moved there, without one the changer's unload command
// is used. A null drive stands for the primary resource's. Returns 1 on failure without setting an
// error text; that is left to the caller.
int archop::unload_medium(const char* drive, const char* slot) {
    if (media_cursor_ == std::string::npos || changer_ == nullptr) return 1;
    if (drive == nullptr && resources_[0] != nullptr) drive = resources_[0]->get_chgdte();
    const std::string drive_word = drive != nullptr ? drive : "";
    const std::string bin = machine_bin(changer_->get_machine());
    const std::string name = changer_->get_name() ? changer_->get_name() : "";
    std::string command;
    if (slot != nullptr) {
        the_logger.log(2, UNLOADING_TO, changer_->get_id().c_str(), drive_word.c_str(), slot);
        command = format_text(CHANGER_MV, bin.c_str(), shell_word(drive_word).c_str(), shell_word(slot).c_str(),
                              shell_word(name).c_str());
    } else {
        the_logger.log(2, UNLOADING, changer_->get_id().c_str(), drive_word.c_str());
        command = format_text(CHANGER_UN, bin.c_str(), shell_word(drive_word).c_str(), shell_word(name).c_str());
    }
    return run_changer(changer_, command) == 0 ? 0 : 1;
}
