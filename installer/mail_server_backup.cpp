// The scheduled job of Volution scheduling and the special backups of a
// mail server's mailboxes and LDAP data.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "base/atomic_file.h"
#include "base/base.h"
#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "config_merge.h"
#include "install_config.h"
#include "install_ui.h"
#include "messages.h"
#include "records/system_sequence.h"
#include "records/vsequence.h"
#include "schedule/sched_ent.h"
#include "schjob/scheduledjob.h"

namespace {

// Creates the job record for Volution scheduling, and decides whether mail server data is backed
// up, generating the backup script to match. The decision comes from the detected server together
// with the stored setting, a question to the user or the command-line option, and ends in a single
// enabled flag. The template, the script directory and the LDAP programs are checked before the
// script is replaced. ENABLE_VMS is saved last, so a run that fails or is left early keeps the
// earlier setting.
const char* const VMS_TEMPLATE = "/usr/lib/vorn/tmp/vorn.vms";
const char* const VMS_SCRIPT = "/usr/lib/vorn/bin/vorn.vms";
const char* const VMS_SCRIPT_DIR = "/usr/lib/vorn/bin";
const char* const CYRUS_DIR = "/usr/cyrus/bin";
const char* const IMAP_DB = "/var/imap/db";
const char* const EXCLUDE_FILE = "/etc/vorn.exclude";

// Printed in a terse run, else shown with only Next.
void tell(install_state& state, const std::string& text) {
    if (state.is_terse() || !state.ui)
        printf("%s", text.c_str());
    else
        state.ui->info_page(text, "Next", "", "");
}

// Shows the text, marks the run as failed and aborted, and returns PAGE_EXIT so that a caller can
// return the result directly. Callers free their record first.
int fail(install_state& state, const std::string& text) {
    tell(state, text);
    state.exit_status = INSTALL_SETUP_FAILED;
    state.abort = 1;
    return PAGE_EXIT;
}

}  // namespace

void create_volution_job(install_state& state) {
    scheduledjob* job = scheduledjob::get_scheduledjob("volution_job");
    // An existing record is left as it is, so running the installer again does not undo changes
    // made to the job.
    if (!job->is_persistent()) {
        job->set_value(pconfig::KEY_DESC, "Backup Job for Volution Scheduling");
        job->set_schent_value(sched_ent::KEY_ENABLED, "NO");
        job->set_value(scheduledjob::KEY_BTYPES, "M,M,M,M,M,M,M");
        job->set_value(scheduledjob::KEY_ADVANCED, "NO");
        job->set_value(scheduledjob::KEY_VOLUTION, "YES");
        job->set_job_value("MAILTO", "root");
        job->set_job_value("VJOB_RESOURCE1", nullptr);
        job->set_job_value("VJOB_RESOURCE2", nullptr);
        job->set_job_value("VJOB_USE_CHANGER", "NO");
        job->set_job_value("VJOB_VSEQUENCE", (std::string(vsequence::GROUP) + "/" + SYSTEM_SEQUENCE_NAME).c_str());
        job->save();
        if (state.is_terse()) fputs(msg::VOLUTION_CREATED, stdout);
    }
    pconfig::free_pconfig(job);
}

