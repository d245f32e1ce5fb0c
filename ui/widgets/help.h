// khelp: a text window (widgets/textwin.h) over a help file of numbered
// topics: F1 on a widget shows the text of its (help topic, help sub-topic)
// pair (kwidget::show_help). The pages share one over the file
// help/question.hlp below VORNSYS.
//
// The help file, read line by line (a line longer than 1999 characters is
// read as several pieces, each counted as a line):
//
//   .<topic> <sub-topic>   a topic line: two decimal numbers, each from 0 to
//                          HELP_NUMBER_MAX, after the dot (blanks between
//                          and before them)
//   anything else          a line of help text, its newline kept
//
// The text lines after a run of topic lines, up to the next topic line or
// the end, are the text of every pair the run names; a pair named again
// takes its latest text. Reading stops at the end of the file or at a line
// whose first byte is NUL. A topic line whose numbers cannot be read, are
// negative or exceed HELP_NUMBER_MAX names no pair: it still ends the text
// before it, and the text after it belongs to the rest of its run only.
//
// A topic past the highest topic in the file (or negative) is read as
// topic 0, a sub-topic past the highest sub-topic as sub-topic 0, so a
// field without a text of its own shows its page's text (sub-topic 0).
#pragma once

#include <map>
#include <string>
#include <utility>

#include "widgets/textwin.h"

constexpr int HELP_NUMBER_MAX = 65535;

class khelp : public ktextwin, public khelp_view {
public:
    // A hidden 70 x 15 help window, with the file loaded when one is given.
    khelp();
    explicit khelp(const char* path);

    // Reads the file in place of any table read before: 0, or 1 when it
    // cannot be opened (the window then shows nothing).
    int load(const char* path);
    // Shows the pair's text: 0, or 1 when no file is loaded, the window is
    // shown already or the pair has no text (an empty text counts as none).
    int show_topic(int topic, int subtopic) override;
    int show_topic(int topic) { return show_topic(topic, 0); }
    int close() { return ktextwin::close(); }

    // The text of a pair after the fall-backs above; null for none.
    const char* text_of(int topic, int subtopic) const;
    // Highest topic and sub-topic in the file, plus one; 0 without a file.
    int topic_count() const { return topics_; }
    int subtopic_count() const { return subtopics_; }

private:
    bool loaded_ = false;
    std::map<std::pair<int, int>, size_t> table_;  // pair -> offset in texts_
    std::string texts_;
    int topics_ = 0, subtopics_ = 0;
};

// Creates the toolkit's help window over the file and its hint window,
// both in the "Popup." colours. A second call writes "Help already
// initialized!" to standard error and ends the program with status 2.
void k_init_help(const char* path);
