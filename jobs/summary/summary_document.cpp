// The summary document: compose() and the pieces every form shares.
#include <stdarg.h>

#include <algorithm>
#include <cstdio>

#include "config/pconfig.h"
#include "summary/summary_texts.h"
#include "summary/vorn_summary.h"

namespace {

// Writes the summary document in the form chosen with set_format. compose() opens the output and
// calls the shared pieces in the order each form needs; field_line, put_line and put_separator
// then branch on the format again, so callers need not know it. In HTML a loaded template stays
// current, and its placeholders are filled and emitted line by line. In PostScript one page
// template is filled in place through numbered placeholders and emitted once at the end. The three
// counters and extra_template_ carry state between the pieces, so compose() resets them before
// use.
std::string formatted_value(const char* format, va_list args)
{
    // The extra byte holds the terminating null, so a value keeps up to 4998 characters and a
    // longer one is cut there.
    char text[SUMMARY_FIELD_MAX + 1];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = vsnprintf(text, sizeof text, format, args);
#pragma GCC diagnostic pop
    // A negative result is a formatting error and gives an empty value. A result larger than the
    // buffer is no error: the cut text is returned.
    return n < 0 ? std::string() : std::string(text);
}

}  // namespace

int vorn_summary::compose(std::string& path)
{
    if (open_output(path) != 0)
        return 1;
    // set_html_vars picks the failure image only while this is -1, so a value left from an earlier
    // compose() would win over it.
    extra_template_ = -1;
    switch (get_format()) {
    case FORMAT_HTML:
        set_html_vars();
        load_numbered(TEMPLATE_TOP);
        emit_template();
        // Loaded but not emitted here: field_line fills and emits whichever template is current,
        // so the row has to be in place before the body is written.
        load_numbered(TEMPLATE_HEADER_ROW);
        write_body();
        load_numbered(TEMPLATE_HEADER_DETAIL);
        emit_template();
        load_numbered(TEMPLATE_DETAIL_ROW);
        write_details();
        put_line(SUMMARY_END);
        // In HTML this sets variables and emits nothing, so it runs ahead of the bottom template.
        write_contact();
        load_numbered(TEMPLATE_BOTTOM);
        emit_template();
        if (extra_template_ != -1) {
            load_numbered(extra_template_);
            emit_template();
        }
        load_numbered(TEMPLATE_TRAILER);
        emit_template();
        break;
    case FORMAT_POSTSCRIPT:
        // All three restart at 1 because blank_numbered_fields leaves them past their limits.
        hdr_counter_ = val_counter_ = line_counter_ = 1;
        load_numbered(TEMPLATE_SUMMARY_PS);
        write_body();
        write_details();
        put_line(SUMMARY_END);
        write_contact();
        // Placeholders that got no text must be emptied before the single emit, or their names
        // would be printed on the page.
        blank_numbered_fields();
        emit_template();
        break;
    case FORMAT_PAGER_NUMERIC:
        write_pager_numeric();
        break;
    case FORMAT_PAGER_TEXT:
        write_pager_text();
        break;
    default:
        write_text_header();
        write_body();
        write_detail_header();
        write_details();
        write_contact();
        put_line(SUMMARY_END);
        break;
    }
    // By now the document is partly or wholly written, so a failed close is reported as an
    // incomplete summary and fails compose().
    if (close_output() != 0) {
        fprintf(stderr, "vorn_summary: the summary written to '%s' is incomplete\n", path.c_str());
        return 1;
    }
    return 0;
}

void vorn_summary::field_line(const std::string& header, const std::string& value)
{
    switch (get_format()) {
    case FORMAT_TEXT:
        printf("%-22s = %s\n", header.c_str(), value.c_str());
        break;
    case FORMAT_HTML:
        replace("%header%", header.c_str());
        replace("%value%", value.c_str());
        emit_template();
        break;
    case FORMAT_POSTSCRIPT:
        // The third field fills %hdr3% and %val3%. Both counters move together, so one test covers
        // both; fields after the 25th are dropped.
        if (hdr_counter_ <= SUMMARY_PS_FIELDS) {
            replace(("%hdr" + std::to_string(hdr_counter_++) + "%").c_str(), header.c_str());
            replace(("%val" + std::to_string(val_counter_++) + "%").c_str(), value.c_str());
        }
        break;
    default:
        break;
    }
}

void vorn_summary::add_field_line(const char* header, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string value = formatted_value(format, args);
    va_end(args);
    field_line(header != nullptr ? header : "", value);
}

void vorn_summary::colour_line(const char* colour, const char* header, const std::string& value)
{
    // The colour has to be filled in before field_line, which emits the row. An unknown colour
    // name matches no table row and replaces nothing.
    if (get_format() == FORMAT_HTML && colour != nullptr) {
        for (const summary_colour& c : SUMMARY_COLOURS) {
            if (c.name == std::string(colour)) {
                replace_markup("%valcolor%", c.background);
                replace_markup("%valtext%", c.text);
            }
        }
    }
    field_line(header, value);
}

