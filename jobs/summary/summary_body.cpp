// The body lines of the summary document (header = value).
#include "records/backup_types.h"
#include "summary/summary_texts.h"
#include "summary/vorn_summary.h"

// Writes from what the run recorded, in a fixed order: general data, notices, names, devices and
// label, file count, then the results per entry.
void vorn_summary::write_body()
{
    field_line("Message Time", time_text(start_time_));
    field_line("Vornsafe Release", version_);
    field_line("System Name", or_unknown(machine_.c_str()));

    // The order of the lines follows the table, not the order in which notices were added.
    for (const summary_notice_line& line : SUMMARY_NOTICE_LINES)
        if (has_notice(line.code))
            colour_line(line.colour, line.header, line.value);

    if (promoted_) {
        colour_line("blue", "Promote From Type", backup_type_name(promoted_from_));
        colour_line("blue", "Promote To Type", backup_type_name(promoted_to_));
    }
    if (has_notice(NOTICE_OVERWRITE_PROMOTION))
        colour_line("yellow", "Overwrite Promotion", "Yes");

    const std::pair<const char*, const std::string*> names[] = {
        {"Job Name", &job_name_},           {"Job Description", &job_desc_},
        {"Sequence Name", &sequence_name_}, {"Sequence Description", &sequence_desc_},
        {"Domain Name", &domain_name_},     {"Domain Description", &domain_desc_},
    };
    for (const auto& n : names)
        if (!n.second->empty())
            field_line(n.first, *n.second);

    // Devices and label are taken from the first entry only. The reference is bound even when no
    // entry was opened, so each use below has to test started first.
    const entry& first = entries_[0];
    const bool started = current_ >= 0;
    if (started && first.devices[0])
        field_line("Primary Device", or_unknown(first.devices[0]->c_str()));
    if (started && first.devices[1])
        field_line("Overflow Device", or_unknown(first.devices[1]->c_str()));
    if (has_notice(NOTICE_CLEANING))
        colour_line("yellow", "** Cleaning Needed **", "Yes");
    if (started && first.devices[2])
        field_line("Autochanger", *first.devices[2]);

    if (started && first.has_label) {
        const archive_label& label = first.label;
        add_field_line("Software Block Size(s)", "%ld", static_cast<long>(label.block_factor));
        // A tape_block of -1 leaves the line out, while a volume size of 0 is shown as unlimited.
        if (label.tape_block != -1)
            add_field_line("Hardware Block Size(s)", "%ld", static_cast<long>(label.tape_block));
        if (label.volume_size == 0)
            field_line("Volume Size(s)", "(Unlimited)");
        else
            add_field_line("Volume Size(s)", "%ld", static_cast<long>(label.volume_size));
        add_field_line("Media Usage", "%d", label.media_usage);
    }

    // -1 is file_count()'s mark for counts that don't agree, so it must not be printed as a
    // number.
    const long files = file_count();
    if (files == -1)
        colour_line("yellow", "Number of Files", "WARNING: Check Summaries");
    else
        add_field_line("Number of Files", "%ld", files);

    // Indexed directly by the entry's level, so the order has to match the values of the LEVEL_
    // constants.
    static const char* const LEVEL_COLOURS[] = {"blue", "green", "yellow", "red"};
    for (int i = 0; i <= current_; ++i) {
        const operation_names op = operation_words(entries_[i].operation);
        if (!op.known)
            continue;
        const status_words st = entry_status(i);
        colour_line(LEVEL_COLOURS[st.level], (std::string(op.name) + " Type [Status]").c_str(),
                    std::string(or_unknown(entries_[i].type_text.c_str())) + " [" + st.text + "]");
    }
    // Pairs come after all the status lines, and also from entries with an unknown operation,
    // which the loop above skips.
    for (int i = 0; i <= current_; ++i)
        for (const auto& pair : entries_[i].pairs)
            field_line(pair.first, pair.second);
}
