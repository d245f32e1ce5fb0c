// auto_assoc: which drive resource sits in which drive element ("dt0",
// "dt1", ...) of which autochanger. The left list holds one line per
// element of the changers shown, "changer:dtN:drive" (drive "NONE" for an
// empty element); Enter on an element with a drive detaches it, Enter on
// an empty one opens the list of free drives on the right to attach one.
// Opened for one drive, the first Enter on an empty element attaches that
// drive at once.
//
// Next stores the associations (changer name and element of each drive,
// saved under commit mode 2); Exit changes nothing. Only drives attached
// to an element shown, or tied to a changer shown, have their association
// written: opened for one changer, the drives of other changers keep
// theirs.
//
// Behaviour flag 1: shown for all changers with every element holding a
// drive, the dialog ends with 400 at once. A machine listing more than
// 500 drives or changers shows the first ones and a notice.
#pragma once

#include <string>
#include <vector>

#include "dialogs/pcui_question.h"

class listbox;
class resource;

class auto_assoc : public pcui_question {
public:
    static constexpr int TABLE_MAX = 500;
    static constexpr int CHANGER_LIST = 666, DRIVE_LIST = 667;

    auto_assoc();
    ~auto_assoc() override;
    void set_changer(resource* changer) { changer_ = changer; }
    void set_drive(resource* drive) { drive_ = drive; }
    int show() override;
    void add_drive(const std::string& name);

    // The changer, element and drive of an element line ("NONE" gives an
    // empty drive).
    static void split_entry(const std::string& text, std::string& changer, std::string& element,
                            std::string& drive);
    // A changer name without "machine:" and "type!".
    static std::string bare_name(const std::string& name);

    static int changer_list_callback(kwidget* w, kevent* event);
    static int drive_list_callback(kwidget* w, kevent* event);

private:
    void show_changer_labels();
    void show_drive_labels();
    void hide_drive_list();
    void store();

    std::vector<std::string> changer_names_, changer_descs_;
    std::vector<std::string> drive_names_, drive_descs_;
    resource* changer_ = nullptr;
    resource* drive_ = nullptr;
    int single_ = 0;
    bool moving_focus_ = false;
};