// Callers supply the newline themselves. In PostScript one call takes one numbered slot, however
// many lines the text holds, and calls after the 20th are dropped.
void vorn_summary::put_line(const std::string& text)
{
    switch (get_format()) {
    case FORMAT_TEXT:
        put_text(text);
        break;
    case FORMAT_HTML:
        replace("%line%", text.c_str());
        emit_template();
        break;
    case FORMAT_POSTSCRIPT:
        if (line_counter_ <= SUMMARY_PS_LINES)
            replace(("%line" + std::to_string(line_counter_++) + "%").c_str(), text.c_str());
        break;
    default:
        break;
    }
}

void vorn_summary::put_separator()
{
    if (get_format() == FORMAT_TEXT) {
        put_text(SUMMARY_DASH_LINE);
    } else if (get_format() == FORMAT_HTML) {
        // The section template replaces the current one, so the detail row is loaded again
        // afterwards for the put_line calls that follow.
        load_numbered(TEMPLATE_DETAIL_SECTION);
        emit_template();
        load_numbered(TEMPLATE_DETAIL_ROW);
    }
}

void vorn_summary::write_details()
{
    // With no entry started current_ is -1, the loop is skipped and just the closing subject line
    // is written.
    for (int i = 0; i <= current_; ++i) {
        if (entries_[i].details.empty())
            continue;
        put_line(entries_[i].details);
        if (i != current_)
            put_separator();
    }
    put_line("Summary: " + subject() + "\n");
}

void vorn_summary::write_text_header()
{
    put_text(SUMMARY_EQUALS_LINE);
    printf("Quelmark Vornsafe Data Archiving System  %30s\n", (title_ + " Summary").c_str());
    put_text(SUMMARY_EQUALS_LINE);
}

void vorn_summary::write_detail_header()
{
    put_text(SUMMARY_EQUALS_LINE);
    const std::string text = std::string("Detailed Information") + (has_title_ ? " About This " : "") + title_;
    // Centres the text in 76 columns: "Detailed Information About This Backup" has 38 characters
    // and gets 19 blanks. The size test comes first because the unsigned subtraction would wrap
    // for longer text.
    const size_t indent = text.size() < 76 ? (76 - text.size()) / 2 : 0;
    put_text(std::string(indent, ' ') + text + "\n");
    put_text(SUMMARY_DASH_LINE);
}

void vorn_summary::write_contact()
{
    pconfig* dealer = pconfig::get_pconfig(SUMMARY_DEALER_ID);
    if (dealer == nullptr)
        return;
    const char* name = dealer->get_value("CONTACT_NAME");
    const char* phone = dealer->get_value("CONTACT_PHONE");
    const char* address = dealer->get_value("CONTACT_ADDRESS");
    const bool has_phone = phone != nullptr && *phone != '\0';
    const bool has_address = address != nullptr && *address != '\0';
    // The name decides whether there is a contact block: a phone or address without one is not
    // shown. Null and empty values both count as absent.
    if (name != nullptr && *name != '\0') {
        if (get_format() == FORMAT_HTML) {
            set_var("%dlrhdr%", SUMMARY_CONTACT_HEADER);
            set_var("%dlrname%", name);
            if (has_phone) {
                set_var("%dlrphdr%", "Phone:");
                set_var("%dlrphne%", phone);
            }
            if (has_address) {
                set_var("%dlrahdr%", "Addr:");
                set_var("%dlraddr%", address);
            }
        } else {
            put_line(std::string("\n") + SUMMARY_CONTACT_HEADER + "\n");
            put_line(std::string(name) + "\n");
            if (has_phone)
                put_line(std::string("Phone: ") + phone + "\n");
            if (has_address)
                put_line(std::string("Addr:  ") + address + "\n");
        }
    }
    // Given back after the last use of the values read from it.
    pconfig::free_pconfig(dealer);
}

void vorn_summary::blank_numbered_fields()
{
    // Each loop goes on where filling stopped: after three fields, numbers 4 to 25 are blanked.
    for (; hdr_counter_ <= SUMMARY_PS_FIELDS; ++hdr_counter_)
        replace(("%hdr" + std::to_string(hdr_counter_) + "%").c_str(), "");
    for (; val_counter_ <= SUMMARY_PS_FIELDS; ++val_counter_)
        replace(("%val" + std::to_string(val_counter_) + "%").c_str(), "");
    for (; line_counter_ <= SUMMARY_PS_LINES; ++line_counter_)
        replace(("%line" + std::to_string(line_counter_) + "%").c_str(), "");
}
