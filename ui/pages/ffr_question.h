// The fast-positioning test: ffr_question measures a tape drive's locate
// threshold (the distance beyond which positioning by a locate command is
// faster than reading forward) with the outside test program
// vorn.checkffr. It warns that the medium will be erased ("Run Test" or
// "Skip Test"), asks for the test size and block size (ffr_fields_question),
// then runs the program and follows its output on a status window: three
// phase marks (writing, reading, fast positioning) and a percentage gauge.
// The status window's Cancel button stops the program.
//
// The program's output, one item a line: "A" starts the next phase (1
// writing, 2 reading, 3 fast positioning, 4 result); "B" announces an
// error whose text is the next line (shown with an "OK" button, then the
// program is stopped); any other line is a number for the current phase:
// in phases 1 and 2 the percentage still to do, in phase 3 the percentage
// done, in phase 4 the measured threshold. Lines before the first phase or
// after the fourth are ignored. Keys are read between output lines only, so
// Cancel takes effect when the next line arrives or the output ends.
//
// The page stops the program with SIGUSR1 whenever the run ends before its
// output does (Cancel, an error, any other page-ending key), waits for it
// in every case, and then drops the keys typed meanwhile.
#pragma once

#include <string>

#include "pages/question.h"

class ffr_fields_question : public question {
public:
    // The two texts are copied (at most 49 characters each).
    ffr_fields_question(const char* test_size, const char* block_size);
    ~ffr_fields_question() override;

    // Next (400) or Cancel (402); the fields are not read back.
    int show() override;
    int store_fields() override { return 0; }
    // The decimal value of the leading digits of the field's text now; 0
    // when it does not start with a digit.
    int get_test_size() const;
    int get_block_size() const;

private:
    std::string test_size_, block_size_;
};

class ffr_question : public question {
public:
    // The device path is copied (at most 499 characters); the block size is
    // in kilobytes. The threshold starts at -1.
    ffr_question(const char* device, int block_size);
    ~ffr_question() override;

    // 402 when the user skipped or cancelled on one of the two question
    // pages, otherwise 400 (also after a cancelled or failed test).
    int show() override;
    int store_fields() override { return 0; }
    // The threshold of the last completed test; -1 when none completed.
    long get_threshold() const { return threshold_; }
    const char* set_device(const char* path);
    const char* get_device() const { return device_.c_str(); }
    int set_block_size(int kilobytes);
    // The fields page may have changed it during a run.
    int get_block_size() const { return block_size_; }
    int get_test_size() const { return test_size_; }

private:
    int run_test();

    std::string device_;
    int block_size_;
    int test_size_ = 0;
    long threshold_ = -1;
};
