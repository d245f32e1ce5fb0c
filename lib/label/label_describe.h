// Texts that show a label to people: the kind, short codes, one-line
// summaries for logs and lists, and the full multi-line description.
// Dates are shown in local time.
#pragma once

#include <string>

#include "label/label.h"

std::string label_kind_text(const archive_label& label);
std::string label_kind_code(const archive_label& label);
std::string label_program_text(int program);
std::string label_program_version_text(int program_version);
std::string label_device_type_text(int device_type);
// "<code> Y/MM/DD hh:mm:ss"; the kind text alone when the date is 0.
std::string label_summary(const archive_label& label);
// "<code> <system> Y/MM/DD hh:mm:ss"; the kind text alone when the date is 0.
std::string label_summary_system(const archive_label& label);
// "<kind text> <system> Y/MM/DD hh:mm:ss"; the kind text alone when the date is 0.
std::string label_title(const archive_label& label);
std::string today_text();
std::string now_text();
// One line per dependency of a differential or incremental backup.
void label_dependencies_text(std::string& buffer, const archive_label& label);
// The description the operator sees; "No Label Found" for a null label.
void format_label(std::string& buffer, const archive_label* label);
