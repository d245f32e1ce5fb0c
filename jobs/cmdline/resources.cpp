// The resources in the command line: the checks before a run (type,
// TapeAlert, bootability), the device option and the commands the archiver
// uses for a device on another machine.
#include <cctype>

#include "archop/archop.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "cmdline/texts.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "logger/logger.h"
#include "resource/resource.h"
#include "runner/unicmd.h"
#include "summary/vorn_summary.h"

using namespace cmdline_text;

namespace {

// TapeAlert flags asking for a cleaning of the drive.
constexpr int CLEAN_NOW = 20;
constexpr int CLEAN_PERIODIC = 21;
// TapeAlert mode of a resource that has it switched off.
constexpr int TAPEALERT_OFF = -1;

// The directory is copied into bin before the record is given back, because the pointer comes from
// that record. Without a record or a directory the result is empty.
std::string machine_bin(const char* machine) {
    std::string bin;
    if (vorn_vars* vars = vorn_vars::get_vorn_vars(machine)) {
        if (const char* b = vars->get_vornbin()) bin = b;
        pconfig::free_pconfig(vars);
    }
    return bin;
}

// Removes only an opening quote; a closing one stays in the text, and check_tapealert takes it off
// the shown message at its end.
std::string without_leading_quote(const char* value) {
    if (value == nullptr) return "";
    return *value == '"' ? value + 1 : value;
}

}  // namespace

// Returns 0 for a usable resource. The tests run from the most basic to the most specific, and the
// first that fails supplies the reason, which is logged and put in front of the error record's
// text.
int archop::check_resource(int slot) {
    resource* r = get_resource(slot);
    const char* why = nullptr;
    // Declared outside the branches because why may point into it until the end of the method.
    std::string text;
    if (r == nullptr) {
        // Only the primary, slot 0, is required; an absent overflow resource is fine.
        if (slot != 0) return 0;
        why = NO_PRIMARY;
    } else if (!r->exists()) {
        text = format_text(NOT_ACCESSIBLE, r->get_name() != nullptr ? r->get_name() : UNNAMED);
        why = text.c_str();
    } else if (r->get_rtype() != RTYPE_TAPE && r->get_rtype() != RTYPE_CDROM && r->get_rtype() != RTYPE_OTHER &&
               r->get_rtype() != RTYPE_DVD) {
        why = NOT_DATA_TRANSFER;
    } else if (archutil* util = get_util(slot); util != nullptr && util->writes_nowhere()) {
        // A record without its device node (the line missing or empty, the
        // record emptied or damaged) names nothing to write.
        the_logger.log(2, NO_DEVICE_NODE, r->get_name() != nullptr ? r->get_name() : UNNAMED);
        text = format_text(NOT_ACCESSIBLE, r->get_name() != nullptr ? r->get_name() : UNNAMED);
        why = text.c_str();
    }
    if (why == nullptr) return 0;
    the_logger.log(2, "%s", why);
    error_->prefix(why);
    return 1;
}

// Runs the TapeAlert command on the resource's machine and passes on what it reports through the
// log, an event and the summary. It returns 1 only when the slot has no resource; a skipped or
// failed query returns 0, just as a query without alerts does.
int archop::check_tapealert(int slot, const char* context) {
    resource* r = get_resource(slot);
    if (r == nullptr) return 1;
    if (callback_ == nullptr || r->get_tapealert() == TAPEALERT_OFF || r->get_iface() != IFACE_SCSI) return 0;
    const char* machine = r->get_machine();
    const std::string name = r->get_name() != nullptr ? r->get_name() : "";
    unicmd runner;
    const std::string command =
        format_text(TAPEALERT_COMMAND, machine_bin(machine).c_str(), shell_word(name).c_str());
    if (runner.run(machine, command) != 0) return 0;
    // The variables the command reports must be fetched before get_env can read them below.
    runner.retrieve_env();
    std::string message;
    const std::string text = without_leading_quote(runner.get_env("VT_TAPEALERT_TEXT"));
    if (!text.empty()) {
        message = format_text(TAPEALERT_MESSAGE, machine != nullptr ? machine : "", name.c_str(), text.c_str());
        r->add_log(text);
    }
    const std::string flags = without_leading_quote(runner.get_env("VT_TAPEALERT_FLAGS"));
    // Picks the numbers out of the text whatever separates them: "3,20" yields 3, which is passed
    // over, and 20, which adds the cleaning notice.
    for (size_t i = 0; i < flags.size();) {
        if (!isdigit(static_cast<unsigned char>(flags[i]))) {
            ++i;
            continue;
        }
        const size_t end = flags.find_first_not_of("0123456789", i);
        const std::string number = flags.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? flags.size() : end;
        // More than nine digits count as no flag, which keeps std::stol from throwing on a number
        // out of range.
        const long flag = number.size() <= 9 ? std::stol(number) : -1;
        const bool cleaning = flag == CLEAN_NOW || flag == CLEAN_PERIODIC;
        if (cleaning && summary_ != nullptr) summary_->add_notice(vorn_summary::NOTICE_CLEANING);
    }
    runner.wait();
    // Flags without a text may have added a cleaning notice above, but they raise no event.
    if (message.empty()) return 0;
    std::string shown;
    for (size_t i = 0; i < message.size(); ++i) {
        // The text carries line breaks as a backslash and the letter n. Each pair becomes a space
        // and a real newline; a lone backslash is copied unchanged.
        if (message[i] == '\\' && i + 1 < message.size() && message[i + 1] == 'n') {
            shown += " \n";
            ++i;
        } else {
            shown += message[i];
        }
    }
    if (!shown.empty() && shown.back() == '"') shown.pop_back();
    notify(EVENT_TAPEALERT, shown.c_str());
    if (summary_ != nullptr) {
        if (context != nullptr)
            summary_->add_detail("%s %s", TAPEALERT_FOUND, context);
        else
            summary_->add_detail("%s", TAPEALERT_FOUND);
        summary_->add_detail("%s", shown.c_str());
        summary_->add_tapealert(1);
    }
    return 0;
}

