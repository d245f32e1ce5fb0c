// The full-screen face of the installer: the main window, the information
// and yes/no pages and message boxes of the toolkit, the wait notice, the
// binary-set chooser, the changer association and the basic schedule, on
// the curses display.
#include <memory>

#include "curses/display.h"
#include "dialogs/auto_assoc.h"
#include "dialogs/schedule_entry.h"
#include "dialogs/setup_question.h"
#include "dialogs/auto_question.h"
#include "hostname_page.h"
#include "install_ui.h"
#include "messages.h"
#include "pages/infoquestion.h"
#include "pages/msgbox.h"
#include "pages/ta_question.h"
#include "pages/yesno_question.h"
#include "resource/resource.h"
#include "toolkit/display.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/label.h"
#include "widgets/listbox.h"

namespace {

constexpr int CHOOSER_LIST_ID = 1;
constexpr int LABEL_ID = 1000;

// The main window takes every command and does nothing with it.
int accept_every_command(kwindow*, kevent*)
{
    return 0;
}

// Set by the chooser's callback when its list is activated.
int chooser_done = 0;

int chooser_callback(kwindow*, kevent* event)
{
    // Other events are declined with -1, unlike the main window's callback, which answers 0 to
    // everything. The list's activation is told by its id in mod0.
    if (event->type != EV_ACTIVATE || event->mod0 != CHOOSER_LIST_ID)
        return -1;
    chooser_done = 1;
    return 0;
}

// The main window, the chooser and the host name page are built on first use and kept, while most
// toolkit pages live for one call. Methods that put a page over the main window finish with
// repaint, which brings that window back.
class full_screen_ui : public install_ui {
public:
    void show_main_window() override
    {
        if (!main_) {
            main_ = std::make_unique<kTLW>(accept_every_command);
            main_->set_title(msg::MAIN_WINDOW_TITLE);
            KRegion* in = main_->get_interior();
            wait_ = std::make_unique<label>(main_.get(), msg::WAIT_LABEL, LABEL_ID, Align("HV", {in, in}));
            // The offset of 1 keeps this label off the wait label, which has the same anchor;
            // show_autodetect_labels shows the two together.
            autodetect_ =
                std::make_unique<label>(main_.get(), msg::AUTODETECT_LABEL, LABEL_ID, Align("HV+1", {in, in}));
            notice_ = std::make_unique<label>(main_.get(), msg::MAIN_WINDOW_NOTICE, LABEL_ID,
                                              Align("lb", {in->get_ul(), in->get_lr()}));
            wait_->hide();
            autodetect_->hide();
        }
        main_->show();
        k_display.current->refresh();
    }

    int info_page(const std::string& text, const std::string& next, const std::string& prev,
                  const std::string& exit) override
    {
        infoquestion page(text.c_str(), next.c_str(), prev.c_str(), exit.c_str());
        const int result = page.show();
        repaint();
        return result;
    }

    void show_wait() override
    {
        // The label exists only once show_main_window has run; before that the call does no more
        // than repaint.
        if (wait_)
            wait_->show();
        repaint();
    }

    int choose_from_list(const std::string& question, const std::vector<std::string>& items) override
    {
        // With nothing to choose from, no window opens and the caller gets -1, which is no valid
        // index.
        if (items.empty())
            return -1;
        if (!chooser_) {
            chooser_ = std::make_unique<kTLW>(chooser_callback);
            KRegion* in = chooser_->get_interior();
            KPoint* ul = in->get_ul();
            KPoint* lr = in->get_lr();
            question_ = std::make_unique<label>(chooser_.get(), "", LABEL_ID, Align("tl", {ul, ul}));
            list_ = std::make_unique<listbox>(chooser_.get(), CHOOSER_LIST_ID, Align("t+2lrb-3", {ul, ul, lr, lr}));
            prompt_ = std::make_unique<label>(chooser_.get(), msg::CHOOSER_PROMPT, LABEL_ID, Align("lb", {ul, lr}));
        }
        question_->set_text(question.c_str());
        // The list is reused from call to call, so the items of the previous question have to go
        // first.
        list_->clear(1);
        // Item ids start at 1 and the return value takes the 1 off again: the third item has index
        // 2, gets id 3 and comes back as 2.
        for (size_t i = 0; i < items.size(); ++i)
            list_->add_item(items[i].c_str(), static_cast<int>(i) + 1);
        chooser_->show();
        chooser_->become_modal();
        chooser_->set_focus(list_.get());
        // The flag is cleared before the wait so that an earlier activation can't end this one at
        // once. Waiting for keys is what lets chooser_callback run and set it.
        chooser_done = 0;
        while (!chooser_done)
            k_display.current->wait_key();
        chooser_done = 0;
        chooser_->end_modal();
        chooser_->hide();
        repaint();
        // The choice can still be read after the window is hidden, because the items stay in the
        // list until the next call clears it.
        return list_->get_current_id() - 1;
    }

