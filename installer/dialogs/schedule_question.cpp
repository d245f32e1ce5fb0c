// The scheduled-job dialog.
#include "dialogs/schedule_question.h"

#include <cctype>
#include <string>

scheduledjob_question::scheduledjob_question(scheduledjob* schedule, const char* next, const char* prev,
                                             const char* exit, int commit_mode)
    : pcui_question(0, commit_mode, 0), schedule_(schedule)
{
    set_button_labels(next, prev, exit);
}

scheduledjob_question::~scheduledjob_question() = default;

void scheduledjob_question::set_record(scheduledjob* schedule)
{
    schedule_ = schedule;
}

int scheduledjob_question::show()
{
    return mainwinret = RESULT_EXIT;
}

const char* scheduledjob_question::get_resource(int which)
{
    if (which < 0 || which > 1 || resources_[which].empty() || resources_[which] == "NONE")
        return nullptr;
    return resources_[which].c_str();
}

void scheduledjob_question::set_resource(int which, const char* name)
{
    if (which < 0 || which > 1)
        return;
    resources_[which] = none_if_empty(name);
}

const char* scheduledjob_question::none_if_empty(const char* text)
{
    return text != nullptr && text[0] != '\0' ? text : "NONE";
}

int scheduledjob_question::check_time(const char* text)
{
    if (text == nullptr)
        return 1;
    const std::string t = text;
    const size_t colon = t.find(':');
    if (colon == std::string::npos)
        return 1;
    const std::string hour = t.substr(0, colon), minute = t.substr(colon + 1);
    for (const std::string* part : {&hour, &minute}) {
        if (part->size() > 2)
            return 1;
        for (char c : *part)
            if (!isdigit(static_cast<unsigned char>(c)))
                return 1;
    }
    const int h = hour.empty() ? 0 : std::stoi(hour), m = minute.empty() ? 0 : std::stoi(minute);
    return h > 23 || m > 59 ? 1 : 0;
}