// Tests the device only when a bootable backup was asked for and there is a summary to report to;
// otherwise it passes. The how-to lines are added only for a drive that can write bootable tapes,
// since no setting would help another.
int archop::check_bootable() {
    archutil* util = get_util(0);
    if (summary_ == nullptr || util == nullptr || !bootable_) return 0;
    device_info info;
    util->get_devinfo(info);
    if (info.obdr_bootable || info.cd_bootable) return 0;
    the_logger.log(2, "%s", NOT_BOOTABLE);
    error_->prefix(NOT_BOOTABLE);
    if (info.writes_obdr) {
        summary_->add_detail("%s", BOOTABLE_HOWTO);
        summary_->add_detail("%s", BOOTABLE_STEP1);
        summary_->add_detail("%s", BOOTABLE_STEP2);
    }
    summary_->set_status(OP_PREPARATION_FAILED);
    return OP_PREPARATION_FAILED;
}

int archop::obdr_bootable() {
    archutil* util = get_util(0);
    device_info info;
    // Unknown device data counts as not bootable, so callers need no error path.
    return util != nullptr && util->get_devinfo(info) == 0 ? info.obdr_bootable : 0;
}

int archop::cd_bootable() {
    archutil* util = get_util(0);
    device_info info;
    return util != nullptr && util->get_devinfo(info) == 0 ? info.cd_bootable : 0;
}

void archop::set_device_access() {
    for (int slot = 0; slot < SLOTS; ++slot)
        if (archutil* util = get_util(slot)) util->set_daccess(1);
}

std::string archop::device_name(int slot) {
    archutil* util = get_util(slot);
    if (util == nullptr) return UNKNOWN_DEVICE;
    device_info info;
    if (util->get_devinfo(info) != 0) return NO_DEVINFO;
    return info.device;
}

int archop::append_device(std::string& command, int slot, bool plain) {
    // go() relies on this 1 for an empty slot: it is an error for the primary and is ignored for
    // the overflow resource.
    archutil* util = get_util(slot);
    if (util == nullptr) return 1;
    device_info info;
    const bool known = util->get_devinfo(info) == 0;
    const std::string device = known ? info.device : NO_DEVINFO;
    if (plain) {
        command += "-f " + shell_word(device) + " ";
        return 0;
    }
    // The size reported by the device wins; 0 or unknown device data falls back to the one
    // configured for the resource.
    const long volume_kb = known && info.volume_kb != 0 ? info.volume_kb : resources_[slot]->get_volsz();
    command += "-kf " + std::to_string(volume_kb) + " " + shell_word(device) + " ";
    return 0;
}

void archop::set_remote_commands(pconfig* env) {
    resource* primary = resources_[0];
    resource* overflow = resources_[1];
    const auto here = [&](resource* r) {
        return r != nullptr && same_host(r->get_machine() != nullptr ? r->get_machine() : "", machine_);
    };
    if (primary != nullptr && overflow != nullptr && here(primary) && here(overflow)) return;
    if (primary == nullptr || env == nullptr) return;
    // Turns a count of 512-byte blocks into bytes: 128 gives 65536. The put command gets the
    // bytes, while the get command is given the block count itself.
    const long block_bytes = primary->get_eblk() * 512;
    const std::string put = format_text(REMOTE_PUT, machine_bin(primary->get_machine()).c_str(), block_bytes,
                                        primary->get_dbuf() ? 5 : 1);
    const std::string get = format_text(REMOTE_GET, primary->get_eblk());
    // The record of the backup's own machine wraps both commands, although the program path inside
    // put comes from the primary's machine. Without that record env stays unchanged.
    if (vorn_vars* vars = vorn_vars::get_vorn_vars(machine_.c_str())) {
        env->set_value("REMOTE_PUT", vars->make_rcmd(nullptr, put).c_str());
        env->set_value("REMOTE_GET", vars->make_rcmd(nullptr, get).c_str());
        pconfig::free_pconfig(vars);
    }
}
