// The full-screen face of the installer: what the install steps show when
// no terse mode was chosen. The steps reach the screen only through this
// interface; a terse run has none and prints lines instead.
#pragma once

#include <string>
#include <vector>

class autodetector;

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
    // A yes/no page: the text above two radio boxes, accept first. answer
    // is the preset (nonzero: accept) and receives the choice, whatever
    // button ended the page. Returns the page result.
    virtual int yesno_page(const std::string& text, const std::string& accept, const std::string& decline,
                           const std::string& next, const std::string& prev, const std::string& exit,
                           int& answer) = 0;
    // A modal message box with an " Ok " button; returns once it is closed.
    virtual void message_box(const std::string& text) = 0;
    // The status box shows text (or replaces the text shown) and stays up
    // while work goes on; close_busy takes it away and redraws.
    virtual void busy_message(const std::string& text) = 0;
    virtual void close_busy() = 0;
    // Shows or hides the main window's wait and autodetect labels and
    // redraws it.
    virtual void show_autodetect_labels(bool shown) = 0;
    // The autodetect page for the detector (scan, a resource page per
    // device, save): 400 or 402. was_run receives 1 when the user chose to
    // scan, whatever the later pages returned.
    // A face without that page skips it (400, was_run 0).
    virtual int autodetect_page(autodetector& detector, int& was_run)
    {
        (void)detector;
        was_run = 0;
        return PAGE_NEXT;
    }
    // The changer association of all changers of the local machine; 400
    // at once when no changer element is left without a drive. Returns
    // the page result.
    virtual int changer_association_page() = 0;
    // The resource setup list of this machine (Next / Prev / Exit, no NONE
    // entry, no "[NEW]"): resource is the preset (machine:type!name, or
    // machine:name, whose name picks the entry shown first) and receives
    // the id chosen when the page ends with Next. The page result; a face
    // without that list answers Exit.
    virtual int resource_list_page(std::string& resource)
    {
        (void)resource;
        return PAGE_EXIT;
    }
    // The TapeAlert messages the resource's drive holds, on a page closed
    // with "Continue"; nothing is shown when the drive reports none.
    virtual void tapealert_page(const std::string& resource) { (void)resource; }
    // The basic schedule of the local machine: the dialog's result (401
    // Prev; Cancel counts as 400).
    virtual int basic_schedule() = 0;
    // Restores the terminal.
    virtual void shutdown() = 0;
};

// The full-screen face for this terminal, or nullptr when it cannot be
// started; argc and argv go to the toolkit.
install_ui* make_full_screen_ui(int argc, char** argv, int monochrome);
