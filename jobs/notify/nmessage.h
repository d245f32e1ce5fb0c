// The message composer: the base of every message the suite sends (the
// operation summary, the new-medium request). A message writes itself in
// one of five forms to a file on any machine; the HTML and PostScript forms
// are filled in from template files with %name% variables.
//
// Escaping: every value put into a template (set_var, replace) is escaped
// for the form, so that a job's names and texts read as text and never as
// markup or as another variable: HTML gets &amp; &lt; &gt; and &#37; for
// %, and <BR> for a newline; PostScript (whose templates hold values inside
// parentheses) gets \\ \( \) and \045 for %, and ")BR(" for a newline,
// which the templates define as the end of one line. Markup the system
// itself provides (colours, the title's HTML) goes in through set_markup
// and replace_markup, unchanged.
//
// Templates are found in the template directory, VORNTMPL of the local
// machine variables. A template that cannot be read, and a %name% left in
// an emitted template that is no variable of the composer, are named on
// standard error; the rest of the message is still written.
#pragma once

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "runner/unicmd.h"

class nmessage {
public:
    // Output forms.
    enum format_code : int {
        FORMAT_TEXT = 0,
        FORMAT_HTML = 1,
        FORMAT_POSTSCRIPT = 2,
        FORMAT_PAGER_NUMERIC = 4,
        FORMAT_PAGER_TEXT = 5,
    };
    // Numbered templates (load_numbered).
    enum template_number : int {
        TEMPLATE_TOP = 0,
        TEMPLATE_HEADER_ROW = 1,
        TEMPLATE_HEADER_DETAIL = 2,
        TEMPLATE_DETAIL_ROW = 3,
        TEMPLATE_DETAIL_SECTION = 4,
        TEMPLATE_BOTTOM = 5,
        TEMPLATE_BLANK_HTML = 6,
        TEMPLATE_TRAILER = 7,
        TEMPLATE_SUMMARY_PS = 10,
        TEMPLATE_BLANK_PS = 11,
        TEMPLATE_MIME_PASS = 20,
        TEMPLATE_MIME_PARTIAL = 21,
        TEMPLATE_MIME_FAIL = 22,
        TEMPLATE_MIME_CLEAN = 23,
        TEMPLATE_MIME_TAPEALERT = 24,
        TEMPLATE_MIME_NEXTVOL = 25,
    };

    nmessage();
    virtual ~nmessage();
    nmessage(const nmessage&) = delete;
    nmessage& operator=(const nmessage&) = delete;

    // Writes the whole message to path ("machine:path", a path alone on this
    // machine, or "machine:" / "" for a new temporary file there); path then
    // holds the file's path without the machine. 0 written; 1 the output
    // could not be opened or written.
    virtual int compose(std::string& path) = 0;
    // A short text for the subject line.
    virtual std::string subject() = 0;

    // Stores the form and its settings and empties the variables, then
    // presets those of the form: HTML %title% "Vornsafe Message" and empty
    // colours, picture and contact texts; PostScript %title%. max_length and
    // special are kept, not applied.
    int set_format(int format, int max_length, int cr, int ff, const char* special);
    int get_format() const { return format_; }
    int get_max_length() const { return max_length_; }
    const std::string& get_special() const { return special_; }

    // Opens path as compose() describes; a new temporary file is made with
    // mkstemp (mode 0600), an existing path is truncated. 0, or 1.
    int open_output(std::string& path);
    // Ends the output (a form feed first when the form asks for one): 0; 1
    // when it was not open or something written was lost.
    int close_output();
    bool output_open() const { return out_ != nullptr; }

    // Writes formatted output; with the CR setting each newline of the
    // format (not of the arguments) goes out as carriage return and newline.
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes text unchanged (no conversions), with the CR setting applied to
    // every newline.
    int put_text(const std::string& text);

    // Reads the template at path ("machine:path" or a local path), dropping
    // the one loaded. A file that cannot be read leaves no template.
    void load_template(const std::string& path);
    // Loads numbered template n from the template directory; a number not
    // in the list is an internal error (exit 44).
    void load_numbered(int n);
    bool has_template() const { return template_.has_value(); }
    // The path of a numbered template, "" for a number not in the list.
    static std::string numbered_path(int n);
    // The template directory (read once per process).
    static const std::string& template_dir();

    // Template variables, replaced at emission in the order set. A value
    // nullptr is the empty text; set_var escapes its value for the form.
    void set_var(const char* name, const char* value);
    void set_markup(const char* name, const char* markup);
    void clear_vars();

    // Replaces every placeholder in the text being filled (the loaded
    // template when nothing is filled yet) by value escaped for the form;
    // width 0 is the escaped value's own length, another width cuts it
    // (never inside an escape) or pads it with blanks. With no placeholder
    // the template is taken unchanged. Nothing happens without a template.
    void replace(const char* placeholder, const char* value, int width = 0);
    void replace_markup(const char* placeholder, const char* markup);
    // replace() of every variable, in the order set.
    void apply_vars();
    // Applies the variables and writes the filled text, which is then
    // dropped (the template stays for the next row). Nothing without a
    // template.
    void emit_template();

    // text escaped for the form (unchanged for text and pager forms).
    std::string escape_text(const std::string& text) const;

    // "%Y-%m-%d %H:%M:%S" in local time; 0 means now.
    static std::string time_text(time_t when = 0);
    static const char* or_unknown(const char* text);
    static const char* or_empty(const char* text);

protected:
    int cr() const { return cr_; }

private:
    struct variable {
        std::string name;
        std::string value;  // already escaped
    };
    void store_var(const char* name, const std::string& value);
    void substitute(const std::string& placeholder, const std::string& text);
    void write_raw(const char* data, size_t length);

    int format_ = FORMAT_TEXT;
    int max_length_ = 0;
    int cr_ = 0;
    int ff_ = 0;
    std::string special_;
    unicmd runner_;
    int out_fd_ = -1;
    FILE* out_ = nullptr;
    bool out_failed_ = false;
    std::optional<std::string> template_;
    std::string template_path_;
    bool unknown_reported_ = false;
    std::optional<std::string> work_;
    std::vector<variable> vars_;
};
