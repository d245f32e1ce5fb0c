// The days page.
#include "pages/days_question.h"

#include <array>

#include "pages/page_window.h"
#include "toolkit/display.h"
#include "toolkit/messages.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

// Lets the user give each weekday a state letter and, if enabled, a medium name. The setters
// change only the page object; a static widget set is shared by the days_question objects, and
// show copies states, letters and media into it, runs the window and reads them back after Next or
// Prev. States are indexes into alphabet_, so set_states has to come before set_daystate when
// other letters are wanted.
constexpr int MEDIA_SIZE = 50;

struct day_row {
    std::unique_ptr<label> name;
    std::unique_ptr<checkbox> box;
    std::unique_ptr<textbox> media;
};

// Members are built in this order and destroyed in reverse: the frame's window must exist before
// the grid, labels and buttons that take it as parent, and row_above outlives the rows aligned to
// it.
struct days_widgets {
    page_frame frame{"days_question", 80, 12, 3};
    std::unique_ptr<gridwin> grid = std::make_unique<gridwin>(frame.window.get(), 600, Align());
    std::unique_ptr<label> prompt =
        std::make_unique<label>(frame.window.get(), kmsg::page_label, 1000, Align("tl", {frame.ul, frame.ul}));
    std::array<KProxyPoint, 7> row_above;
    std::array<day_row, 7> days;
    page_buttons buttons{grid.get(), frame, kmsg::page_next, kmsg::page_prev, kmsg::page_cancel};
    std::string alphabet, title;

    days_widgets()
    {
        grid->set_vertical(1);
        const KRegion* above = prompt->get_region();
        for (int d = 0; d < 7; ++d) {
            // The address of this point goes into the alignment of the day's label, so the points
            // are members, not locals of the constructor. Row 0 hangs from the prompt, each later
            // row from the name above it.
            row_above[d] = KProxyPoint(KProxyPoint::LOWER_RIGHT, above);
            day_row& row = days[d];
            row.name = std::make_unique<label>(frame.window.get(), kmsg::day_names[d], 1000,
                                               Align("t+1l", {&row_above[d], frame.ul}));
            const KRegion* name = row.name->get_region();
            row.box = std::make_unique<checkbox>(grid.get(), 500 + d, Align("tl+20", {name->get_ul(), name->get_ul()}));
            const KRegion* box = row.box->get_region();
            row.media = std::make_unique<textbox>(grid.get(), MEDIA_SIZE, 600 + d,
                                                  Align("tl+2r+22", {box->get_ul(), box->get_lr(), box->get_lr()}));
            above = name;
        }
    }
};
days_widgets* widgets = nullptr;

}  // namespace

days_question::days_question(const char* next, const char* prev, const char* exit, const char* prompt, int day_mask,
                             const char* title, int media_enabled)
    : prompt_(prompt != nullptr ? prompt : ""), title_(title != nullptr ? title : ""),
      alphabet_(kmsg::day_state_letters), media_enabled_(media_enabled)
{
    set_button_labels(next, prev, exit);
    set_days(day_mask);
    // set_days has just turned the mask into states; clearing them leaves the argument in mask_
    // alone.
    for (int& state : states_)
        state = 0;
    page_widgets_of(widgets);
}

days_question::~days_question() = default;

int days_question::set_days(int mask)
{
    mask_ = mask;
    for (int d = 0; d < 7; ++d)
        states_[d] = (mask >> d) & 1;
    return 0;
}

// A null or empty list still gives one state, a blank with an empty name. "A,,B" gives the letters
// "A B", and a trailing comma adds a last blank.
int days_question::set_states(const char* list)
{
    names_.clear();
    alphabet_.clear();
    std::string text = list != nullptr ? list : "";
    size_t start = 0;
    while (names_.size() < STATES_MAX) {
        const size_t comma = text.find(',', start);
        std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        alphabet_.push_back(name.empty() ? ' ' : name[0]);
        names_.push_back(std::move(name));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return 0;
}

int days_question::set_daystate(int mask, int letter)
{
    // With a repeated letter the first match wins, so a later state that shares its letter can't
    // be set from here. Letter 0 skips the search and gives state 0.
    const size_t at = letter != '\0' ? alphabet_.find(static_cast<char>(letter)) : std::string::npos;
    const int state = at != std::string::npos ? static_cast<int>(at) : 0;
    for (int d = 0; d < 7; ++d)
        if (mask & (1 << d))
            states_[d] = state;
    return 0;
}

char days_question::get_daystate(long day_bit) const
{
    for (int d = 0; d < 7; ++d) {
        if (day_bit == (1L << d)) {
            const int state = states_[d];
            // An alphabet made shorter since leaves no letter for the state.
            return static_cast<size_t>(state) < alphabet_.size() ? alphabet_[static_cast<size_t>(state)]
                                                                : alphabet_.empty() ? ' ' : alphabet_[0];
        }
    }
    k_stop(kmsg::daystate_bad_day, day_bit);
}

// Days outside 0 to 6 are checked before the array is indexed. The pointer belongs to the page's
// string and may go stale when that day's text changes.
const char* days_question::get_day_media(int day) const
{
    if (!media_enabled_ || day < 0 || day > 6)
        return "";
    return media_[day].c_str();
}

int days_question::set_day_media(int day, const char* text)
{
    if (day >= 0 && day <= 6)
        media_[day] = text != nullptr ? text : "";
    return 0;
}

int days_question::set_media_enabled(int flag)
{
    media_enabled_ = flag != 0;
    return 0;
}

int days_question::show()
{
    days_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    w->buttons.apply(*this);
    // The boxes get a pointer into the widget set's own copy of the letters, not into this page,
    // which may be gone while the shared boxes remain.
    w->alphabet = alphabet_;
    for (day_row& row : w->days)
        row.box->set_state_letters(w->alphabet.c_str());
    w->prompt->set_text(prompt_.c_str());
    for (int d = 0; d < 7; ++d) {
        w->days[d].box->set_state(states_[d]);
        if (media_enabled_)
            w->days[d].media->set_text(media_[d].c_str(), 0);
    }
    w->title = title_;
    kTLW* window = w->frame.window.get();
    window->set_title(w->title.c_str());
    // Both branches are needed, since the shared fields may have been shown or hidden by an
    // earlier page.
    for (day_row& row : w->days) {
        if (media_enabled_)
            row.media->show();
        else
            row.media->hide();
    }
    const int r = run_modal(window, w->buttons.next.get());
    if (r == RESULT_NEXT || r == RESULT_PREV) {
        int mask = 0;
        // Counting down from Saturday lets doubling build the mask with day d at bit d: with only
        // days 1 and 6 set, it runs 1, 2, 4, 8, 16, 33, 66, which is 2 + 64.
        for (int d = 6; d >= 0; --d) {
            const int state = w->days[d].box->get_state();
            mask = mask * 2 + (state != 0 ? 1 : 0);
            states_[d] = state;
            if (media_enabled_)
                media_[d] = w->days[d].media->get_edit_buffer();
        }
        mask_ = mask;
    }
    return r;
}
