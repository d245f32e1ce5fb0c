// Command templates of a backup resource: per medium type (the slot) a write
// command that takes the archive stream, a read command that produces it and
// a format command that blanks the medium, with %-sequences that stand for
// the resource's settings.
//
//   %B  "driveropts=burnfree" when burnproof is set, else nothing
//   %C  write: "speed=<speed> -", with " driveropts=burnfree" before the
//       " -" when burnproof is set; format: "blank=fast"; read: nothing
//   %T  write: "-arg <eblk> -w"; format: nothing; read: "-arg <eblk> -r"
//   %b  eblk, %s speed (decimal)
//   %p  VORNBIN of the resource's machine
//   %r  the resource as machine:name
//   any other %x (also "%%") stays as written; a '%' at the very end stays.
// The %p and %r values are written as single shell words: a value holding a
// character a shell treats specially is shell-quoted.
#pragma once

#include "base/shellquote.h"

#include <functional>
#include <string>

// Slots are medium type codes (the tape utility's VT_MEDIATYPE): 0 unknown,
// 1 tape, 2 CD-ROM, 3 CD-R, 4 CD-RW, 5 DVD-ROM, 6 DVD-RAM, 7 DVD-R, 8 DVD+RW,
// 9 DVD-RW, 10 DVD+R, 11 DASD, 12 file; 13 and 14 are not assigned.
constexpr int MEDIA_SLOTS = 15;

// Modes of expansion; also the index of a template kind within a slot.
enum template_mode { TEMPLATE_WRITE = 0, TEMPLATE_FORMAT = 1, TEMPLATE_READ = 2 };

// Longest template a slot stores, and longest expanded command line.
constexpr size_t TEMPLATE_MAX = 499;
constexpr size_t COMMAND_LINE_MAX = 4999;

// The templates of one slot and their cached expansions, by template_mode.
struct media_slot {
    std::string templates[3];
    std::string expanded[3];
    void clear() {
        for (auto& t : templates) t.clear();
        for (auto& e : expanded) e.clear();
    }
};

// What an expansion may draw on. vornbin is asked only when the template
// holds %p; it returns false when the machine's bin directory is unknown.
struct template_values {
    int burnproof = 0;
    int speed = 0;
    long eblk = 0;
    std::string machine;
    std::string name;
    std::function<bool(std::string& vornbin)> vornbin;
};

enum class expand_status {
    ok,        // out holds the command
    empty,     // the template (or its expansion) is empty
    overflow,  // the expansion would pass COMMAND_LINE_MAX; out is empty
    no_bin,    // %p was asked for and the bin directory is unknown; out is empty
};

// Pure text expansion of tmpl in the given mode into out.
expand_status expand_template(const std::string& tmpl, template_mode mode,
                              const template_values& values, std::string& out);

