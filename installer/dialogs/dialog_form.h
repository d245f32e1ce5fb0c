// The window of an editing dialog and of the record list: a centred
// top-level window with the page window callback, the shared help window
// and a help topic, one vertically stepping focus group (id 1000) for its
// fields and buttons, and the Next (400), Prev (401) and Exit (402) buttons
// at the bottom left, centre and right with empty labels.
//
// Rows are counted from the top line of the window's interior; a caption
// lies at its left and its field 20 columns to the right of it. Text fields
// reach the right border.
#pragma once

#include <memory>
#include <vector>

#include "pages/page_window.h"
#include "toolkit/grid.h"

class checkbox;
class kwidget;
class label;
class listbox;
class textbox;

struct dialog_form {
    static constexpr int FIELD_COLUMN = 20;
    static constexpr int TEXT_SIZE = 500;

    // A window of that size named "<unit>.1", in the colours current now.
    dialog_form(const char* unit, int32_t width, int32_t height, int help_topic);
    ~dialog_form();

    // A caption at column 0 of the row (id 1000).
    label* caption(int row, const char* text);
    // A label across the top row, centred.
    label* heading(int row, const char* text);
    // A label at the field column of the row (id 1000).
    label* value(int row, const char* text);
    // A text field of TEXT_SIZE bytes at the field column reaching the
    // right border: only the characters of accepted (null: any printable
    // one), hint as its status text.
    textbox* text_field(int row, int id, const char* accepted, const char* hint);
    // A check box at the field column drawn with letters.
    checkbox* choice_field(int row, int id, const char* letters, const char* hint);
    // A list one line high and 20 columns wide at the field column, laid
    // out horizontally, cycling, without pointer, Return not selecting, the
    // window as its status and focus panel.
    listbox* list_field(int row, int id);
    // A button at the field column.
    class button* button_field(int row, int id, const char* text, const char* status);

    kTLW* window() const { return frame.window.get(); }
    // A widget made by the caller in this window, deleted with the form.
    void adopt(kwidget* widget);
    // The three buttons visible again after a run (a label-less one was
    // hidden for it).
    void show_buttons();

    page_frame frame;
    std::unique_ptr<gridwin> grid;
    page_buttons buttons;

private:
    std::vector<std::unique_ptr<kwidget>> owned_;
};
