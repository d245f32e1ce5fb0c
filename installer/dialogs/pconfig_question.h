// pconfig_question: the record list of the selection dialogs. It lists the
// records of one group on one machine (a prefix "machine:group") by their
// display names and ends with the id of the chosen record (400), a request
// for a new record ("[New]" 414, "[New From Wizard]" 415, selected id
// empty) or a request to delete the current record (417). It never saves
// anything. All instances share one window.
//
// Listing filter bits: 1 leave out stored records; 2 leave out records not
// stored and still unnamed; 4 leave out records not stored; 8 leave out
// records whose SCHJ_VOLUTION is a true word.
//
// The list options of the dialog base add the entries ("[New]" 1,
// "[New From Wizard]" 2) and allow the delete key (4). Behaviour flag 2
// chooses the only record of the group without showing the list, when no
// entry for a new record is offered.
#pragma once

#include <string>

#include "dialogs/pcui_question.h"

class pconfig_question : public pcui_question {
public:
    static constexpr int FILTER_STORED = 1, FILTER_UNNAMED = 2, FILTER_UNSTORED = 4, FILTER_VOLUTION = 8;

    pconfig_question(const char* group, const char* next, const char* prev, const char* exit, int list_options,
                     int filter, int flags);
    ~pconfig_question() override;

    // A copy; answers it.
    const char* set_group(const char* group);
    const char* get_group() const { return group_.c_str(); }
    // Copies; null is "".
    int set_texts(const char* title, const char* prompt);
    int set_filter(int filter) { return filter_ = filter; }
    const char* get_selected_id() const { return selected_id_.c_str(); }

    // 400, 401, 402, 414, 415 or 417.
    int show() override;

private:
    std::string group_;
    std::string selected_id_;
    std::string title_, prompt_;
    int filter_;
};
