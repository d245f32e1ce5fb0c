// The full-screen face of the installer: what the install steps show when
// no terse mode was chosen. The steps reach the screen only through this
// interface; a terse run has none and prints lines instead.
#pragma once

#include <string>
#include <vector>

// Results of a page: the button that ended it.
enum page_result : int { PAGE_NEXT = 400, PAGE_PREV = 401, PAGE_EXIT = 402 };

class install_ui {
public:
    virtual ~install_ui() = default;

    // The main window: full screen, with the wait and autodetect labels
    // made hidden; shown.
    virtual void show_main_window() = 0;
    // An information page with the text ("\c" centres a line) and up to
    // three buttons (an empty label hides one); shown once, modally.
    // Returns the page result.
    virtual int info_page(const std::string& text, const std::string& next, const std::string& prev,
                          const std::string& exit) = 0;
    // "Please Wait...." shown on the main window, the screen brought up to
    // date.
    virtual void show_wait() = 0;
    // The binary-set chooser: the question above a list of the
    // descriptions; returns the index of the item chosen with Enter, -1
    // for an empty list.
    virtual int choose_from_list(const std::string& question, const std::vector<std::string>& items) = 0;
    // The host name page: name shown in its text field, which takes only
    // the characters of a host name; name receives what the user left in
    // it. Returns the page result. A face without that page answers Exit.
    virtual int host_name_page(std::string& name)
    {
        (void)name;
        return PAGE_EXIT;
    }
    // Restores the terminal.
    virtual void shutdown() = 0;
};

// The full-screen face for this terminal, or nullptr when it cannot be
// started; argc and argv go to the toolkit.
install_ui* make_full_screen_ui(int argc, char** argv, int monochrome);
