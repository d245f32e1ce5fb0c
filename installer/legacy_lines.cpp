// Reading legacy crontab lines: their options and their weekdays.
#include <strings.h>

#include <cctype>
#include <cstdlib>

#include "base/strutil.h"
#include "config/record_names.h"
#include "legacy_schedules.h"

namespace {

// The index is cron's weekday number, so the position at which weekday_value finds a name is its
// result.
constexpr const char* WEEKDAY_NAMES[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// A weekday number or name: 0 to 7 (7 is Sunday again), or -1.
int weekday_value(const std::string& text)
{
    if (text.empty())
        return -1;
    bool digits = true;
    for (char c : text)
        digits = digits && isdigit(static_cast<unsigned char>(c));
    // At most two digits reach atoi, so it cannot overflow: "7" and "07" give 7, while "8" and
    // "123" give -1.
    if (digits)
        return text.size() <= 2 && atoi(text.c_str()) <= 7 ? atoi(text.c_str()) : -1;
    for (int day = 0; day < 7; ++day)
        if (strcasecmp(text.c_str(), WEEKDAY_NAMES[day]) == 0)
            return day;
    return -1;
}

// One item of a weekday list: "*", N or N-M, each with an optional /STEP.
void add_weekdays(const std::string& item, std::array<bool, 7>& days)
{
    std::string range = item;
    int step = 1;
    const size_t slash = item.find('/');
    if (slash != std::string::npos) {
        range = item.substr(0, slash);
        const std::string step_text = item.substr(slash + 1);
        // A step is a number from 1 to 7. A name such as "mon" passes weekday_value, but atoi
        // turns it into 0 and the check below drops the item. A step of 0 must not get through, as
        // the loop would never end.
        step = weekday_value(step_text) > 0 ? atoi(step_text.c_str()) : 0;
        if (step <= 0)
            return;
    }
    int first, last;
    if (range == "*") {
        first = 0;
        last = 7;
    } else {
        const size_t dash = range.find('-');
        first = weekday_value(range.substr(0, dash));
        // A lone day with a step runs on to 7: "5/2" gives 5 and 7, Friday and Sunday. Without a
        // step it stands for itself. An open range such as "5-" has an empty end, which reads as
        // -1 and adds nothing.
        last = dash == std::string::npos ? (slash == std::string::npos ? first : 7) : weekday_value(range.substr(dash + 1));
        if (first < 0 || last < 0 || last < first)
            return;
    }
    // The remainder folds 7 onto Sunday, so "5-7" sets 5, 6 and 0; "6-2" was turned away above.
    for (int day = first; day <= last; day += step)
        days[static_cast<size_t>(day % 7)] = true;
}

}  // namespace

std::array<bool, 7> cron_weekdays(const std::string& field)
{
    std::array<bool, 7> days{};
    size_t start = 0;
    // With <= an empty field or a trailing comma yields one last empty item, which add_weekdays
    // ignores. "1,3-5" sets Monday and Wednesday to Friday.
    while (start <= field.size()) {
        const size_t comma = field.find(',', start);
        const size_t end = comma == std::string::npos ? field.size() : comma;
        add_weekdays(field.substr(start, end - start), days);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return days;
}

std::string legacy_backup_types(const legacy_schedule& schedule)
{
    const std::array<bool, 7> days = cron_weekdays(schedule.weekday);
    std::string types;
    for (size_t day = 0; day < 7; ++day) {
        if (day > 0)
            types += ',';
        // Weekday "1-5" with letter D gives "N,D,D,D,D,D,N".
        types += days[day] ? schedule.day_letter : 'N';
    }
    return types;
}

std::string legacy_weekday_field(const legacy_schedule& schedule)
{
    if (schedule.weekday != "*")
        return schedule.weekday;
    return schedule.month_day == "*" ? "0,1,2,3,4,5,6" : "*";
}

bool parse_legacy_line(const std::string& line, const std::string& command, legacy_schedule& out)
{
    const std::vector<std::string> fields = blank_separated_words(line.c_str());
    if (fields.size() < 5)
        return false;
    // Filled in apart from out, so that out stays untouched when the line is refused.
    legacy_schedule read;
    read.minute = fields[0];
    read.hour = fields[1];
    read.month_day = fields[2];
    read.month = fields[3];
    read.weekday = fields[4];
    std::string name;
    const std::vector<std::string> words = blank_separated_words(command.c_str());
    // Word 0 is the program path. Later options overwrite earlier ones: "-M -m" ends with verify
    // NONE.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word[0] != '-')
            continue;
        const bool bit_level = word.size() > 2 && word[2] == 'B';
        const std::string* value = i + 1 < words.size() ? &words[i + 1] : nullptr;
        switch (word[1]) {
        case 'm':
        case 'r':
            read.backup = "MASTER";
            read.verify = "NONE";
            read.day_letter = 'M';
            break;
        case 'M':
        case 'R':
            read.backup = "MASTER";
            read.verify = bit_level ? "BIT-LEVEL" : "LEVEL1";
            read.day_letter = 'M';
            break;
        case 'i':
            read.backup = "DIFFERENTIAL";
            read.verify = "NONE";
            read.day_letter = 'D';
            read.simple = false;
            break;
        case 'I':
            read.backup = "DIFFERENTIAL";
            read.verify = bit_level ? "BIT-LEVEL" : "LEVEL1";
            read.day_letter = 'D';
            read.simple = false;
            break;
        case 'b':
        case 'c':
        case 'n':
        case 'd':
            if (value == nullptr)
                break;
            if (word[1] == 'b')
                read.include = *value;
            else if (word[1] == 'c')
                name = *value;
            else if (word[1] == 'n')
                read.mail_recipients = *value;
            // Stepping over the value keeps it from being read as an option, also for -d, whose
            // value is dropped. An option that ends the line has no value and leaves the default.
            ++i;
            break;
        case 'x':
            read.index = true;
            break;
        default:
            break;
        }
    }
    if (command.find("vorn.backup") != std::string::npos)
        read.simple = false;
    if (!name.empty()) {
        // sequence_for puts "onsite_" before the name to form a record id, so the longer form must
        // be valid too. Without -c the defaults simple_job and cfg.cron stay.
        if (!valid_record_name(name) || !valid_record_name("onsite_" + name))
            return false;
        read.name = name;
        read.config_file = "cfg." + name;
    }
    out = read;
    return true;
}
