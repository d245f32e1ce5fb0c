// The progress callback: display, status channel, questions and new-medium
// requests.
#include "callback.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archop/archop.h"
#include "base/base.h"
#include "base/stop_signals.h"
#include "base/strutil.h"
#include "job/vjob.h"
#include "logger/logger.h"
#include "nexus/async_nexus.h"
#include "nextvol_msg.h"
#include "nightly_state.h"
#include "notify/notifier.h"
#include "terminal.h"
#include "texts.h"

using namespace nightly_text;

namespace {

// Shared by the helpers below. Without a reset between jobs, request_count and pass_ended of the
// last job would decide how the next one's first medium is handled.
nightly_counters counters;

// Longest answer lines read from the terminal.
constexpr size_t QUESTION_LINE_MAX = 5000;
constexpr size_t VOLUME_LINE_MAX = 500;

void publish_status(const char* text)
{
    vjob* job = the_nightly.job;
    if (job == nullptr)
        return;
    // Each call gets the channel and gives it back; for a job without one the text is dropped.
    if (async_nexus* channel = job->get_nexus()) {
        channel->publish_status(text);
        pconfig::free_pconfig(channel);
    }
}

// Needed for the texts printed with %s, where a null pointer is undefined behaviour.
const char* non_null(const char* text)
{
    return text != nullptr ? text : "";
}

// The end of one archiver run and the start of the next (the backup's,
// then the verify's): a backup that needed no more than one medium leaves
// it in the drive for the verify.
void run_begins()
{
    counters.file_count = 0;
    counters.kilobytes = 0;
    // request_count is not cleared here, so at the verify it still holds the backup's requests. At
    // the backup pass_ended is 0 and first_volume becomes 1. After one request the verify gets 1
    // again; after two it gets 0, and nightly_cb asks for its first medium.
    if (counters.request_count <= 1 || counters.pass_ended == 0) {
        counters.first_volume = 1;
        if (counters.pass_ended != 0)
            the_logger.log(2, ONE_VOLUME);
        else
            counters.pass_ended = 1;
    } else {
        counters.first_volume = 0;
        the_logger.log(2, MULTIPLE_VOLUMES);
    }
}

void show_file(const op_event* event)
{
    const char letter = event->code == 1 ? 'a' : event->code == 2 ? 'V' : ' ';
    if (the_nightly.display_mode == DISPLAY_FILES) {
        fprintf(stdout, FILE_LINE, letter, event->file->name);
    } else if (counters.file_count % 64 == 0) {
        // count_file runs after this, so the counter does not yet include the current file: the
        // line appears for files 1, 65, 129 and so on, with that number.
        fprintf(stdout, FILE_STATUS_LINE, letter, static_cast<int>(counters.file_count + 1));
        fflush(stdout);
    }
}

void count_file(const op_event* event)
{
    ++counters.file_count;
    // Publishes at 1024, 2048 and so on; a run with fewer files sends no such status.
    if (counters.file_count % 1024 != 0)
        return;
    const char* what = event->code == 1 ? PROCEEDING_BACKUP : event->code == 2 ? PROCEEDING_VERIFY : PROCEEDING_OTHER;
    std::string status = format_text(PROCEEDING, what, counters.file_count);
    if (counters.kilobytes != 0)
        status += format_text(PROCEEDING_KB, counters.kilobytes);
    publish_status(status.c_str());
}

void answer_question(op_question* q)
{
    // The preset is an index: 1 means the second answer, and other values show the first. The
    // answer uses the same numbering.
    const char* preset_text = non_null(q->preset == 1 ? q->second : q->first);
    if (the_nightly.ask_mode == ASK_NEVER || the_nightly.ask_mode == ASK_BG) {
        // NEVER shows the answer it gives, unless the display is off; BG takes it silently.
        if (the_nightly.ask_mode == ASK_NEVER && the_nightly.display_mode != DISPLAY_NONE)
            fprintf(stderr, ANSWERING_NEVER, preset_text, non_null(q->text));
        q->answer = q->preset;
        return;
    }
    for (;;) {
        fprintf(stdout, QUESTION, non_null(q->text), non_null(q->first), non_null(q->second));
        fflush(stdout);
        std::string line;
        if (!read_terminal_line(line, QUESTION_LINE_MAX)) {
            // Nobody is left to ask.
            q->answer = q->preset;
            return;
        }
        // The user types 1 or 2 but the answer counts from 0, so 2 becomes 1. strtol accepts
        // trailing text, as in "2 yes"; letters or an empty line give 0 and the question is
        // repeated.
        const long choice = strtol(line.c_str(), nullptr, 10);
        if (choice == 1 || choice == 2) {
            q->answer = static_cast<int>(choice - 1);
            return;
        }
        fprintf(stdout, INVALID_ANSWER);
    }
}

// The volume prompt: 1 loaded, 0 not (also at the end of the input).
int ask_on_terminal(const op_event* event)
{
    for (;;) {
        // The first volume has no predecessor to remove; for volume 3 this line names volume 2.
        if (event->volume_number > 1)
            fprintf(stdout, REMOVE_VOLUME, event->volume_number - 1);
        else
            fprintf(stdout, "%s", RE);
        fprintf(stdout, INSERT_VOLUME, event->volume_number);
        fflush(stdout);
        std::string line;
        if (!read_terminal_line(line, VOLUME_LINE_MAX))
            return 0;
        // Only the first letter counts. An empty line matches no answer, so both prompts are shown
        // again.
        const char first = line.empty() ? '\0' : line[0];
        if (first == 'y' || first == 'Y') {
            if (the_nightly.display_mode != DISPLAY_NONE)
                fprintf(stdout, PROCESSING_NEXT);
            return 1;
        }
        if (first == 'n' || first == 'N' || first == 'q' || first == 'Q')
            return 0;
    }
}

// Ask mode BG: the request mailed and put into the status channel, the
// answer taken from there. 1 loaded, 0 not.
int ask_through_channel(const op_event* event)
{
    vjob* job = the_nightly.job;
    if (job == nullptr)
        return 0;
    const char* mailto = job->get_value(vjob::KEY_MAILTO);
    // MAILFAIL is used only when MAILTO is unset or empty. With neither set nothing is mailed, but
    // the channel is still asked.
    const char* recipients = mailto != nullptr && *mailto != '\0' ? mailto : job->get_value(vjob::KEY_MAILFAIL);
    vtrace(TRACE_ARCHOP, TRACE_RECIPIENTS, non_null(recipients));

    nextvol_msg message;
    message.set_operation(event->code);
    message.set_job(job);
    message.set_volume(event->volume_number);
    message.set_resource(event->resource_names);
    message.set_last_failure(event->message != nullptr && event->message->has_text != 0 ? event->message->text
                                                                                       : nullptr);
    const std::string status = message.short_text();
    if (recipients != nullptr && *recipients != '\0') {
        the_logger.log(2, NOTIFYING);
        // A failed notification counts as not loaded and returns before the channel is obtained,
        // so no question is left open and nothing needs freeing.
        if (notify_by_name(recipients, KIND_EMAIL, &message) != 0)
            return 0;
    }
    async_nexus* channel = job->get_nexus();
    if (channel == nullptr)
        return 0;
    channel->ask(status.c_str(), YES_OPTION, NO_OPTION);
    the_logger.log(2, WAITING);
    // Only the notification byte is an answer: after any other end of the
    // wait the record's answer may be an old one.
    const int loaded = channel->wait_for_notification() == 0 && channel->answered_yes() ? 1 : 0;
    pconfig::free_pconfig(channel);
    return loaded;
}

}  // namespace

