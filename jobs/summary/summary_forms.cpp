// What the HTML and pager forms need beyond the shared pieces.
#include <algorithm>
#include <cstring>

#include "config/vorn_vars.h"
#include "summary/summary_texts.h"
#include "summary/vorn_summary.h"

namespace {

// Supplies the variables of the HTML form and writes the two pager forms whole. All three start
// from overall_level() and the notices, then reduce them to a colour and image, a string of digits
// or a few short lines. set_html_vars emits nothing itself: it sets variables and leaves its
// choice of image in extra_template_, which compose() loads near the end of the document. The
// pager writers bypass field_line and put_line, which produce nothing for their formats.
const summary_colour& colour(const char* name)
{
    for (const summary_colour& c : SUMMARY_COLOURS)
        if (strcmp(c.name, name) == 0)
            return c;
    // An unknown name falls back to the first row, green.
    return SUMMARY_COLOURS[0];
}

std::string local_time_text(const char* format)
{
    const time_t now = time(nullptr);
    struct tm parts;
    // Starts empty so that a failed time conversion returns "".
    char text[128] = "";
    if (localtime_r(&now, &parts) != nullptr)
        strftime(text, sizeof text, format, &parts);
    return text;
}

}  // namespace

void vorn_summary::set_html_vars()
{
    int tapealerts = 0;
    int level = overall_level(&tapealerts);
    // A passed run is shown as partial when something needs attention. Cleaning is tested first,
    // so it wins over queued TapeAlerts when both apply.
    if (level == LEVEL_PASSED) {
        if (has_notice(NOTICE_CLEANING)) {
            level = LEVEL_PARTIAL;
            extra_template_ = TEMPLATE_MIME_CLEAN;
            set_var("%sumalt%", "Cleaning Needed");
        } else if (tapealerts > 0) {
            level = LEVEL_PARTIAL;
            extra_template_ = TEMPLATE_MIME_TAPEALERT;
            set_var("%sumalt%", "TapeAlert(tm) Queued");
        }
    }
    const char* title_colour = "red";
    if (level == LEVEL_PASSED) {
        title_colour = "green";
        set_var("%sumalt%", "[Backup Pass Picture]");
        extra_template_ = TEMPLATE_MIME_PASS;
        set_var("%sumalt%", "Backup Pass");
    } else if (level == LEVEL_PARTIAL) {
        title_colour = "yellow";
        // A cleaning or TapeAlert image chosen above is kept; the general partial image is for
        // runs that were partial from the start.
        if (extra_template_ == -1) {
            extra_template_ = TEMPLATE_MIME_PARTIAL;
            set_var("%sumalt%", "Backup Partial");
        }
    } else if (extra_template_ == -1) {
        extra_template_ = TEMPLATE_MIME_FAIL;
        set_var("%sumalt%", "Backup FAILED");
    }
    set_markup("%tcolor%", colour(title_colour).background);
    set_markup("%ttext%", colour(title_colour).text);

    const std::string the_subject = subject();
    set_var("%emaildate%", local_time_text("%a, %d %b %Y %H:%M:%S").c_str());
    set_var("%emailname%", SUMMARY_EMAILNAME);
    set_markup("%toptitle%", SUMMARY_TOPTITLE);
    set_var("%emailaddr%", ("root@" + std::string(or_unknown(machine_.c_str()))).c_str());
    set_var("%subject%", the_subject.c_str());
    set_var("%title%", the_subject.c_str());
    set_var("%sumimg%", SUMMARY_SUMIMG);
    // Empty defaults for rows to which colour_line gives no colour.
    set_var("%valcolor%", "");
    set_var("%valtext%", "");
    set_var("%valbackground%", "");
}

void vorn_summary::write_pager_numeric()
{
    std::string site = "000";
    if (vorn_vars* local = vorn_vars::get_vorn_vars(nullptr)) {
        const char* code = local->get_value("SITECODE");
        if (code != nullptr && *code != '\0')
            site = code;
        pconfig::free_pconfig(local);
    }
    int tapealerts = 0;
    const int level = overall_level(&tapealerts);
    // The level indexes the string: 0 gives 0, 1 gives 7, 2 gives 3 and 3 gives 9. Without a site
    // code, a partial run with 12 alerts, no cleaning notice and pager id "123456" prints
    // 0003971234. Alerts are capped at 9 to stay one digit; a short pager id is padded with blanks
    // on the left.
    printf("%s%c%d%d%4s", site.c_str(), "0739"[level], std::min(tapealerts, 9),
           has_notice(NOTICE_CLEANING) ? 3 : 7, pager_id_.substr(0, 4).c_str());
}

void vorn_summary::write_pager_text()
{
    // Raised for this one subject() call and lowered at once, so that later calls are not
    // affected.
    pager_mode_ = true;
    const std::string short_subject = subject();
    pager_mode_ = false;
    std::string text = "Vornsafe\n" + short_subject + "\n";
    const bool overwrite = has_notice(NOTICE_OVERWRITE_WARNING);
    const bool cleaning = has_notice(NOTICE_CLEANING);
    if (overwrite)
        text += "OVR";
    if (overwrite && cleaning)
        text += " ";
    if (cleaning)
        text += "CLN";
    if (overwrite || cleaning)
        text += "\n";
    int tapealerts = 0;
    // Called for the TapeAlert total alone; the level is not used here.
    overall_level(&tapealerts);
    if (tapealerts != 0)
        text += "TapeAlert - " + std::to_string(tapealerts) + "\n";
    const long files = file_count();
    // A count of -1 means the entries disagree, and the pager says "chk" in place of a number.
    text += files == -1 ? std::string("F:chk\n") : "F:" + std::to_string(files) + "\n";
    if (!job_name_.empty()) {
        // Splits at the first colon, so "host:nightly" becomes two lines, "host" and "nightly".
        // The machine name stands in when there is no job name.
        const size_t colon = job_name_.find(':');
        if (colon == std::string::npos)
            text += job_name_ + "\n";
        else
            text += job_name_.substr(0, colon) + "\n" + job_name_.substr(colon + 1) + "\n";
    } else if (!machine_.empty()) {
        text += machine_ + "\n";
    }
    put_text(text);
}
