// The host name page: finds the machine's fully qualified host name (node
// name and domain) and asks the user only when it has no acceptable one
// (or always, by flag). A proposal comes from the host name file of an
// earlier installation, else from "uname -n", a bare node name completed
// from /etc/hosts.
//
// Host names hold only letters, digits, '-', '.' and '_'; a name with any
// other character is not acceptable. In /etc/hosts, text from a '#' to the
// end of its line is a comment.
#pragma once

#include <functional>
#include <optional>
#include <string>

class install_ui;

class hostname_question {
public:
    // Behaviour flags.
    static constexpr int SKIP_WHEN_ACCEPTABLE = 1;  // show returns 400 without a page
    static constexpr int NEEDS_DOMAIN = 2;          // an acceptable name has a '.'
    // The characters a host name may hold.
    static constexpr const char* NAME_CHARACTERS =
        "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_.-";

    // The page itself: shows the name in its field, lets the user change
    // it and returns the button that ended it (400 Next, 402 Exit, ...).
    using name_page = std::function<int(std::string& name)>;

    // commit_mode 2 writes the host name file when show ends with 400.
    // ui shows the information page after an unacceptable name (nullptr:
    // the page counts as Exit).
    hostname_question(int commit_mode, int flags, name_page page, install_ui* ui);

    // Proposes a name; force_uname skips the host name file.
    void guess_name(int force_uname);
    // 400 with an acceptable name, 402 Exit, or the id that ended the page.
    int show();
    // The name when it is acceptable.
    std::optional<std::string> get_fqhn() const;
    void set_name(const char* name);
    const std::string& get_name() const { return name_; }
    int is_acceptable(const std::string& name) const;
    // 0 when the name was replaced from /etc/hosts, 1 otherwise.
    int complete_from_hosts();
    void write_fqhn_file() const;

    // "<VORNCFG or /usr/lib/vorn/config>/vorn.fqhn".
    static std::string fqhn_path();

private:
    int commit_mode_;
    int flags_;
    name_page page_;
    install_ui* ui_;
    std::string name_;
};

// The first line of path without its newline; "" when there is none.
std::string first_line_of(const std::string& path);
