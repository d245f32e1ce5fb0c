// vdomain_question: every setting of one backup domain in one form. Next
// refuses an empty name (the form stays, the focus on the name) and the
// pair Preserve Atime "Y" with Diff/Incr Level "2" (a message page, then the
// form again); otherwise it writes the fields back into the domain and
// saves it when the commit mode allows.
//
// How values show and are saved: the list and script fields and Include
// and Exclude are saved squeezed (white space trimmed, inner runs one
// blank); the yes/no choices show "Y" for a true word and save "YES" or
// "NO"; Read Locking shows "U" only for exactly "UNENFORCED", "E" only for
// exactly "ENFORCED", else "N", and saves "NONE", "UNENFORCED" or
// "ENFORCED"; Diff/Incr Level shows "1" for a true VDOM_INCREM1, else "2",
// and saves "YES" for 1 and "NO" for 2.
#pragma once

#include "dialogs/pcui_question.h"

class vdomain;

class vdomain_question : public pcui_question {
public:
    // Field ids: 100 and up in form order.
    static constexpr int FIELD_NAME = 100, FIELD_INCLUDE = 102, FIELD_PRESERVE_ATIME = 116, FIELD_LEVEL = 117;

    vdomain_question(vdomain* domain, const char* next, const char* prev, const char* exit, int commit_mode);
    ~vdomain_question() override;

    // The domain the next show edits (the caller keeps its use).
    void set_domain(vdomain* domain) { domain_ = domain; }
    // 400 after writing back; else the id that ended the form (402 at once
    // without a domain).
    int show() override;

private:
    vdomain* domain_;
};
