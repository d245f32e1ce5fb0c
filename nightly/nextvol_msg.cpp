// The new-medium request message in each form.
#include "nextvol_msg.h"

#include <stdarg.h>

#include <ctime>

#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "job/vjob.h"
#include "texts.h"

using namespace nightly_text;

namespace {

// Longest value of a labelled row.
constexpr size_t FIELD_VALUE_MAX = 4999;

// The current local time in the given strftime format; empty when the time cannot be broken down,
// since text starts out empty.
std::string local_time_text(const char* format)
{
    const time_t now = time(nullptr);
    struct tm parts {};
    char text[128] = "";
    if (localtime_r(&now, &parts) != nullptr)
        strftime(text, sizeof text, format, &parts);
    return text;
}

// The site code from the local machine's variables; the default stands when there are no variables
// or the value is null or empty.
std::string site_code()
{
    std::string code = NV_DEFAULT_SITECODE;
    if (vorn_vars* local = vorn_vars::get_vorn_vars(nullptr)) {
        const char* value = local->get_value(NV_SITECODE);
        if (value != nullptr && *value != '\0')
            code = value;
        // By now the value has been copied into code, so the result does not depend on the
        // released object.
        pconfig::free_pconfig(local);
    }
    return code;
}

}  // namespace

// These defaults hold until set_job is called with a job.
nextvol_msg::nextvol_msg() : pager_id_(NV_DEFAULT_PAGER_ID), machine_(NV_DEFAULT_MACHINE) {}

nextvol_msg::~nextvol_msg() = default;

// A null job changes nothing. An empty pager id in the job keeps the one already held, whereas the
// job name and machine are overwritten even when the job has none.
void nextvol_msg::set_job(vjob* job)
{
    if (job == nullptr)
        return;
    const char* name = job->get_dispname();
    job_name_ = name != nullptr ? name : "";
    const char* pager = job->get_value(vjob::KEY_PAGER_ID);
    if (pager != nullptr && *pager != '\0')
        pager_id_ = pager;
    const char* machine = job->get_machine();
    machine_ = machine != nullptr ? machine : "";
}

// The number is stored as given even when it has no name here; kind 3, for example, is kept as 3
// and shown as NV_UNKNOWN.
void nextvol_msg::set_operation(int kind)
{
    operation_ = kind;
    switch (kind) {
    case 1:
        operation_name_ = NV_BACKUP;
        break;
    case 2:
        operation_name_ = NV_VERIFY;
        break;
    case 4:
        operation_name_ = NV_RESTORE;
        break;
    case 34:
        operation_name_ = NV_LISTING;
        break;
    default:
        operation_name_ = NV_UNKNOWN;
        break;
    }
}

// The failure part takes three arguments: opening, failure text and closing. Without a failure all
// three are empty, so one format serves both cases.
std::string nextvol_msg::short_text() const
{
    const bool failed = !last_failure_.empty();
    return format_text(NV_SHORT, volume_, resource_.c_str(), operation_name_.c_str(), failed ? NV_SHORT_FAILED : "",
                       last_failure_.c_str(), failed ? NV_SHORT_FAILED_END : "");
}

std::string nextvol_msg::subject()
{
    return NV_SUBJECT;
}

std::string nextvol_msg::body_text() const
{
    const bool failed = !last_failure_.empty();
    return format_text(NV_BODY, job_name_.c_str(), volume_, resource_.c_str(), failed ? NV_BODY_FAILED : "",
                       last_failure_.c_str(), failed ? NV_BODY_FAILED_END : "");
}

// Formats the value first, then fills the template loaded last or prints a labelled row, depending
// on the format. In the other formats nothing is written.
void nextvol_msg::add_field(const char* label, const char* format, ...)
{
    char value[FIELD_VALUE_MAX + 1];
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Only a formatting error gives a negative result. A value of 6000 characters is no error: it
    // is cut to 4999 and the closing null.
    if (vsnprintf(value, sizeof value, format, args) < 0)
        value[0] = '\0';
#pragma GCC diagnostic pop
    va_end(args);
    if (get_format() == FORMAT_HTML) {
        replace("%header%", label);
        replace("%value%", value);
        emit_template();
    } else if (get_format() == FORMAT_TEXT) {
        printf(NV_FIELD, label, value);
    }
}

