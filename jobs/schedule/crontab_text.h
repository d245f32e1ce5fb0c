// The crontab lines of the action runner, and how a crontab's text is
// changed for one schedule entry. Pure text: reading and installing the
// crontab is the scheduler's (scheduler.h).
//
// The line of an entry, byte for byte ("\t" one tab):
//   minute\thour\tday of month\tmonth\tday of week\t<VORNBIN>/vorn.action <entry id> <action id>\n
// The ids are written as cron_word() has them: a plain id as it is, any
// other single-quoted with each '%' escaped, so that a blank, a quote or a
// '%' in a record name neither splits the word nor ends the command (cron
// turns a bare '%' into a newline).
#pragma once

#include <functional>
#include <string>

// Longest time field.
constexpr size_t CRON_FIELD_MAX = 62;
// The program every line of the action runner names.
constexpr const char* ACTION_RUNNER = "vorn.action";

// A time field that may be written: 1 to CRON_FIELD_MAX characters out of
// digits, '*', ',', '-' and '/'. So no value can add a field, a line or a
// command.
bool valid_cron_field(const std::string& value);
// The value as one word of a crontab command (see above).
std::string cron_word(const std::string& value);
// A bin directory that can stand unquoted before "/vorn.action": a plain
// shell word without '%'.
bool valid_cron_bin(const std::string& vornbin);
// The entry's line: fields (each already followed by its tab), then
// "<vornbin>/vorn.action <id> <action id>\n".
std::string action_runner_line(const std::string& fields, const std::string& vornbin, const std::string& id,
                               const std::string& action_id);

// One change of a crontab.
struct crontab_edit {
    // false: every line of the action runner is dropped (and nothing added).
    bool has_entry = false;
    // Drop the entry's lines instead of writing its line.
    bool remove = false;
    std::string id;         // the entry's full id
    std::string action_id;  // its action's id
    std::string line;       // the line to write (adding)
};

// The crontab text after the change. Lines are handled one by one:
//   - a line that runs nothing (empty, a comment, also one indented, an
//     environment setting) is copied, as is a line whose command word (the
//     word after the five time fields, or after an "@" field) is not the
//     runner: its last path component not "vorn.action", or no blank right
//     after it;
//   - other lines are the action runner's: without an entry they are
//     dropped; with one, a line matches when the text after the command
//     word and its blank is exactly the id word, a blank and the action id
//     word; other lines are copied;
//   - a matching line is dropped when removing or once the entry's line is
//     written, else the entry's line takes its place;
//   - adding, the line is appended when no line matched.
// Every other line stays byte for byte; a last line without newline gets
// one (crontab refuses a file that ends without).
std::string edit_crontab(const std::string& current, const crontab_edit& edit);

// Lines of older releases: every line that runs a command in which
// "/etc/vorn.nightly " (or else "/etc/vorn.backup ") occurs is handed to
// found (the line without its newline, and the text from that path on)
// and left out; the result holds every other line.
std::string take_old_lines(const std::string& current,
                           const std::function<void(const std::string& line, const std::string& command)>& found);
