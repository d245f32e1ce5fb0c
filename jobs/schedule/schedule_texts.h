// Messages of the schedule entries and the cron scheduler.
#pragma once

namespace schedule_text {

inline constexpr char DISABLED[] = "Disabled";
// Hour, then minute, both int and padded to two digits: 2 and 5 give "02:05".
inline constexpr char ENABLED_AT[] = "Enabled, %02d:%02d";

// Takes id, field name and value; the 62 repeats CRON_FIELD_MAX and has to change with it.
inline constexpr char BAD_FIELD[] =
    "schedule entry %s: the %s field '%s' is not a crontab time field (1 to 62 of the characters 0-9 * , - /): "
    "no crontab line written\n";
inline constexpr char BAD_BIN[] =
    "crontab of %s: the bin directory '%s' cannot stand in a crontab line: no line written\n";
// The seconds are an int, filled from unix_scheduler::LOCK_WAIT.
inline constexpr char NO_LOCK[] = "crontab of %s: not locked within %d seconds, left as it is\n";
inline constexpr char NOT_READ[] = "crontab of %s: cannot be read (%s), left as it is\n";
inline constexpr char NOT_INSTALLED[] = "crontab of %s: the new crontab was not installed (%s)\n";
// Id first, then machine, here and in the next text; both are strings, so swapped arguments would
// go unnoticed.
inline constexpr char NOT_REMOVED[] = "schedule entry %s: its line could not be taken out of the crontab of %s\n";
inline constexpr char NOT_ADDED[] = "schedule entry %s: its line could not be put into the crontab of %s\n";

// Words the crontab commands answer with.
inline constexpr char NO_CRONTAB[] = "no crontab for";

}  // namespace schedule_text
