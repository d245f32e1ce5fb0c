// Templates and their variables: loading, escaping, replacing, emitting.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "config/vorn_vars.h"
#include "notify/nmessage.h"

namespace {

// Turns a template file into message text in three stages: load_template reads the whole file into
// template_, substitution builds a filled copy in work_, and emit_template removes leftover known
// names, writes the result and drops the copy. The loaded text itself is not altered, so one
// template can be emitted many times, once per row. Values are escaped when they are stored or
// replaced, not when they are emitted, so the form has to be set before the first set_var. The
// variables belong to the message, not to a template, and stay set when another template is
// loaded.
struct numbered_template {
    int number;
    const char* file;
};

const numbered_template NUMBERED[] = {
    {nmessage::TEMPLATE_TOP, "top.html"},
    {nmessage::TEMPLATE_HEADER_ROW, "hdrrow.html"},
    {nmessage::TEMPLATE_HEADER_DETAIL, "hdrdtl.html"},
    {nmessage::TEMPLATE_DETAIL_ROW, "dtlrow.html"},
    {nmessage::TEMPLATE_DETAIL_SECTION, "dtlsec.html"},
    {nmessage::TEMPLATE_BOTTOM, "bottom.html"},
    {nmessage::TEMPLATE_BLANK_HTML, "blank.html"},
    {nmessage::TEMPLATE_TRAILER, "trail.html"},
    {nmessage::TEMPLATE_SUMMARY_PS, "summary.ps"},
    {nmessage::TEMPLATE_BLANK_PS, "blank.ps"},
    {nmessage::TEMPLATE_MIME_PASS, "backup_pass.mime"},
    {nmessage::TEMPLATE_MIME_PARTIAL, "backup_part.mime"},
    {nmessage::TEMPLATE_MIME_FAIL, "backup_fail.mime"},
    {nmessage::TEMPLATE_MIME_CLEAN, "backup_clean.mime"},
    {nmessage::TEMPLATE_MIME_TAPEALERT, "backup_tapeal.mime"},
    {nmessage::TEMPLATE_MIME_NEXTVOL, "backup_nextvol.mime"},
};

// Every variable a template of the suite may hold. One that a message
// leaves unset comes out empty; a %name% not in this list is named as
// unknown and left as it is.
const char* const KNOWN_VARIABLES[] = {
    "title", "subject", "toptitle", "emailname", "emailaddr", "emaildate", "sumimg", "sumalt",
    "tcolor", "ttext", "background", "bcolor", "hdrbackground", "hdrcolor", "valbackground", "valcolor",
    "valtext", "header", "value", "line", "message", "dlrhdr", "dlrname", "dlrphdr", "dlrphne",
    "dlrahdr", "dlraddr",
};
// Numbered fields of the PostScript page and their counts.
struct numbered_field {
    const char* stem;
    int count;
};
// A field's number runs from 1 to its count and has no leading zero: hdr1 and hdr25 are known,
// hdr0, hdr01 and hdr26 are not.
const numbered_field NUMBERED_FIELDS[] = {{"hdr", 25}, {"val", 25}, {"line", 20}};

bool known_variable(const std::string& name)
{
    for (const char* known : KNOWN_VARIABLES)
        if (name == known)
            return true;
    for (const numbered_field& f : NUMBERED_FIELDS) {
        const size_t stem = strlen(f.stem);
        // The size test comes first so that name[stem] is a character of the name. At most two
        // digits pass, so std::stoi gets a short, purely numeric text and cannot throw. For
        // "line20" the stem is 4 long and the rest gives 20, which is within the count; "line21"
        // is not.
        if (name.size() > stem && name.compare(0, stem, f.stem) == 0 && name[stem] != '0' &&
            name.find_first_not_of("0123456789", stem) == std::string::npos && name.size() - stem <= 2) {
            const int n = std::stoi(name.substr(stem));
            if (n >= 1 && n <= f.count)
                return true;
        }
    }
    return false;
}

// The length of the placeholder name starting after a '%' at text[at], or 0
// when no "%name%" starts there (names are lower-case letters, digits and
// '_', beginning with a letter).
size_t placeholder_name_length(const std::string& text, size_t at)
{
    size_t end = at + 1;
    // The cast is needed because islower is undefined for negative values, which a plain char
    // outside ASCII can be.
    if (end >= text.size() || !islower(static_cast<unsigned char>(text[end])))
        return 0;
    while (end < text.size() && (islower(static_cast<unsigned char>(text[end])) ||
                                 isdigit(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    // The length leaves out both percent signs: for "%hdr1%" at 0, end stops at 5 and the result
    // is 5 - 0 - 1 = 4. A name cut off by the end of the text or by another character gives 0, so
    // the percent sign in "100% done" is plain text.
    return end < text.size() && text[end] == '%' ? end - at - 1 : 0;
}

// One character escaped for a form.
std::string escaped_char(int format, char c)
{
    if (format == nmessage::FORMAT_HTML) {
        switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        // Without this, a job text holding "%title%" would be filled in by apply_vars or dropped
        // by emit_template, since both work on text that already contains the values.
        case '%':
            return "&#37;";
        case '\n':
            return "<BR>\n";
        default:
            break;
        }
    } else if (format == nmessage::FORMAT_POSTSCRIPT) {
        switch (c) {
        case '\\':
            return "\\\\";
        case '(':
            return "\\(";
        case ')':
            return "\\)";
        case '%':
            return "\\045";
        case '\n':
            // This closes the string the value stands in, calls BR and opens the next string: a
            // value of two lines, a and b, inside ( ) becomes (a)BR(b).
            return ")BR(";
        default:
            break;
        }
    }
    return std::string(1, c);
}

}  // namespace

const std::string& nmessage::template_dir()
{
    // The lambda runs on the first call only, so a later change of the setting is not seen by this
    // process. The text is copied before the record is released. With no record or no setting the
    // result is empty, and numbered paths then begin with "/".
    static const std::string dir = [] {
        std::string found;
        if (vorn_vars* local = vorn_vars::get_vorn_vars(nullptr)) {
            if (const char* tmpl = local->get_vorntmpl())
                found = tmpl;
            pconfig::free_pconfig(local);
        }
        return found;
    }();
    return dir;
}

std::string nmessage::numbered_path(int n)
{
    for (const numbered_template& t : NUMBERED)
        if (t.number == n)
            return template_dir() + "/" + t.file;
    return "";
}

void nmessage::load_template(const std::string& path)
{
    // Everything of the previous template goes before the read starts, so a failed load cannot
    // leave old text behind. work_ has to go too, because substitute prefers it to template_ and
    // would go on filling the old copy.
    template_.reset();
    work_.reset();
    template_path_ = path;
    unknown_reported_ = false;
    std::string machine, file;
    split_at_char(path, machine, file, ':');
    // The pointer refers to the text held by machine, which lives until the end of the function.
    // It is null when the path names no machine or is_remote_host gives 0 for it.
    const char* on = !machine.empty() && is_remote_host(machine) != 0 ? machine.c_str() : nullptr;
    unicmd reader;
    const int handle = reader.Open(on, file, UNICMD_READ, 0755);
    if (handle < 0) {
        fprintf(stderr, "nmessage: cannot read template '%s'\n", path.c_str());
        return;
    }
    std::string content;
    char buffer[8192];
    bool failed = false;
    for (;;) {
        const ssize_t got = read(handle, buffer, sizeof buffer);
        if (got > 0) {
            content.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR && errno != EAGAIN) {
            failed = true;
            break;
        }
    }
    // Close is called after a read error too. Its own failure also discards the content, even when
    // every read succeeded, so that a doubtful template is not used.
    failed |= reader.Close(handle) != 0;
    if (failed) {
        fprintf(stderr, "nmessage: cannot read template '%s'\n", path.c_str());
        return;
    }
    template_ = std::move(content);
}

void nmessage::load_numbered(int n)
{
    const std::string path = numbered_path(n);
    if (path.empty()) {
        fprintf(stderr, "nm::load_numbered: ixerr: unknown template %d\n", n);
        fflush(nullptr);
        exit(IXERR_EXIT);
    }
    load_template(path);
}

std::string nmessage::escape_text(const std::string& text) const
{
    if (format_ != FORMAT_HTML && format_ != FORMAT_POSTSCRIPT)
        return text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text)
        out += escaped_char(format_, c);
    return out;
}

void nmessage::store_var(const char* name, const std::string& value)
{
    // A name set again keeps its place in the list, so the order of replacement is that of the
    // first setting and each name occurs once.
    for (variable& v : vars_) {
        if (v.name == name) {
            v.value = value;
            return;
        }
    }
    vars_.push_back(variable{name, value});
}

void nmessage::set_var(const char* name, const char* value)
{
    store_var(name, escape_text(value != nullptr ? value : ""));
}

void nmessage::set_markup(const char* name, const char* markup)
{
    store_var(name, markup != nullptr ? markup : "");
}

void nmessage::clear_vars()
{
    vars_.clear();
}

void nmessage::substitute(const std::string& placeholder, const std::string& text)
{
    if (!template_)
        return;
    // work_ holds the text once filling has begun; before that the first substitution starts from
    // the loaded template.
    const std::string& source = work_ ? *work_ : *template_;
    // An empty placeholder would be found at every position without moving forward, and the loop
    // below would never end. It therefore only makes the working copy.
    if (placeholder.empty()) {
        work_ = source;
        return;
    }
    std::string result;
    result.reserve(source.size() + 32768);
    size_t from = 0;
    for (size_t at = source.find(placeholder); at != std::string::npos; at = source.find(placeholder, from)) {
        result.append(source, from, at - from);
        result += text;
        // The search goes on behind the placeholder in the source, so inserted text is not
        // searched in the same pass and may hold its own placeholder without looping. A later
        // substitution does search it, so markup can carry the names of variables set after it.
        from = at + placeholder.size();
    }
    result.append(source, from, std::string::npos);
    work_ = std::move(result);
}

void nmessage::replace(const char* placeholder, const char* value, int width)
{
    const std::string raw = value != nullptr ? value : "";
    std::string text;
    if (width <= 0) {
        text = escape_text(raw);
    } else {
        // Whole escapes only: a cut inside one would break the markup.
        const size_t limit = static_cast<size_t>(width);
        for (char c : raw) {
            const std::string piece = format_ == FORMAT_HTML || format_ == FORMAT_POSTSCRIPT
                                          ? escaped_char(format_, c)
                                          : std::string(1, c);
            // The width counts escaped characters. In HTML, "a&b" with width 6 gives "a&amp;";
            // with width 5 the escape no longer fits, so the result is "a" and four blanks. This
            // test also keeps the subtraction below from going under zero.
            if (text.size() + piece.size() > limit)
                break;
            text += piece;
        }
        text.append(limit - text.size(), ' ');
    }
    substitute(placeholder != nullptr ? placeholder : "", text);
}

void nmessage::replace_markup(const char* placeholder, const char* markup)
{
    substitute(placeholder != nullptr ? placeholder : "", markup != nullptr ? markup : "");
}

void nmessage::apply_vars()
{
    // The stored name is the whole placeholder, percent signs included: a variable stored as
    // "title" would replace that word wherever it stands in the template.
    for (const variable& v : vars_)
        substitute(v.name, v.value);
}

void nmessage::emit_template()
{
    if (!template_)
        return;
    apply_vars();
    // work_ is still empty when there are no variables and nothing was replaced; the template is
    // then emitted as loaded. The text is copied because work_ is reset next, which makes the
    // following row start from the unfilled template.
    const std::string filled = work_ ? *work_ : *template_;
    work_.reset();
    // Variables of the suite that this message left unset come out empty.
    std::string out;
    out.reserve(filled.size());
    size_t from = 0;
    for (size_t at = filled.find('%'); at != std::string::npos; at = filled.find('%', at + 1)) {
        const size_t length = placeholder_name_length(filled, at);
        if (length == 0)
            continue;
        const std::string name = filled.substr(at + 1, length);
        if (known_variable(name)) {
            out.append(filled, from, at - from);
            // Moving from past the closing percent sign drops the known name from the output. An
            // unknown name leaves from where it is, so it is copied with the next stretch of text.
            from = at + length + 2;
        } else if (!unknown_reported_) {
            unknown_reported_ = true;
            fprintf(stderr, "nmessage: unknown variable %%%s%% in template '%s'\n", name.c_str(),
                    template_path_.c_str());
        }
        // This puts at on the closing percent sign, and the loop's at + 1 steps over it: for
        // "%hdr1%" at 0 it becomes 5 and the search resumes at 6. Otherwise the closing sign could
        // be taken for the start of another name.
        at += length + 1;
    }
    out.append(filled, from, std::string::npos);
    write_raw(out.data(), out.size());
}