int setup_mail_server_backup(install_state& state) {
    // 0 means no server was found and 1 selects Volution Messaging Server. Every other value takes
    // the SCOoffice names, and so does 0, whose messages still need a product name.
    const int kind = detect_mail_server();
    const bool vms = kind == 1;
    const std::string product = vms ? "Volution Messaging Server" : "SCOoffice Mail Server";
    const std::string short_name = vms ? "VMS" : "SCOmail";
    const std::string mailbox_command = vms ? "$CYRUS/ctl_mboxlist" : "$CYRUS/ctl_cyrusdb";
    const std::string ldap_script = find_program("ldap", 1);

    vorn_vars* vars = vorn_vars::get_vorn_vars(get_local_host_name().c_str());
    const char* stored = vars->get_value("ENABLE_VMS");
    const std::string setting = stored ? stored : "";
    bool enabled = false;
    // A stored YES or NO is reused without asking. An unset value, ASK or state.ask_vms leads to a
    // new decision in the branches below.
    if (!setting.empty() && setting != "ASK" && !state.ask_vms) {
        enabled = pconfig::is_true(setting.c_str()) != 0;
        if (enabled && kind != 0) {
            tell(state, state.is_terse() ? format_text(msg::VMS_ENABLED_TERSE, short_name.c_str())
                                         : format_text(msg::VMS_ENABLED, product.c_str(), product.c_str()));
        } else if (enabled) {
            tell(state, state.is_terse()
                            ? format_text(msg::VMS_GONE_TERSE, short_name.c_str(), short_name.c_str())
                            : format_text(msg::VMS_GONE, product.c_str(), short_name.c_str()));
            // Makes the script be written without the mail server settings and NO be stored. Later
            // runs then find NO and stay disabled, even if a server is back, until ask_vms is set.
            enabled = false;
        }
    } else if (kind != 0) {
        if (!state.is_terse() && state.ui) {
            int answer = 1;
            if (state.ui->yesno_page(format_text(msg::VMS_QUESTION, product.c_str(), product.c_str()),
                                     format_text(msg::VMS_ENABLE_ANSWER, short_name.c_str()), msg::VMS_DONT_ENABLE,
                                     "Next", "", "Exit", answer) != PAGE_NEXT) {
                // Leaving here is the user's choice, so unlike fail() it sets no exit status.
                // Neither the script nor the setting has been touched yet.
                state.abort = 1;
                pconfig::free_pconfig(vars);
                return PAGE_EXIT;
            }
            enabled = answer != 0;
        } else {
            // No question can be put in a terse run or without a user interface, so the
            // command-line choice decides.
            enabled = state.backup_vms != 0;
            printf("%s %s\n", enabled ? "Will Back Up" : "Ignoring ", product.c_str());
        }
    } else if (state.ask_vms) {
        if (state.is_terse()) {
            if (state.backup_vms) printf(msg::VMS_NOT_DETECTED_TERSE, short_name.c_str());
        } else {
            tell(state, format_text(msg::VMS_NOT_DETECTED, product.c_str(), short_name.c_str()));
        }
    }

    // The script is written whole and only after every check passed, so a
    // failed run leaves the script of the last good one in place.
    std::ifstream in(VMS_TEMPLATE);
    // Checked even when the backups are disabled, because the script is rewritten in both cases.
    if (!in || access(VMS_SCRIPT_DIR, W_OK) != 0) {
        pconfig::free_pconfig(vars);
        return fail(state, std::string(msg::VMS_UNWRITABLE) + "\n");
    }
    const std::string slapadd = find_program("slapadd", 0), slapcat = find_program("slapcat", 0);
    // A program counts as found only if its path is absolute. If both are missing, the message
    // names slapadd.
    if (enabled && (slapadd[0] != '/' || slapcat[0] != '/')) {
        pconfig::free_pconfig(vars);
        return fail(state, format_text(msg::VMS_CANNOT_FIND, slapadd[0] == '/' ? "slapcat" : "slapadd"));
    }
    std::string script, line;
    bool exit_seen = false;
    while (std::getline(in, line)) {
        if (!exit_seen && line.find("exit 0") != std::string::npos) {
            exit_seen = true;
            if (enabled) {
                // The text ends in "#" without a newline, so the template's own line lands behind
                // it: "exit 0" becomes "#exit 0" and the script runs on into the lines below. When
                // disabled, the line stays and the script ends there. CYRUS must be assigned
                // before CTLMBOX, whose value refers to $CYRUS.
                script += "SLAPCAT=\"" + slapcat + "\"\nSLAPADD=\"" + slapadd + "\"\nCYRUS=\"" + CYRUS_DIR +
                          "\"\nCTLMBOX=\"" + mailbox_command + "\"\nLDAPSH=\"" + ldap_script + "\"\n#";
            }
        }
        script += line + "\n";
    }
    // The loop also ends on a read error, and bad() tells that from the end of the file. Without
    // it, a half-read template could replace a complete script.
    if (in.bad() || !replace_file_content(VMS_SCRIPT, script, 0755).empty()) {
        pconfig::free_pconfig(vars);
        return fail(state, std::string(msg::VMS_UNWRITABLE) + "\n");
    }
    struct stat st;
    // Depends only on the path being there, not on whether the backups are enabled.
    if (stat(IMAP_DB, &st) == 0) append_line_if_absent(EXCLUDE_FILE, IMAP_DB);
    // Reached only once the new script is in place, so the stored setting matches what the script
    // does.
    vars->set_value("ENABLE_VMS", enabled ? "YES" : "NO");
    vars->save();
    pconfig::free_pconfig(vars);
    return PAGE_NEXT;
}