void nextvol_msg::add_line(const char* text)
{
    if (get_format() == FORMAT_HTML) {
        replace("%line%", text);
        emit_template();
    } else if (get_format() == FORMAT_TEXT) {
        put_text(text != nullptr ? text : "");
    }
}

// Sets the variables before the first template is loaded, then writes the page from top to bottom.
// add_field and add_line fill whichever template is current, so each load must come right before
// its rows.
void nextvol_msg::write_html(const std::string& date)
{
    set_markup("%tcolor%", NV_TCOLOR);
    set_markup("%ttext%", NV_TTEXT);
    set_var("%sumalt%", NV_SUMALT);
    set_var("%emaildate%", date.c_str());
    set_var("%emailname%", NV_EMAILNAME);
    set_markup("%toptitle%", NV_TOPTITLE);
    set_var("%emailaddr%", format_text(NV_EMAILADDR, or_unknown(machine_.c_str())).c_str());
    set_var("%subject%", subject().c_str());
    // Volume 1 asks for the first medium; every other number gets the title for a following one.
    set_var("%title%", volume_ == 1 ? NV_TITLE_FIRST : NV_TITLE_NEXT);
    set_var("%sumimg%", NV_SUMIMG);
    // This message has no content for these placeholders, so each is given an empty value.
    for (const char* empty : {"%valtext%", "%valcolor%", "%valbackground%", "%dlrhdr%", "%dlrphdr%", "%dlrahdr%"})
        set_var(empty, "");

    load_numbered(TEMPLATE_TOP);
    emit_template();
    // One load serves the three rows below, as each add_field call fills and emits the same
    // template.
    load_numbered(TEMPLATE_HEADER_ROW);
    add_field(NV_FIELD_JOB, "%s", job_name_.c_str());
    add_field(NV_FIELD_VOLUME, "%d", volume_);
    add_field(NV_FIELD_RESOURCE, "%s", resource_.c_str());
    load_numbered(TEMPLATE_HEADER_DETAIL);
    emit_template();
    load_numbered(TEMPLATE_DETAIL_ROW);
    // The failure lines appear only when a failure was recorded; the request to acknowledge is
    // written either way.
    if (!last_failure_.empty()) {
        add_line(NV_LINE_FAILED);
        add_line(last_failure_.c_str());
    }
    add_line(NV_LINE_ACKNOWLEDGE);
    for (int n : {TEMPLATE_BOTTOM, TEMPLATE_MIME_NEXTVOL, TEMPLATE_TRAILER}) {
        load_numbered(n);
        emit_template();
    }
}

// Opens the output, writes the message in the chosen format and closes it. Returns 1 when opening
// or closing fails, otherwise 0; after a failed open nothing is written.
int nextvol_msg::compose(std::string& path)
{
    const std::string date = local_time_text(NV_DATE_FORMAT);
    if (open_output(path) != 0)
        return 1;
    const std::string site = site_code();
    const std::string body = body_text();
    switch (get_format()) {
    case FORMAT_HTML:
        write_html(date);
        break;
    // The whole plain-text body goes into a single placeholder of the template, not row by row as
    // in HTML.
    case FORMAT_POSTSCRIPT:
        load_numbered(TEMPLATE_BLANK_PS);
        replace("%title%", NV_PS_TITLE);
        replace("%message%", body.c_str());
        emit_template();
        break;
    // Carries only the site code, volume and pager id; the job name and resource are left to the
    // text pager form.
    case FORMAT_PAGER_NUMERIC:
        printf(NV_PAGER_NUMERIC, site.c_str(), volume_, pager_id_.c_str());
        break;
    case FORMAT_PAGER_TEXT:
        printf(NV_PAGER_TEXT, volume_, job_name_.c_str(), resource_.c_str());
        break;
    // Plain text and any format not listed above get the body as it is.
    default:
        put_text(body);
        break;
    }
    // Runs for every format, so that values set by write_html do not linger in the object after
    // this message.
    clear_vars();
    return close_output() != 0 ? 1 : 0;
}