    int yesno_page(const std::string& text, const std::string& accept, const std::string& decline,
                   const std::string& next, const std::string& prev, const std::string& exit,
                   int& answer) override
    {
        yesno_question page(text.c_str(), accept.c_str(), decline.c_str(), next.c_str(), prev.c_str(),
                            exit.c_str());
        // The caller's answer is the preset, and it is overwritten whatever button ended the page,
        // Prev and Exit included. A caller that wants the old answer after those must keep it.
        page.set_answer(answer);
        const int result = page.show();
        answer = page.get_answer();
        repaint();
        return result;
    }

    void message_box(const std::string& text) override
    {
        // The text goes in as an argument, not as the format, so a percent sign in it is shown as
        // it stands.
        show_message("%s", text.c_str());
        repaint();
    }

    // There is no repaint here, as the message has to stay up while the work goes on; close_busy
    // takes it down and repaints.
    void busy_message(const std::string& text) override { show_busy_message(text.c_str()); }

    void close_busy() override
    {
        show_busy_message(nullptr);
        repaint();
    }

    void show_autodetect_labels(bool shown) override
    {
        // Both labels are null until the main window has been built, hence the test for each.
        for (label* each : {wait_.get(), autodetect_.get()}) {
            if (each == nullptr)
                continue;
            if (shown)
                each->show();
            else
                each->hide();
        }
        repaint();
    }

    int changer_association_page() override
    {
        auto_assoc page;
        page.set_flags(1);
        const int result = page.show();
        repaint();
        return result;
    }

    int resource_list_page(std::string& resource) override
    {
        static setup_question* list = nullptr;
        if (list == nullptr)
            list = new setup_question("Next", "Prev", "Exit", 0, 0);
        // The page outlives the call, so the caller's resource must be set each time or the last
        // run's would show.
        list->set_result(resource.c_str());
        const int result = list->show();
        // Only Next changes the caller's resource; after Prev or Exit it keeps the value it came
        // with.
        if (result == PAGE_NEXT)
            resource = list->get_result();
        repaint();
        return result;
    }
    void tapealert_page(const std::string& id) override
    {
        resource* drive = resource::get_resource(id);
        if (drive == nullptr)
            return;
        {
            // The inner block ends the page before the drive is released, so the page never
            // outlasts the use of the drive it was given.
            ta_question page(nullptr, drive, 1, msg::TAPEALERT_CONTINUE);
            page.show();
        }
        drive->release();
        repaint();
    }
    int basic_schedule() override
    {
        const int result = edit_basic_schedule(nullptr);
        repaint();
        return result;
    }

    int autodetect_page(autodetector& detector, int& was_run) override
    {
        auto_question page(&detector);
        const int result = page.show();
        was_run = page.was_run();
        repaint();
        return result;
    }

    int host_name_page(std::string& name) override
    {
        if (!host_name_)
            host_name_ = std::make_unique<hostname_page>("Next", "", "Exit");
        host_name_->set_name(name);
        const int result = host_name_->show();
        // The text is handed back even after Exit. hostname_question relies on this to keep what
        // was typed, whatever the result.
        name = host_name_->get_name();
        repaint();
        return result;
    }

    void shutdown() override { k_display.current->shutdown(); }

private:
    void repaint()
    {
        // The main window may not exist yet, as pages can be shown without it. The display is
        // redrawn first and refreshed last, so the refresh covers the finished picture.
        if (main_)
            main_->show();
        k_display.current->repaint();
        k_display.current->refresh();
    }

    // Members are destroyed in reverse order, so the labels and the list go before the windows
    // they were built on. Keep each window declared ahead of its widgets.
    std::unique_ptr<kTLW> main_;
    std::unique_ptr<label> wait_, autodetect_, notice_;
    std::unique_ptr<kTLW> chooser_;
    std::unique_ptr<label> question_, prompt_;
    std::unique_ptr<listbox> list_;
    std::unique_ptr<hostname_page> host_name_;
};

}  // namespace

install_ui* make_full_screen_ui(int argc, char** argv, int monochrome)
{
    // The display has to be up before anything uses k_display.current, which force_mono and the
    // methods of the class do. A failed start gives null and no object; otherwise the caller owns
    // the result.
    if (k_init(argc, argv, curses_display_ops()) != 0)
        return nullptr;
    if (monochrome != 0)
        k_display.current->force_mono();
    return new full_screen_ui();
}
