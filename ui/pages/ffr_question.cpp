// The fast-positioning test pages.
#include "pages/ffr_question.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages/infoquestion.h"
#include "pages/page_window.h"
#include "toolkit/display.h"
#include "toolkit/messages.h"
#include "toolkit/peer.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

// Runs an outside test program for a tape device and shows its progress. show goes through a
// warning page and a page of sizes, then run_test starts the program on a pipe and turns each
// output line into a phase mark, a gauge value, an error page or the threshold. Both page classes
// keep their widgets in static sets, so marks and field texts must be set again for each run. The
// loop in run_test is driven by output lines and also ends when page_done is set; the child is
// reaped on either way out.
constexpr size_t DEVICE_MAX = 499;
constexpr size_t FIELD_TEXT_MAX = 49;
constexpr int SIZE_FIELD = 10;  // bytes of a size field: 9 characters
constexpr int LINE_SIZE = 500;  // bytes of an output line, NUL included

// Null becomes an empty string, and the limit counts bytes. The result is a copy, so callers may
// pass temporary text.
std::string cut(const char* text, size_t max)
{
    std::string s = text != nullptr ? text : "";
    if (s.size() > max)
        s.resize(max);
    return s;
}

// Stops at the first character that is not a digit: "64k" gives 64, while "", " 5" and "-5" give
// 0.
int leading_number(const char* text)
{
    long value = 0;
    // Clamping after each digit keeps a long run of digits from growing past INT_MAX, so
    // "99999999999" gives INT_MAX.
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min<long>(value * 10 + (*text - '0'), INT_MAX);
    return static_cast<int>(value);
}

// The declaration order is also the build order: each label and field is aligned to the regions of
// ones declared before it, so moving a member up would use a pointer not yet set.
struct fields_widgets {
    page_frame frame{"ffr_fields_question", 80, 10, 2};
    std::unique_ptr<gridwin> grid = std::make_unique<gridwin>(frame.window.get(), 666, Align());
    std::unique_ptr<label> text = std::make_unique<label>(
        grid.get(), kmsg::ffr_fields_text, 1000, Align("tlrb+1", {frame.ul, frame.ul, frame.lr, frame.ul}));
    std::unique_ptr<label> test_label =
        std::make_unique<label>(grid.get(), kmsg::ffr_test_size, 1000, Align("B+1l", {text->get_region(), frame.ul}));
    std::unique_ptr<label> block_label = std::make_unique<label>(grid.get(), kmsg::ffr_block_size, 1000,
                                                                 Align("Bl", {test_label->get_region(), frame.ul}));
    std::unique_ptr<textbox> test_size =
        std::make_unique<textbox>(grid.get(), SIZE_FIELD, 10, kmsg::ffr_test_size_status,
                                  Align("z+8+1l+2B+1", {test_label->get_region()->get_lr(), text->get_region()}));
    std::unique_ptr<textbox> block_size =
        std::make_unique<textbox>(grid.get(), SIZE_FIELD, 11, kmsg::ffr_block_size_status,
                                  Align("z+8+1l+1B", {block_label->get_region()->get_lr(), test_size->get_region()}));
    std::unique_ptr<button> next =
        std::make_unique<button>(grid.get(), kmsg::ffr_next, RESULT_NEXT, Align("lb", {frame.ul, frame.lr}));
    std::unique_ptr<button> cancel =
        std::make_unique<button>(grid.get(), kmsg::ffr_fields_cancel, RESULT_EXIT, Align("rb", {frame.lr, frame.lr}));

    fields_widgets()
    {
        grid->set_vertical(1);
        text->set_flags(7);
        for (textbox* field : {test_size.get(), block_size.get()})
            field->set_help_topic(2);
        test_size->set_help_subtopic(24);
        block_size->set_help_subtopic(25);
    }
};
fields_widgets* fields = nullptr;

