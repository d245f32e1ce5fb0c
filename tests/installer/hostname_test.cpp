// The host name page: the proposal from the host name file, "uname -n" and
// /etc/hosts, the names it accepts, the page run and the file it writes.
#include <gtest/gtest.h>

#include <deque>

#include "hostname_question.h"
#include "installer_fixture.h"
#include "testsupport.h"

namespace {

using installer_test::scripted_ui;

// Shared by all the tests here: guess_name() reads a proposal from it and show() writes the
// accepted name to it, so each test sets or removes it before it relies on it.
const std::string FQHN = "/usr/lib/vorn/config/vorn.fqhn";

// The newline that ends the output of uname is cut off, since the name is compared whole and built
// into lines of /etc/hosts.
std::string node_name() {
    std::string n = vorntest::sh("uname -n").out;
    if (!n.empty() && n.back() == '\n') n.pop_back();
    return n;
}

class HostName : public ::testing::Test {
protected:
    // Removing the file keeps a name left by an earlier test from being proposed. The node name
    // must have no dot because the expected proposals add a domain to it; if it has one, the
    // assertion fails and the test body does not run.
    void SetUp() override {
        vorntest::sh("mkdir -p /usr/lib/vorn/config && rm -f " + FQHN);
        node = node_name();
        ASSERT_EQ(node.find('.'), std::string::npos) << "the test host's node name is dotted: " << node;
    }
    std::string node;
};

TEST_F(HostName, AcceptableNames) {
    // The second argument decides whether a domain is needed: with 3 a name without a dot is
    // refused, with 0 it passes. So "node" gives 0 and 1, while a blank, a semicolon, a newline or
    // an empty name fails under both.
    hostname_question with_domain(0, 3, nullptr, nullptr), bare(0, 0, nullptr, nullptr);
    struct {
        std::string name;
        int needs_domain, any;
    } cases[] = {
        {"backup-1.example.com", 1, 1}, {"host_a.b", 1, 1}, {"node", 0, 1},  {"", 0, 0},
        {"bad name.example.com", 0, 0}, {"a;b.c", 0, 0},    {"x.y\n", 0, 0}, {std::string(60, 'a'), 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_domain.is_acceptable(c.name), c.needs_domain) << "'" << c.name << "'";
        EXPECT_EQ(bare.is_acceptable(c.name), c.any) << "'" << c.name << "'";
    }
}

// The proposal: the host name file first (its whole first line), else the
// node name completed from /etc/hosts.
TEST_F(HostName, Proposals) {
    const std::string long_name = std::string(50, 'h') + ".example.a";  // 60 characters
    struct {
        const char* what;
        std::string fqhn_file;  // "" : none
        std::string hosts;
        std::string expected;
    } cases[] = {
        {"dotted file", "files.example.com\nsecond.line\n", "", "files.example.com"},
        {"60-character file name", long_name + "\n", "", long_name},
        {"file without newline", "nonl.example.com", "", "nonl.example.com"},
        {"bare file name completed", "alpha\n", "10.0.0.9 alpha alpha.site.org\n", "alpha.site.org"},
        {"uname completed", "", "127.0.0.1 localhost\n10.0.0.1 " + node + " " + node + ".corp.example\n",
         node + ".corp.example"},
        {"longer node name does not match", "", "10.0.0.1 " + node + "x " + node + "x.corp.example\n", node},
        {"first name begins with node and a dot; last dotted word wins", "",
         "10.0.0.1 " + node + ".lan other.example.net\n", "other.example.net"},
        {"a match without candidate goes on", "", "10.0.0.1 " + node + "\n10.0.0.2 " + node + " " + node + ".b.c\n",
         node + ".b.c"},
        {"comment lines and trailing comments ignored", "",
         "# 10.0.0.1 " + node + " " + node + ".commented\n10.0.0.3 " + node + " # " + node + ".late.comment\n", node},
        {"no hosts match", "", "", node},
    };
    // Each row sets both sources anew. A row with no file content removes the file, as the name
    // from the row before would otherwise win over /etc/hosts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fqhn_file.empty())
            vorntest::sh("rm -f " + FQHN);
        else
            vorntest::write_file(FQHN, c.fqhn_file);
        vorntest::write_file("/etc/hosts", c.hosts);
        hostname_question q(0, 3, nullptr, nullptr);
        q.guess_name(0);
        EXPECT_EQ(q.get_name(), c.expected);
    }
    vorntest::write_file(FQHN, "files.example.com\n");
    // An argument of 1 passes over the name in the file. The last row left /etc/hosts empty, so
    // nothing completes the node name and it comes back bare.
    hostname_question forced(0, 3, nullptr, nullptr);
    forced.guess_name(1);
    EXPECT_EQ(forced.get_name(), node);
}

