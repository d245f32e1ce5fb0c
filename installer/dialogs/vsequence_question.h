// vsequence_question: a backup sequence's name, description and domain.
// The domain is chosen in a domain selection of the dialog's own, run at
// once when the sequence has no domain yet (its Prev or Cancel ends the
// dialog before the form shows) and again by the Domain button (412; its
// Cancel ends the whole dialog with 402, its Prev keeps the domain shown).
// Next refuses an empty name; otherwise it writes the name and description
// as typed and the domain's id into VSEQ_VDOMAIN, and saves the sequence
// when the commit mode allows. A domain made meanwhile through the
// selection is saved by the dialog that made it when the selection's
// commit mode (2 when this dialog may commit the sequence) allows.
#pragma once

#include "dialogs/pcui_question.h"

class vdomain;
class vsequence;

class vsequence_question : public pcui_question {
public:
    static constexpr int FIELD_NAME = 100, FIELD_DESC = 101;

    vsequence_question(vsequence* sequence, const char* next, const char* prev, const char* exit, int commit_mode);
    ~vsequence_question() override;

    void set_sequence(vsequence* sequence) { sequence_ = sequence; }
    // 400 after writing back; else the id that ended the dialog.
    int show() override;

private:
    // Replaces the shown domain (taking over the use given).
    void show_domain(vdomain* domain);

    vsequence* sequence_;
    vdomain* domain_ = nullptr;
};
