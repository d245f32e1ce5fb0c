// auto_question: the autodetect page, the interactive face of device
// autodetection.
//
// It asks whether to scan ("Perform Autodetection" / "Skip Autodetection"),
// runs the autodetector, warns about every drive found without a medium
// (all warnings before the first resource page), then walks the user
// through one resource dialog per detected device as a wizard (the first
// page has no Prev button; the changer association button is hidden on
// these pages). Only when the wizard is left with Next are the resources
// saved and each prepared with "vorn.tape -i <name>" (the name one shell
// word). A device able to make bootable backups brings a notice last.
//
// Results of show: 400 (skipped, or done), 402 (Exit on the question,
// Cancel on a resource page, Exit on the notice: nothing saved after a
// Cancel); with no device found, the result of the page that says so.
// was_run tells afterwards whether the user chose to scan, whatever the
// later pages returned.
#pragma once

#include "pages/question.h"

class autodetector;

class auto_question : public question {
public:
    // The detector is not owned.
    explicit auto_question(autodetector* detector);
    ~auto_question() override;

    int show() override;
    int store_fields() override { return 0; }
    // 1 once the user chose to scan in the last show, else 0.
    int was_run() const { return was_run_; }

private:
    autodetector* detector_;
    int was_run_ = 0;
};
