// Configuration operations of the installer: host name, default notifiers
// and remote transport.
#include "install_config.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "config/pcid_mgr.h"
#include "config/vorn_vars.h"
#include "hostname_question.h"
#include "install_ui.h"
#include "messages.h"
#include "notify/notifier.h"

namespace {

// Settles the host name, fills in the print and mail notifiers and points the rcmd link at a
// remote shell, each as a separate operation on install_state. is_terse() decides whether an
// operation prints and takes its answers from options or shows pages through state.ui. Stored
// records are fetched by name, read or changed in memory, saved if the operation stores them, then
// given back with free_pconfig. set_host_name also reports through host_changed, which makes the
// caller start the installer again.
const char* const FQHN_FILE = "/usr/lib/vorn/config/vorn.fqhn";
const char* const PRINT_PROGRAM = "/usr/lib/vorn/bin/vorn.print";
const char* const PRINT_PROGRAM_KEPT = "/usr/lib/vorn/bin/vorn.print00";

// An unset value reads as an empty string, so callers test both cases with empty().
std::string value_of(const pconfig* record, const char* name) {
    const char* v = record->get_value(name);
    return v ? v : "";
}

// An empty name passes, as it holds no wrong character; set_host_name therefore tests for empty
// first.
bool valid_host_text(const std::string& name) {
    return name.find_first_not_of(hostname_question::NAME_CHARACTERS) == std::string::npos;
}

[[noreturn]] void host_name_failure(const char* format, const std::string& name) {
    printf(format, name.c_str(), name.c_str());
    fflush(stdout);
    exit(INSTALL_FAILED);
}

void notice(install_state& state, const char* text) {
    if (state.is_terse() || !state.ui)
        printf("%s\n", text);
    else
        state.ui->info_page(text, "Next", "", "");
}

// Replaces the link by a symbolic link to target; false (and why on the
// standard error) when it could not be made.
bool link_transport(const std::string& link, const std::string& target) {
    // symlink fails when the path exists, so an earlier link has to go first.
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) == 0) return true;
    fprintf(stderr, msg::TRANSPORT_LINK_FAILED, link.c_str(), target.c_str(), strerror(errno));
    return false;
}

}  // namespace

int set_host_name(install_state& state) {
    if (state.very_terse) return 0;
    // Read before the page runs: the page writes this file itself on Next, and a later read would
    // find no difference.
    const std::string current = first_line_of(FQHN_FILE);
    if (!state.is_terse()) {
        install_ui* ui = state.ui;
        static hostname_question* page = new hostname_question(
            2, hostname_question::SKIP_WHEN_ACCEPTABLE | hostname_question::NEEDS_DOMAIN,
            [ui](std::string& name) { return ui ? ui->host_name_page(name) : int(PAGE_EXIT); }, ui);
        page->guess_name(0);
        const int result = page->show();
        if (result != PAGE_NEXT) return result;
        if (auto name = page->get_fqhn()) {
            if (*name != current) state.host_changed = 1;
            // The configuration field takes at most BASE_CFG_FIELD_MAX characters; the comparison
            // above uses the whole name.
            base_cfg.VORNFQHN = name->substr(0, BASE_CFG_FIELD_MAX);
        }
        return PAGE_NEXT;
    }
    std::string name;
    if (state.host_arg) {
        fputs(msg::SETTING_FQHN, stdout);
        name = *state.host_arg;
        state.host_changed = 1;
    } else {
        name = current;
        if (name.empty()) {
            struct utsname u;
            if (uname(&u) == 0) name = u.nodename;
            state.host_changed = 1;
        }
    }
    // Only a name without a dot gets the domain: "alpha" with "example.com" or with ".example.com"
    // becomes "alpha.example.com".
    if (!name.empty() && name.find('.') == std::string::npos) {
        if (!state.domain_arg) host_name_failure(msg::MISSING_DOMAIN, name);
        if (state.domain_arg->empty() || (*state.domain_arg)[0] != '.') name += ".";
        name += *state.domain_arg;
        state.host_changed = 1;
    }
    if (name.empty()) host_name_failure(msg::NO_FQHN, name);
    if (!valid_host_text(name)) host_name_failure(msg::INVALID_FQHN, name);
    write_host_name_file(name);
    return PAGE_NEXT;
}

void set_mail_notifier_program(notifier& n) {
    if (value_of(&n, notifier::KEY_TYPE) != notifier::KIND_EMAIL) return;
    // Values already set are kept. A command in KEY_PROGRAM is carried over, so a site's own mail
    // program stays in use; only without one is a command built, such as "|/usr/bin/mail -s %S %n"
    // when find_program gives /usr/bin/mail.
    if (value_of(&n, "NF_TEXTMAIL").empty()) {
        std::string program = value_of(&n, notifier::KEY_PROGRAM);
        if (program.empty()) program = "|" + find_program("mail", 0) + " -s %S %n";
        n.set_value("NF_TEXTMAIL", program.c_str());
    }
    if (value_of(&n, "NF_MIMEMAIL").empty())
        n.set_value("NF_MIMEMAIL", ("|" + find_program("sendmail", 0) + " %n").c_str());
}