TEST_F(HostName, ShowWithoutAPageWhenAcceptable) {
    vorntest::write_file(FQHN, "files.example.com\n");
    int pages = 0;
    // The callback counts its runs and would answer 400 as well, so only the count tells whether a
    // page was shown.
    hostname_question q(2, 3, [&](std::string&) { return ++pages, 400; }, nullptr);
    q.guess_name(0);
    // The name is already held by the object. With the file gone, finding it again below proves
    // that show() wrote it.
    vorntest::sh("rm -f " + FQHN);
    EXPECT_EQ(q.show(), 400);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(vorntest::read_file(FQHN), "files.example.com\n");
    ASSERT_TRUE(q.get_fqhn().has_value());
    EXPECT_EQ(*q.get_fqhn(), "files.example.com");
}

TEST_F(HostName, PageRuns) {
    vorntest::write_file("/etc/hosts", "");
    // In the row "no dot, Next shows the page again", "nodot" is refused, the information page
    // answers 400, the page runs a second time and "nodot.example.org" is written. An answer of
    // 402 on either page ends the run with nothing written.
    struct {
        const char* what;
        int commit_mode;
        std::vector<std::string> typed;  // one per page run
        std::vector<int> page_results;
        std::deque<int> info_answers;
        int result;
        int info_pages;
        std::string file;  // "" : not written
    } cases[] = {
        {"hyphenated name", 2, {"my-host.example.com"}, {400}, {}, 400, 0, "my-host.example.com\n"},
        {"no dot, then Exit on the information page", 2, {"nodot"}, {400}, {402}, 402, 1, ""},
        {"no dot, Next shows the page again", 2, {"nodot", "nodot.example.org"}, {400, 400}, {400}, 400, 1,
         "nodot.example.org\n"},
        {"a blank is refused", 2, {"bad name.org", "good.org"}, {400, 400}, {400}, 400, 1, "good.org\n"},
        {"Exit on the page", 2, {"x.y"}, {402}, {}, 402, 0, ""},
        {"commit mode 0 writes nothing", 0, {"x.y"}, {400}, {}, 400, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vorntest::sh("rm -f " + FQHN);
        scripted_ui ui;
        ui.page_answers = c.info_answers;
        size_t run = 0;
        std::vector<std::string> shown;
        hostname_question q(c.commit_mode, 3,
                            [&](std::string& name) {
                                shown.push_back(name);
                                // A run beyond the script repeats its last entry instead of
                                // reading past the end. Both lists need at least one entry, or the
                                // size less one would wrap around.
                                const size_t i = std::min(run++, c.typed.size() - 1);
                                name = c.typed[i];
                                return c.page_results[std::min(i, c.page_results.size() - 1)];
                            },
                            &ui);
        // This name has no dot, so show() has to run the page instead of accepting it at once.
        q.set_name("start");
        EXPECT_EQ(q.show(), c.result);
        EXPECT_EQ(static_cast<int>(ui.pages.size()), c.info_pages);
        // The second entry exists only if the page ran twice. It must be the refused text, not
        // "start".
        if (run > 1) {
            EXPECT_EQ(shown[1], c.typed[0]) << "the page shows the name again as it stands";
        }
        // A missing file reads as empty output, which matches the rows that expect nothing
        // written.
        const std::string file = vorntest::sh("cat " + FQHN + " 2>/dev/null").out;
        EXPECT_EQ(file, c.file);
    }
}

}  // namespace
