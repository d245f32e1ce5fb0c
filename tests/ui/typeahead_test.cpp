// Keys typed ahead on the terminal, as the curses display drops them: a
// page that ran an outside program leaves nothing typed meanwhile to the
// page that comes next.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "headless_screen.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/textbox.h"

namespace {

// Waits (generously) until the terminal holds that many unread bytes.
bool bytes_waiting(int fd, int count)
{
    for (int i = 0; i < 6000; ++i) {
        int n = 0;
        if (ioctl(fd, FIONREAD, &n) == 0 && n >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Typeahead, DroppedKeysNeverReachAWidgetAndLaterOnesDo)
{
    uitest::headless_screen screen;
    testing::internal::CaptureStderr();
    ASSERT_EQ(screen.start(), 0);
    testing::internal::GetCapturedStderr();
    auto window = std::make_unique<kTLW>(nullptr);
    KPoint* ul = window->get_interior()->get_ul();
    auto field = std::make_unique<textbox>(window.get(), 20, 10, Align("l+1t+1", {ul, ul}));
    window->show();
    k_focus(k_focus_ring(), field.get(), nullptr);

    screen.press("t");
    ASSERT_STREQ(field->get_edit_buffer(), "t");
    screen.terminal().type("yped ahead");
    ASSERT_TRUE(bytes_waiting(screen.terminal().terminal_fd(), 10));
    EXPECT_EQ(screen.display().drop_keys(), 0);
    screen.display().poll_key();
    EXPECT_STREQ(field->get_edit_buffer(), "t") << "nothing was left to read";
    screen.press("z");
    EXPECT_STREQ(field->get_edit_buffer(), "tz");

    field.reset();
    window.reset();
}

}  // namespace