int configure_default_notifiers(install_state& state) {
    if (state.is_terse()) fputs(msg::CONFIGURING_NOTIFIERS, stdout);
    notifier* printer = notifier::get_notifier("defaults/printer");
    // A stored notifier is left alone, which keeps local changes through a repeated installation.
    if (!printer->is_persistent()) {
        printer->set_value(notifier::KEY_CR, "NO");
        printer->set_value(notifier::KEY_FF, "NO");
        printer->set_value(notifier::KEY_MAXLEN, "0");
        printer->set_value(notifier::KEY_TYPE, notifier::KIND_PRINTER);
        printer->set_value(notifier::KEY_FORMAT, "TEXT");
        printer->set_value(notifier::KEY_PROGRAM, ("|" + find_program("lp", 0) + " -d %n").c_str());
        // The old print program goes only once it is kept under its new name.
        if (link(PRINT_PROGRAM, PRINT_PROGRAM_KEPT) == 0) unlink(PRINT_PROGRAM);
        printer->save();
    }
    pconfig::free_pconfig(printer);
    notifier* email = notifier::get_notifier("defaults/email");
    if (!email->is_persistent()) {
        email->set_value(notifier::KEY_CR, "NO");
        email->set_value(notifier::KEY_FF, "NO");
        email->set_value(notifier::KEY_MAXLEN, "0");
        email->set_value(notifier::KEY_TYPE, notifier::KIND_EMAIL);
        email->set_value(notifier::KEY_FORMAT, "TEXT");
        email->set_value(notifier::KEY_PROGRAM, ("|" + find_program("mail", 0) + " -s %S %n").c_str());
        // Comes after the type and program are set: it returns at once for another type and copies
        // the program into NF_TEXTMAIL.
        set_mail_notifier_program(*email);
        email->save();
    }
    pconfig::free_pconfig(email);
    return 0;
}

void update_default_notifiers(install_state& state) {
    if (state.is_terse()) fputs(msg::UPDATING_NOTIFIERS, stdout);
    // The ids are collected in full before the first save, so saving cannot disturb the walk
    // through the group.
    std::vector<std::string> ids{"defaults/email"};
    const std::string group = get_local_host_name() + ":notifier";
    const char* id = nullptr;
    the_pcid_mgr().count_group(group.c_str());
    for (int i = 0; the_pcid_mgr().get_nth(group.c_str(), i, &id) == 0; ++i)
        if (id) ids.emplace_back(id);
    for (const auto& each : ids) {
        notifier* n = notifier::get_notifier(each.c_str());
        set_mail_notifier_program(*n);
        n->save();
        pconfig::free_pconfig(n);
    }
}

void select_remote_transport(install_state& state) {
    const std::string rcmd = find_program("rcmd", 0), ssh = find_program("ssh", 0);
    // Only an absolute path counts as found; a symbolic link to a bare name would be resolved in
    // the link's own directory.
    const bool have_rcmd = !rcmd.empty() && rcmd[0] == '/', have_ssh = !ssh.empty() && ssh[0] == '/';
    vorn_vars* vars = vorn_vars::get_vorn_vars(get_local_host_name().c_str());
    const std::string link_dir = value_of(vars, "VORNBINLINK");
    const std::string using_ssh = value_of(vars, "USING_SSH");
    pconfig::free_pconfig(vars);
    const std::string link = (link_dir.empty() ? std::string("/usr/lib/vorn/bin/links") : link_dir) + "/rcmd";
    unlink(link.c_str());
    if (!have_rcmd && !have_ssh) {
        // With /bin/false behind it the link still exists, but running it just fails.
        link_transport(link, "/bin/false");
        notice(state, msg::NO_TRANSPORT);
        set_using_ssh(0);
        return;
    }
    if (!have_rcmd) {
        link_transport(link, ssh);
        notice(state, msg::USING_SSH_TRANSPORT);
        set_using_ssh(1);
        return;
    }
    if (!have_ssh) {
        link_transport(link, rcmd);
        set_using_ssh(0);
        return;
    }
    // -1 is undecided, 0 ssh, 1 rcmd. An empty or AUTO USING_SSH leaves it at -1, and a terse run
    // without a transport choice then ends in the rcmd branch below.
    int choice = -1;
    if (!using_ssh.empty() && using_ssh != "AUTO") choice = pconfig::is_true(using_ssh.c_str()) ? 0 : 1;
    if (state.is_terse()) {
        if (state.transport_choice >= 0) choice = state.transport_choice;
    } else if ((choice == -1 || state.network_opt) && state.ui) {
        // Preset to the rcmd answer; the page's return value is not used, only what it leaves
        // here.
        int rsh = 1;
        state.ui->yesno_page(msg::TRANSPORT_QUESTION, msg::TRANSPORT_RSH, msg::TRANSPORT_SSH, "Next", "", "", rsh);
        choice = rsh != 0 ? 1 : 0;
    }
    if (choice == 0) {
        link_transport(link, ssh);
        set_using_ssh(1);
    } else {
        link_transport(link, rcmd);
        set_using_ssh(0);
    }
}
