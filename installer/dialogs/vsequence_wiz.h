// vsequence_wiz: a new backup sequence filled page by page: its domain (a
// domain selection as a page), its name and its description (neither may
// stay blank); a yes/no page offers the full sequence dialog before the
// last page. The chosen domain's id goes into VSEQ_VDOMAIN when the pages
// are stored; a later store without a newly chosen domain leaves it alone.
// Next on the last page saves the sequence when the commit mode allows;
// Cancel anywhere puts the sequence back as it was when the wizard started
// (backup slot 3); Prev on the first page returns 401 and leaves it.
#pragma once

#include "dialogs/pcui_question.h"

class vsequence;

class vsequence_wiz : public pcui_question {
public:
    vsequence_wiz(vsequence* sequence, int commit_mode, const char* next, const char* prev, const char* exit);
    ~vsequence_wiz() override;

    void set_sequence(vsequence* sequence) { sequence_ = sequence; }
    // 400 finished, 401 or 402.
    int show() override;

    // Record to pages: the name (empty when unnamed) and the description.
    void load_pages();
    // The domain page's chosen domain (when there is one) into
    // VSEQ_VDOMAIN, then the name and description as typed.
    void store_pages();

private:
    vsequence* sequence_;
};
