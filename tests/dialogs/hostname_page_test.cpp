// The window of the host name page: the name shown in its field, what can
// be typed there, and the name and button it ends with.
#include <gtest/gtest.h>

#include "dialogs_fixture.h"
#include "hostname_page.h"
#include "hostname_question.h"

namespace dialogs_test {
namespace {

constexpr const char* PAGE = "hostname_page";
constexpr int NAME_FIELD = 4;

class HostnamePage : public DialogTest {};

TEST_F(HostnamePage, TypedNameAndButton)
{
    const struct {
        const char* what;
        std::string typed;  // "" types nothing
        int button;
        const char* name;  // what the page leaves
    } cases[] = {
        {"kept", "", RESULT_NEXT, "old.example.com"},
        {"overtyped, with hyphens", "new-host.my-domain.org", RESULT_NEXT, "new-host.my-domain.org"},
        {"a blank refused", "web1 ", RESULT_NEXT, "web1"},
        {"shell characters refused", "web1;$`'\"/", RESULT_NEXT, "web1"},
        {"underscores and digits", "host_2.example.com", RESULT_NEXT, "host_2.example.com"},
        {"Exit keeps what was typed", "half", RESULT_EXIT, "half"},
    };
    hostname_page page("Next", "", "Exit");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page.set_name("old.example.com");
        steps({[&] {
            ASSERT_NE(window(PAGE), nullptr);
            EXPECT_EQ(uitest::focus_id(), NAME_FIELD) << "the focus starts in the field";
            EXPECT_EQ(text_of(PAGE, NAME_FIELD), "old.example.com");
            EXPECT_EQ(button_label(PAGE, RESULT_NEXT), "Next");
            EXPECT_EQ(button_label(PAGE, RESULT_PREV), "(hidden)");
            EXPECT_EQ(button_label(PAGE, RESULT_EXIT), "Exit");
            if (c.typed.empty())
                press(PAGE, c.button);
            else
                type(c.typed);
        },
               [&] { press(PAGE, c.button); }});
        EXPECT_EQ(page.show(), c.button);
        EXPECT_EQ(page.get_name(), c.name);
    }
}

// The page as the host name logic runs it: a name without a domain is
// completed from /etc/hosts before the page is left, and written to the
// host name file.
TEST_F(HostnamePage, TheLogicTakesWhatThePageLeaves)
{
    vorntest::write_file("/etc/hosts", "127.0.0.1 localhost\n10.1.2.3 web-1 web-1.corp.example.net\n");
    vorntest::sh("mkdir -p /usr/lib/vorn/config && rm -f /usr/lib/vorn/config/vorn.fqhn");
    hostname_page page("Next", "", "Exit");
    hostname_question logic(
        2, hostname_question::NEEDS_DOMAIN,
        [&page](std::string& name) {
            page.set_name(name);
            const int r = page.show();
            name = page.get_name();
            return r;
        },
        nullptr);
    logic.set_name("");
    steps({[&] { type("web-1"); }, [&] { press(PAGE, RESULT_NEXT); }});
    EXPECT_EQ(logic.show(), 400);
    EXPECT_EQ(logic.get_fqhn().value_or("(none)"), "web-1.corp.example.net");
    EXPECT_EQ(vorntest::read_file(hostname_question::fqhn_path()), "web-1.corp.example.net\n");
}

}  // namespace
}  // namespace dialogs_test
