// vdomain_wiz: a new backup domain filled page by page: what to include,
// include list files, what to exclude, exclude list files, the name and
// the description (neither may stay blank); a yes/no page offers the full
// domain dialog before the last page. Next on the last page stores the
// pages (as typed, nothing squeezed) and saves the domain when the commit
// mode allows; Cancel anywhere puts the domain back as it was when the
// wizard started (backup slot 3); Prev on the first page returns 401 and
// puts it back too.
#pragma once

#include "dialogs/pcui_question.h"

class vdomain;

class vdomain_wiz : public pcui_question {
public:
    vdomain_wiz(vdomain* domain, int commit_mode, const char* next, const char* prev, const char* exit);
    ~vdomain_wiz() override;

    void set_domain(vdomain* domain) { domain_ = domain; }
    // 400 finished (stored, committed), 401 or 402.
    int show() override;

    // Record to pages: include ("." when unset or empty), include lists,
    // exclude ("/proc" when unset or empty), exclude lists, name (empty
    // when unnamed), description.
    void load_pages();
    // Pages to record, as typed.
    void store_pages();

private:
    vdomain* domain_;
};
