// days_question: the wizard page that sets a state for each day of the
// week. Seven rows, Sunday to Saturday: the day's name, a box that steps
// through the state letters (Space, or the letter typed), and optionally a
// field of at most 49 characters naming the medium for that day; on an
// 80 x 12 window titled by the page.
//
// States are indexes into an alphabet of letters, " X" at first (state 0
// blank, 1 "X"); set_states makes one from names. The day mask has bit d
// set (Sunday 1 ... Saturday 64) for every day whose state is not 0. A run
// ended with Next or Prev reads the boxes (and the media fields when they
// are enabled) back; any other ending changes nothing.
#pragma once

#include <string>
#include <vector>

#include "pages/question.h"

class days_question : public question {
public:
    static constexpr int STATES_MAX = 10;

    // Every day starts in state 0 whatever the mask (the mask is kept as
    // the page's mask); days are preselected with set_daystate.
    days_question(const char* next, const char* prev, const char* exit, const char* prompt, int day_mask,
                  const char* title, int media_enabled);
    ~days_question() override;

    // The mask, and state 1 for the days in it, 0 for the others.
    int set_days(int mask);
    int get_days() const { return mask_; }
    // Comma-separated names, each a state in order and its first character
    // the state's letter (" ,Master,Differential,Incremental" gives " MDI");
    // names past the tenth are ignored, an empty name is a blank.
    int set_states(const char* list);
    // Every day of the mask gets the state of the letter; a letter outside
    // the alphabet gives state 0.
    int set_daystate(int mask, int letter);
    // The letter of one day's state; anything but a single day bit (1, 2,
    // 4, ... 64) ends the program with status 44.
    char get_daystate(long day_bit) const;
    int get_state(int day) const { return states_[day]; }
    const char* get_alphabet() const { return alphabet_.c_str(); }
    const std::vector<std::string>& get_state_names() const { return names_; }
    // "" when media are not enabled or the day has none.
    const char* get_day_media(int day) const;
    int set_day_media(int day, const char* text);
    int set_media_enabled(int flag);
    int show() override;
    int store_fields() override { return 0; }

private:
    std::string prompt_, title_;
    int mask_ = 0;
    int states_[7] = {};
    std::string alphabet_;
    std::vector<std::string> names_;
    int media_enabled_ = 0;
    std::string media_[7];
};
