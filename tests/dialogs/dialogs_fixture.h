// The dialogs on the recording display: record directories of the
// sandbox's machine, stored record files written and read back, keys typed
// and the shown windows' widgets read while a dialog waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/base.h"
#include "local_records.h"
#include "page_display.h"
#include "resource/resource.h"
#include "testsupport.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

namespace dialogs_test {

constexpr int32_t RET = kkey::ret, TAB = kkey::tab, DOWN = kkey::down, UP = kkey::up, LEFT = kkey::left,
                  RIGHT = kkey::right, SPACE = kkey::space;
const int32_t F6 = kkey::f(6);

class DialogTest : public uitest::page_test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"vdomain", "vsequence", "notifier", "defaults", "schj"});
        uitest::page_test::SetUp();
    }

    static std::string host() { return get_local_host_name(); }
    // The host part of the host name, as display names show it.
    static std::string short_host() { return host().substr(0, host().find('.')); }
    static std::string file_of(const std::string& group_name) { return vorntest::user_record_file(group_name); }
    static void store(const std::string& group_name, const std::string& content)
    {
        vorntest::write_file(file_of(group_name), content);
    }
    static std::string stored(const std::string& group_name) { return vorntest::read_file(file_of(group_name)); }
    // The value of NAME in a stored record file as the shell reads it,
    // "(unset)" when it has none.
    static std::string stored_value(const std::string& group_name, const std::string& name)
    {
        return vorntest::sh("( . '" + file_of(group_name) + "' && printf '%s' \"${" + name + "-(unset)}\" )").out;
    }
    // Every file below the user record directory with its content.
    static std::string all_records()
    {
        return vorntest::sh(std::string("cd ") + vorntest::USER_RECORDS +
                            " && for f in $(find . -type f | sort); do echo \"== $f\"; cat \"$f\"; done")
            .out;
    }

    static std::string crontab() { return vorntest::sh("crontab -l 2>/dev/null").out; }
    // The crontab lines of the schedule entry of that name.
    static int lines_naming(const std::string& name)
    {
        const std::string tab = crontab();
        int n = 0;
        for (size_t at = tab.find(":schent/" + name + " "); at != std::string::npos;
             at = tab.find(":schent/" + name + " ", at + 1))
            ++n;
        return n;
    }

    void keys(std::initializer_list<int32_t> k) { display.script(k); }
    void type(const std::string& text)
    {
        for (unsigned char c : text)
            display.script({static_cast<int32_t>(c)});
    }
    void down(int n)
    {
        for (int i = 0; i < n; ++i)
            keys({DOWN});
    }
    // Each step runs when the scripted keys are used up while a page waits
    // for a key; it scripts the next keys.
    void steps(std::vector<std::function<void()>> s)
    {
        steps_ = std::move(s);
        next_step_ = 0;
        display.probe = [this] {
            if (display.keys_left() == 0 && next_step_ < steps_.size())
                steps_[next_step_++]();
        };
    }
    size_t steps_done() const { return next_step_; }

    // The shown window of a dialog class.
    static kTLW* window(const char* unit) { return uitest::find_window(std::string(unit) + ".1"); }
    // The first widget of that class and id in the shown window of unit
    // (breadth first); null for none.
    template <class W>
    static W* widget(const char* unit, int id)
    {
        kTLW* top = window(unit);
        std::vector<kwidget*> queue;
        if (top != nullptr)
            queue.push_back(top);
        for (size_t i = 0; i < queue.size(); ++i) {
            if (auto* w = dynamic_cast<W*>(queue[i]); w != nullptr && queue[i] != top && w->get_id() == id)
                return w;
            if (auto* frame = dynamic_cast<kframe*>(queue[i]))
                for (int c = 0; c < frame->children()->count(); ++c)
                    queue.push_back(frame->children()->at(c));
        }
        return nullptr;
    }
    static std::string text_of(const char* unit, int id)
    {
        auto* t = widget<textbox>(unit, id);
        return t != nullptr ? t->get_edit_buffer() : "(no field)";
    }
    static int state_of(const char* unit, int id)
    {
        auto* c = widget<checkbox>(unit, id);
        return c != nullptr ? c->get_state() : -1;
    }
    // A button's label, "(hidden)" for a hidden one.
    static std::string button_label(const char* unit, int id)
    {
        auto* b = widget<button>(unit, id);
        if (b == nullptr)
            return "(no button)";
        return b->is_shown() ? b->get_label() : "(hidden)";
    }
    // Enter on a widget of the shown window of unit.
    void press(const char* unit, int id)
    {
        kTLW* w = window(unit);
        ASSERT_NE(w, nullptr) << unit;
        kwidget* target = uitest::find_widget(w, id);
        ASSERT_NE(target, nullptr) << id;
        w->set_focus(target);
        keys({RET});
    }
    // A resource of this machine saved through the resource manager, filled
    // by fill beyond its name, description and device node.
    static resource* saved(const std::string& name, int type, const std::function<void(resource*)>& fill)
    {
        resource* r = resource::get_resource(host() + ":" + resource_type_word(type) + "!" + name);
        r->set_rtype(type);
        r->set_name(name.c_str());
        r->set_desc("a device");
        if (type != RTYPE_CHANGER)
            r->set_dnode("/dev/d0");
        fill(r);
        EXPECT_EQ(r->save(), 0) << name;
        r->recache_resource();
        return r;
    }
    // The texts of a list's items in order.
    static std::vector<std::string> items(listbox* list)
    {
        std::vector<std::string> texts;
        for (int i = 0; list != nullptr && i < list->get_count(); ++i)
            texts.push_back(list->get_item_text(i));
        return texts;
    }

private:
    std::vector<std::function<void()>> steps_;
    size_t next_step_ = 0;
};

}  // namespace dialogs_test
