/*
 * Renders each progress event as one line of text and keeps it in a record shared by the whole
 * process, so that tests can compare a run with a list of expected strings. record_event drives
 * it: describe makes the text, the record takes it, and the test's answer function, if set, gives
 * the return value. The record lasts from test to test, so a fresh recorder must be assigned
 * before a run.
 */
#include "recorder.h"

#include <cstdio>

namespace runtest {

recorder& the_recorder() {
    static recorder r;
    return r;
}

std::string describe(const op_event* e) {
    std::string s = std::to_string(e->code);
    if (e->volume_request) s += " volume";
    if (e->keyboard) s += " keyboard";
    if (e->first_volume_request || e->next_volume_request) {
        s += e->first_volume_request ? " load-first" : " load-next";
        s += " v" + std::to_string(e->volume_number) + " n" + std::to_string(e->request_count);
        // In a manual-load request the message counts only with has_text set; outside one, any
        // message is printed.
        if (e->message != nullptr && e->message->has_text) s += std::string(" text:") + e->message->text;
    } else if (e->message != nullptr) {
        s += std::string(" msg:") + e->message->text;
    }
    if (e->volume_kb) s += " kb" + std::to_string(e->volume_kb);
    if (const op_file_info* f = e->file) {
        s += std::string(" file:") + f->name + " k" + std::to_string(f->kind) + " b" + std::to_string(f->blocks);
        if (f->compressed) s += " z" + std::to_string(f->compression);
        if (f->is_virtual) s += " v" + std::to_string(f->virtual_size);
        if (f->set_bits2 & 1) s += std::string(" ->") + f->link_target;
        if (f->differences) s += " d" + std::to_string(f->differences);
        if (f->set_bits & 128) s += " dev" + std::to_string(f->major) + ":" + std::to_string(f->minor);
        if (f->set_bits & 2) {
            char mode[16];
            // The buffer fits any 32-bit mode: two leading characters, at most 11 octal digits and
            // the final zero make 14.
            snprintf(mode, sizeof mode, " m%o", f->mode_bits);
            s += mode;
        }
        if (f->large_start) s += " large";
        if (f->done) s += " done";
    }
    if (const op_totals* t = e->totals) {
        s += " totals f" + std::to_string(t->files) + " d" + std::to_string(t->data_bytes) + " t" +
             std::to_string(t->tape_bytes) + " x" + std::to_string(t->exit_status);
    }
    if (e->question != nullptr) s += std::string(" question:") + (e->question->text ? e->question->text : "");
    return s;
}

int record_event(op_event* event) {
    recorder& r = the_recorder();
    const bool status_text = event->code == EVENT_STATUS && event->message != nullptr && !event->volume_request;
    if (!status_text || r.keep_status) r.events.push_back(describe(event));
    if (event->totals != nullptr && event->totals->text != nullptr) r.totals_texts.push_back(event->totals->text);
    // The answer comes last, so the record shows the event as it arrived, even when the answer
    // writes into it.
    return r.answer ? r.answer(event) : 0;
}

std::vector<std::string> files_and_totals() {
    std::vector<std::string> out;
    for (const std::string& e : the_recorder().events)
        if (e.find(" file:") != std::string::npos || e.find(" totals ") != std::string::npos) out.push_back(e);
    return out;
}

}  // namespace runtest