void reset_callback_counters()
{
    counters = nightly_counters();
}

const nightly_counters& callback_counters()
{
    // The reference shows the live counters: values seen through it change with later events and
    // with a reset.
    return counters;
}

int notify_by_name(const char* recipients, const char* kind, nmessage* message)
{
    // Tested first, so an empty recipient list gives 0 even when there is no job or message.
    if (recipients == nullptr || *recipients == '\0')
        return 0;
    if (the_nightly.job == nullptr || message == nullptr)
        return 1;
    return notify_recipients(recipients, kind, message, the_nightly.job->get_machine());
}

// One event can carry a message, a file, a question and a medium request together, so these are
// separate tests and not alternatives. A medium that was not loaded is normally told by
// event->loaded with a result of 0; the result 1 is kept for a stop signal and for NEVER.
int nightly_cb(op_event* event)
{
    // A stopped run asks nobody and loads nothing: every event stops it.
    if (stop_signal() != 0) {
        event->loaded = 0;
        return 1;
    }
    // Comes before the counting below, so that a file in the same event belongs to the new run.
    if (event->code == EVENT_RUN_BEGINS)
        run_begins();
    if (event->message != nullptr && the_nightly.display_mode != DISPLAY_NONE)
        fprintf(stdout, MESSAGE_LINE, event->message->text);
    const bool is_file = event->file != nullptr && event->file->done != 0;
    if (is_file && the_nightly.display_mode != DISPLAY_NONE)
        show_file(event);
    if (event->code == EVENT_STATUS && event->message != nullptr)
        publish_status(event->message->text);
    // Stored before count_file, so that the status published there has this event's value; a zero
    // keeps the last one.
    if (event->volume_kb != 0)
        counters.kilobytes = event->volume_kb;
    if (is_file)
        count_file(event);
    if (event->question != nullptr)
        answer_question(event->question);

    if (event->first_volume_request == 0 && event->next_volume_request == 0)
        return 0;
    ++counters.request_count;
    the_logger.log(2, HANDLING_REQUEST);
    if (event->first_volume_request != 0 && counters.first_volume != 0) {
        // This count belongs to the event and is not counters.request_count, which was raised just
        // above. first_volume stays 1, so a repeated first request comes here again and fails on
        // this test.
        if (event->request_count >= 1) {
            the_logger.log(5, FIRST_TWICE_LOG);
            event->loaded = 0;
            if (the_nightly.display_mode != DISPLAY_NONE)
                fprintf(stdout, FIRST_TWICE_SHOWN);
        } else {
            event->loaded = 1;
            the_logger.log(2, FIRST_ASSUMED);
        }
        return 0;
    }
    vtrace(TRACE_ARCHOP, TRACE_FLAGS, event->first_volume_request, event->next_volume_request);
    // A first medium taken as loaded has already returned, so this step applies only to requests
    // that are then asked or refused.
    if (the_nightly.job != nullptr && pconfig::is_true(the_nightly.job->get_value(KEY_EJECT_VOLS)) != 0) {
        vtrace(TRACE_ARCHOP, TRACE_EJECT);
        if (event->operation != nullptr)
            event->operation->em();
    }

    switch (the_nightly.ask_mode) {
    case ASK_ANY:
    case ASK_LESS:
        event->loaded = ask_on_terminal(event);
        break;
    case ASK_NEVER:
        if (the_nightly.display_mode != DISPLAY_NONE)
            fprintf(stderr, FAILING_NEVER);
        event->loaded = 0;
        return 1;
    // Serves BG and also a mode that has no case of its own.
    default:
        event->loaded = ask_through_channel(event);
        break;
    }
    the_logger.log(2, event->loaded != 0 ? USER_LOADED : USER_NOT_LOADED);
    return 0;
}
