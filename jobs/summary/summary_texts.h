// Texts and limits of the summary document.
#pragma once

#include <cstddef>

constexpr const char* SUMMARY_EQUALS_LINE =
    "==========================================================================\n";
constexpr const char* SUMMARY_DASH_LINE =
    "--------------------------------------------------------------------------\n";
constexpr const char* SUMMARY_END = "[End of Summary]\n";
constexpr const char* SUMMARY_CONTACT_HEADER = "For Technical Assistance, Please Contact:";
constexpr const char* SUMMARY_DEALER_ID = "defaults/dealer";
constexpr const char* SUMMARY_TOPTITLE = "Quelmark <I>Vorn<B>safe</B></I> Detailed Summary of Operation";
constexpr const char* SUMMARY_EMAILNAME = "Quelmark Vornsafe";
constexpr const char* SUMMARY_SUMIMG = "cid:summary_image";
// Longest formatted value of a body line.
constexpr size_t SUMMARY_FIELD_MAX = 4998;
// Numbered fields of the PostScript page.
constexpr int SUMMARY_PS_FIELDS = 25;
constexpr int SUMMARY_PS_LINES = 20;

// Colour pairs of the HTML form: the value cell's (or title's) background
// attribute and its text attribute.
struct summary_colour {
    const char* name;
    const char* background;
    const char* text;
};
constexpr summary_colour SUMMARY_COLOURS[] = {
    {"green", "BGCOLOR=\"#30af30\"", "COLOR=\"#ffffff\""},
    {"blue", "BGCOLOR=\"#0000ff\"", "COLOR=\"#ffffff\""},
    {"yellow", "BGCOLOR=\"#e4e000\"", "COLOR=\"#000000\""},
    {"red", "BGCOLOR=\"#ff0000\"", "COLOR=\"#ffffff\""},
};

// Body lines of the notices, in the order the document shows them; a
// notice with two lines has two rows.
struct summary_notice_line {
    int code;
    const char* colour;  // nullptr: none
    const char* header;
    const char* value;
};
constexpr summary_notice_line SUMMARY_NOTICE_LINES[] = {
    {4, "red", "Error Detected", "Lockfile Found - Aborting"},
    {9, "yellow", "WARNING:", "Please Test Vornrescue Media"},
    {16, "yellow", "WARNING:", "Re-make Vornrescue Media!"},
    {16, nullptr, "WARNING:", "Backup IS NOT BOOTABLE!"},
    {11, "yellow", "WARNING:", "Vornrescue Media Is Out Of Date"},
    {10, "yellow", "WARNING:", "Please Make Vornrescue Media"},
    {13, "red", "Unsupported Backup:", "Multiple Datasets Enabled!"},
    {14, "red", "Auto-update Failure:", "Unable to check for product updates"},
    {14, nullptr, "Auto-update Failure:", "Please check with VORNMENU."},
    {15, "blue", "Vornsafe Update", "Please Run VORNMENU"},
    {8, "red", "Error Detected", "Domain Start Script Failed"},
    {5, "yellow", "** Overwrite Warn **", "Yes"},
    {1, "red", "Error Detected", "No Medium Detected"},
    {2, "red", "Error Detected", "Medium Is Write-Protected"},
    {12, "blue", "Restore Mode", "Listing ONLY (Nothing Restored)"},
};
