// resmgr_question: the dialog that creates or edits one backup resource.
//
// Without a resource it asks the resource manager of the dialog's machine
// for a free name, asks for the name and type (the name-and-type page) and
// gives the new resource the defaults of its type and the interface
// "Other". Then the three resource pages (resource_pages.h) are shown in
// one window; the buttons are those of the last page shown.
//
// Next writes the pages into the resource and checks the required values
// (validate); missing ones are listed on a page with "Correct Problems"
// and the dialog stays open. Under commit mode 2 the resource is then
// saved; a save that fails is shown as an error and the dialog stays open,
// so a failure never passes for done.
//
// " Manual Check " (403) runs the fast-positioning test on the data node:
// page 3 keeps the block size in 512-byte blocks, the test takes and gives
// kilobytes, so the size is halved on the way there and doubled on the way
// back; the threshold it found fills the locate threshold field. The
// association button (411) runs the changer association for this changer
// or drive.
//
// Results: 400 (written, checked, saved when the mode says so), 401, 402;
// the name-and-type page's ending when it was not left with Next; 402 when
// the resource manager gives no free name.
#pragma once

#include <string>

#include "dialogs/pcui_question.h"

class resource;

class resmgr_question : public pcui_question {
public:
    resmgr_question(resource* r, int commit_mode, const char* next, const char* prev, const char* exit);
    ~resmgr_question() override;

    void set_resource(resource* r) { resource_ = r; }
    resource* get_resource() const { return resource_; }
    void set_existing(int flag) { existing_ = flag; }
    int show() override;

    // The message line: the text padded with blanks (null: blanks only).
    static void set_message(const char* text);
    // The messages of the required values the resource lacks, in their
    // fixed order; empty when it has them all.
    static std::string validate(resource* r);

private:
    int manual_check();
    resource* resource_;
    int created_ = 0;
    int existing_ = 1;
};
