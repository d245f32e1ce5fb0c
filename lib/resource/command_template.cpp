/*
 * Turns a template into a command line in one pass, copying plain characters and replacing
 * %-sequences with settings. Inserted text is not scanned again, so a '%' inside a machine name
 * stays as it is. Both failure paths empty the output, so no partial command is left behind for
 * the caller.
 */
#include "resource/command_template.h"

#include <cctype>

#include "base/shellquote.h"

expand_status expand_template(const std::string& tmpl, template_mode mode,
                              const template_values& values, std::string& out) {
    out.clear();
    const char* burnfree = values.burnproof ? "driveropts=burnfree" : "";
    for (size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] != '%' || i + 1 == tmpl.size()) {
            out += tmpl[i];
        } else {
            char letter = tmpl[++i];
            switch (letter) {
                case 'B':
                    out += burnfree;
                    break;
                case 'C':
                    // Speed 16 with burnproof set gives "speed=16 driveropts=burnfree -" in write
                    // mode; read mode adds nothing.
                    if (mode == TEMPLATE_WRITE)
                        out += "speed=" + std::to_string(values.speed) +
                               (values.burnproof ? " driveropts=burnfree" : "") + " -";
                    else if (mode == TEMPLATE_FORMAT)
                        out += "blank=fast";
                    break;
                case 'T':
                    if (mode == TEMPLATE_WRITE)
                        out += "-arg " + std::to_string(values.eblk) + " -w";
                    else if (mode == TEMPLATE_READ)
                        out += "-arg " + std::to_string(values.eblk) + " -r";
                    break;
                case 'b':
                    out += std::to_string(values.eblk);
                    break;
                case 's':
                    out += std::to_string(values.speed);
                    break;
                case 'p': {
                    std::string bin;
                    // The function object is tested first because calling an empty std::function
                    // throws.
                    if (!values.vornbin || !values.vornbin(bin)) {
                        out.clear();
                        return expand_status::no_bin;
                    }
                    out += shell_word(bin);
                    break;
                }
                case 'r':
                    // Quoting is applied to the joined text, so machine, colon and name stay one
                    // shell word.
                    out += shell_word(values.machine + ":" + values.name);
                    break;
                default:
                    // Both characters are consumed here, so "%%b" comes out as "%%b": the 'b' is
                    // then plain text and eblk is not inserted.
                    out += '%';
                    out += letter;
                    break;
            }
        }
        // Checked after every sequence: a long template is cut off as soon as
        // its line passes the bound, never built to its full length.
        if (out.size() > COMMAND_LINE_MAX) {
            out.clear();
            return expand_status::overflow;
        }
    }
    // A template can be non-empty and still end here as empty, for example "%C" in read mode.
    return out.empty() ? expand_status::empty : expand_status::ok;
}