// positioned is declared before read and written because both take their column from it, and each
// label hangs from the one before. The gauge must likewise precede the Cancel button, which is
// aligned to its address.
struct status_widgets {
    page_frame frame{"ffr_question", 80, 10};
    std::unique_ptr<label> testing =
        std::make_unique<label>(frame.window.get(), kmsg::ffr_testing, 1000, Align("Ht", {frame.in, frame.ul}));
    std::unique_ptr<label> writing =
        std::make_unique<label>(frame.window.get(), kmsg::ffr_writing, 1000, Align("lV-2", {frame.ul, frame.in}));
    std::unique_ptr<label> reading = std::make_unique<label>(frame.window.get(), kmsg::ffr_reading, 1000,
                                                             Align("lB", {frame.ul, writing->get_region()}));
    std::unique_ptr<label> positioning = std::make_unique<label>(frame.window.get(), kmsg::ffr_positioning, 1000,
                                                                 Align("lB", {frame.ul, reading->get_region()}));
    std::unique_ptr<checkbox> positioned = std::make_unique<checkbox>(
        frame.window.get(), 122, Align("tR", {positioning->get_region()->get_ul(), positioning->get_region()}));
    std::unique_ptr<checkbox> read = std::make_unique<checkbox>(
        frame.window.get(), 121, Align("tl", {reading->get_region()->get_ul(), positioned->get_region()->get_ul()}));
    std::unique_ptr<checkbox> written = std::make_unique<checkbox>(
        frame.window.get(), 120, Align("tl", {writing->get_region()->get_ul(), positioned->get_region()->get_ul()}));
    KManagedRegion gauge{Align("z+1+3lrB", {frame.ul, frame.lr, positioning->get_region()})};
    std::unique_ptr<button> cancel = std::make_unique<button>(frame.window.get(), kmsg::ffr_cancel, RESULT_EXIT,
                                                              kmsg::ffr_cancel_status, Align("Br", {&gauge, frame.lr}));
    // Kept for the life of the process, as every context is.
    ui_gfx* gauge_gc = k_display.current->new_gfx("white", "blue");
    ui_gfx* marker_gc = k_display.current->new_gfx("yellow", "black");

    status_widgets()
    {
        frame.window->set_title(kmsg::ffr_title);
        // The three boxes only display progress, so they leave the focus ring and the user can't
        // move to them and change a mark.
        kwidgetlist* ring = k_focus_ring()->get_list();
        for (checkbox* box : {written.get(), read.get(), positioned.get()})
            ring->remove(box);
    }

