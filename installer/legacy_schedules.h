// Conversion of legacy schedules: older releases started backups from
// plain crontab lines running /etc/vorn.nightly or /etc/vorn.backup with
// options. During an upgrade each such line of a machine's crontab becomes
// a scheduled job of its own (with its three jobs and schedule entry), a
// sequence and, when the line names a directory, a backup domain. The old
// lines leave the crontab; the scheduled jobs put in their own lines when
// they are saved. The crontab as it was is kept first in
// LEGACY_CRONTAB_COPY of the machine's configuration directory.
//
// Options of a legacy line (words after the program path):
//   -m, -r        master backup, no verify          (day letter M)
//   -M, -R        master backup, level-1 verify     (-MB, -RB: bit-level)
//   -i            differential backup, no verify    (day letter D)
//   -I            differential, level-1 verify      (-IB: bit-level)
//   -b DIR        the directory to back up (else the system sequence)
//   -c NAME       the schedule's name; configuration file cfg.NAME
//   -n RECIPIENTS mail recipients
//   -d FILE       passed over
//   -x            index the backups
#pragma once

#include <array>
#include <string>

constexpr const char* LEGACY_CRONTAB_COPY = "crontab.legacy";

// What one legacy line asks for.
struct legacy_schedule {
    // The five time fields as written.
    std::string minute, hour, month_day, month, weekday;
    std::string backup = "MASTER";
    std::string verify = "BIT-LEVEL";
    std::string include = ".";  // "." backs up the system sequence
    std::string mail_recipients;
    std::string name = "simple_job";
    std::string config_file = "cfg.cron";
    bool index = false;
    char day_letter = 'M';
    // No differential backups: the schedule is a simple one.
    bool simple = true;
};

// Reads a legacy line: line is the whole crontab line, command the text
// from the legacy program's path on. false when the line has fewer than
// five time fields or its -c name is not a record name (NAME must be a
// valid record name, so it can never reach outside the record and
// configuration directories).
bool parse_legacy_line(const std::string& line, const std::string& command, legacy_schedule& out);

// The weekdays (0 Sunday to 6 Saturday) on which cron runs a line with
// this weekday field: lists, ranges, steps, '*', 7 for Sunday and the
// three-letter English names. Parts it cannot read add no day.
std::array<bool, 7> cron_weekdays(const std::string& field);
// SCHJ_BTYPES: the day letter on every day cron runs the line, "N" on the
// others ("%c,%c,%c,%c,%c,%c,%c", Sunday first).
std::string legacy_backup_types(const legacy_schedule& schedule);
// SCHENT_WDAY: "0,1,2,3,4,5,6" for a weekday field of "*" (but "*" itself
// when the day of the month is set, which cron would otherwise run on
// every day), else the field as written.
std::string legacy_weekday_field(const legacy_schedule& schedule);

// Converts every legacy line of the machine's crontab: 0 when the crontab
// was written back without them and every scheduled job was saved;
// nonzero when the crontab could not be read, kept or written back, a line
// could not be converted or a scheduled job could not be saved. The
// counters tell how many lines were converted and whether one of them
// names a changer (autoloader) or a second resource (overflow).
int convert_legacy_schedules(const std::string& machine, int& converted, int& autoloader, int& overflow);