    // The gauge region's corners in the window peer's coordinates.
    bool corners(kwinpeer** peer, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
    {
        *peer = frame.window->window_peer();
        // Without a peer there is nothing to draw on; the coordinates are then left unset, so
        // callers must test the result before using them.
        if (*peer == nullptr)
            return false;
        (*peer)->to_local(KPoint(gauge.x1(), gauge.y1()), x1, y1);
        (*peer)->to_local(KPoint(gauge.x2(), gauge.y2()), x2, y2);
        return true;
    }
    void draw_gauge(int percent)
    {
        // The number comes from the program's output, so it is limited to 0 to 100 to keep the
        // marker inside the gauge.
        const int p = std::max(0, std::min(100, percent));
        kwinpeer* peer;
        int32_t x1, y1, x2, y2;
        if (corners(&peer, &x1, &y1, &x2, &y2)) {
            // Both corners belong to the gauge, hence the + 1 in width and height. Filling first
            // wipes the marker of the previous value.
            peer->fill_rect(gauge_gc, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
            char marker[16];
            const int n = snprintf(marker, sizeof marker, kmsg::ffr_marker, p);
            // The marker moves from x1 + 1 at 0 to x2 - 6 at 100, which leaves room for its text.
            // With x1 = 0 and x2 = 77, 50 percent gives 1 + 70 * 50 / 100 = 36.
            peer->draw_text(marker_gc, x1 + 1 + ((x2 - 6) - (x1 + 1)) * p / 100, y1 + 1, marker, n);
        }
        k_display.current->refresh();
    }
    void draw_exiting()
    {
        kwinpeer* peer;
        int32_t x1, y1, x2, y2;
        if (corners(&peer, &x1, &y1, &x2, &y2)) {
            peer->fill_rect(gauge_gc, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
            peer->draw_box(gauge_gc, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
            peer->draw_text(marker_gc, x1 + 30, y1 + (y2 - y1) / 2, kmsg::ffr_exiting,
                            static_cast<int32_t>(strlen(kmsg::ffr_exiting)));
        }
        k_display.current->refresh();
    }
    void mark(checkbox* box)
    {
        box->set_state(1);
        frame.window->child_shown(box);
    }
};
status_widgets* status = nullptr;

// The test program with its output on a pipe; pid -1 when it could not be
// forked (its output is then empty).
struct test_program {
    pid_t pid = -1;
    FILE* output = nullptr;

    // Starts the program with its standard output on the pipe and its error output on /dev/null,
    // so that neither writes over the screen. If the pipe or the fork fails, pid stays -1 and
    // output null, and the other methods then do nothing.
    test_program(const std::string& device, int block_size, int test_size)
    {
        // The argument texts are made before the fork, so the child only has to pass their
        // pointers to execl.
        const std::string bs = std::to_string(block_size), ts = std::to_string(test_size);
        int fds[2];
        if (pipe(fds) == 0) {
            pid = fork();
            if (pid == 0) {
                dup2(fds[1], 1);
                // The write end may already be descriptor 1; closing it then would close the
                // output just set up.
                if (fds[1] != 1)
                    close(fds[1]);
                close(fds[0]);
                close(2);
                // With 2 just closed, open often returns 2 itself, and then there is nothing to
                // duplicate or close.
                const int null = open("/dev/null", O_RDWR);
                if (null >= 0 && null != 2) {
                    dup2(null, 2);
                    close(null);
                }
                execl(kmsg::ffr_program, kmsg::ffr_program_name, "-t", "-y", "-b", bs.c_str(), "-k", ts.c_str(), "-f",
                      device.c_str(), static_cast<char*>(nullptr));
                // Reached only when execl fails. _exit skips the stdio cleanup, so output buffered
                // by the parent before the fork isn't written a second time by the child.
                _exit(44);
            }
            // The parent must give up its write end, or reading would never see the end of the
            // output after the program exits.
            close(fds[1]);
            if (pid > 0)
                output = fdopen(fds[0], "r");
            else
                close(fds[0]);
        }
        if (pid < 0) {
            fputs(kmsg::ffr_fork_error, stdout);
            fflush(stdout);
            sleep(2);
        }
    }
    // line must have room for LINE_SIZE bytes. A newline that fits is left in place, so callers
    // cut it off before showing the text.
    bool read_line(char* line)
    {
        return output != nullptr && fgets(line, LINE_SIZE, output) != nullptr;
    }
    void stop()
    {
        if (pid > 0)
            kill(pid, SIGUSR1);
    }
    void reap()
    {
        if (pid > 0) {
            // A signal can interrupt the wait, so it is repeated until the child is collected or
            // another error is returned.
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (output != nullptr)
            fclose(output);
        // Clearing both members makes a later stop or reap do nothing, so a pid the system may
        // have reused is not signalled.
        output = nullptr;
        pid = -1;
    }
};

}  // namespace

ffr_fields_question::ffr_fields_question(const char* test_size, const char* block_size)
    : test_size_(cut(test_size, FIELD_TEXT_MAX)), block_size_(cut(block_size, FIELD_TEXT_MAX))
{
    page_widgets_of(fields);
}

ffr_fields_question::~ffr_fields_question() = default;

// Puts the page's texts into the shared fields first, replacing what an earlier run left there.
// What the user types stays in the fields and is picked up by the two getters, not written to the
// members.
int ffr_fields_question::show()
{
    fields_widgets* w = page_widgets_of(fields);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    w->test_size->set_text(test_size_.c_str(), 0);
    w->block_size->set_text(block_size_.c_str(), 0);
    kTLW* window = w->frame.window.get();
    window->show();
    window->become_modal();
    wait_until_done();
    close_page_window(window);
    return mainwinret;
}

// Once the widgets exist, the text in the field counts, so a call after show gives what the user
// typed; the constructor's text serves only without a widget set.
int ffr_fields_question::get_test_size() const
{
    return fields != nullptr ? leading_number(fields->test_size->get_edit_buffer()) : leading_number(test_size_.c_str());
}

int ffr_fields_question::get_block_size() const
{
    return fields != nullptr ? leading_number(fields->block_size->get_edit_buffer())
                             : leading_number(block_size_.c_str());
}

ffr_question::ffr_question(const char* device, int block_size) : device_(cut(device, DEVICE_MAX)), block_size_(block_size)
{
    page_widgets_of(status);
}

ffr_question::~ffr_question() = default;

const char* ffr_question::set_device(const char* path)
{
    device_ = cut(path, DEVICE_MAX);
    return device_.c_str();
}

int ffr_question::set_block_size(int kilobytes)
{
    block_size_ = kilobytes;
    return 0;
}

int ffr_question::show()
{
    status_widgets* w = page_widgets_of(status);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    // The widget set survives from run to run, so marks left by the last test are cleared here.
    for (checkbox* box : {w->written.get(), w->read.get(), w->positioned.get()})
        box->set_state(0);

    infoquestion warning(kmsg::ffr_warning, kmsg::ffr_run_test, nullptr, kmsg::ffr_skip_test);
    if (warning.show() == RESULT_EXIT)
        return RESULT_EXIT;
    // The temporary block size text lives until the end of this statement, which is enough because
    // the constructor copies it.
    ffr_fields_question sizes(kmsg::ffr_default_test_size, std::to_string(block_size_).c_str());
    if (sizes.show() == RESULT_EXIT)
        return RESULT_EXIT;
    test_size_ = sizes.get_test_size();
    block_size_ = sizes.get_block_size();
    return run_test();
}

// Expects the status widgets to exist, which show has checked. Control stays here until the output
// ends or page_done is set, with one key poll after each handled line.
int ffr_question::run_test()
{
    status_widgets* w = status;
    test_program program(device_, block_size_, test_size_);
    kTLW* window = w->frame.window.get();
    // The two question pages ran before this one, so the flag is cleared to keep the loop from
    // ending at once.
    page_done = 0;
    window->show();
    window->become_modal();

    int phase = 0;
    bool phase_started = false;
    bool output_ended = false;
    char line[LINE_SIZE];
    while (!page_done) {
        if (!program.read_line(line)) {
            output_ended = true;
            break;
        }
        if (line[0] == 'A') {
            ++phase;
            // Each "A" re-arms the mark, so the box is set at the first number of the new phase,
            // not at its announcement.
            phase_started = false;
        } else if (line[0] == 'B') {
            // Starts empty so that output ending right after the "B" line gives an empty error
            // text instead of unset bytes.
            char text[LINE_SIZE] = "";
            program.read_line(text);
            text[strcspn(text, "\n")] = '\0';
            // The status window gives up its modal state before the error page runs its own modal
            // window, and takes it back afterwards.
            window->end_modal();
            window->hide();
            infoquestion error(text, nullptr, nullptr, kmsg::ffr_error_ok);
            error.show();
            window->show();
            window->become_modal();
        } else if (phase >= 1 && phase <= 3) {
            checkbox* box = phase == 1 ? w->written.get() : phase == 2 ? w->read.get() : w->positioned.get();
            if (!phase_started)
                w->mark(box);
            phase_started = true;
            const int number = atoi(line);
            // Phases 1 and 2 report what is left and phase 3 what is done: "30" draws 70 in phase
            // 1 and 30 in phase 3.
            w->draw_gauge(phase == 3 ? number : 100 - number);
        } else if (phase == 4) {
            line[strcspn(line, "\n")] = '\0';
            threshold_ = atol(line);
        }
        fflush(stdout);
        if (!page_done)
            k_display.current->poll_key();
    }
    // A run that ends before the output does leaves the program to stop.
    if (mainwinret == RESULT_EXIT || !output_ended) {
        w->draw_exiting();
        program.stop();
    }
    program.reap();
    k_display.current->drop_keys();
    close_page_window(window);
    return RESULT_NEXT;
}
