// Host utilities: naming the local machine and comparing machine names.
#include <gtest/gtest.h>

#include "base/base.h"
#include "child.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// Starts the library with the local host's full name set to fqhn.
void start_as(const std::string& fqhn)
{
    // This only writes the file; the library reads it when a child calls init_base_config(), so
    // start_as() has to come before in_child(). With this one setting in it, everything else falls
    // back to defaults.
    write_file("/etc/default/vorn.cfg", "VORNFQHN=" + fqhn + "\n");
}

// A `who` first in PATH that prints the given line (nothing when empty).
void fake_who(const std::string& line)
{
    sh("mkdir -p /tmp/fakebin");
    // An empty line leaves a script of just the interpreter line, which succeeds without printing.
    // Otherwise the text stands in single quotes, so its leading blanks survive but it must not
    // contain a single quote itself. Mode 0755 lets the shell run it from PATH.
    write_file("/tmp/fakebin/who", "#!/bin/sh\n" + (line.empty() ? std::string() : "echo '" + line + "'\n"), 0755);
}

}  // namespace

// One row of the comparison table. For "remote" only a is used; b is an empty filler and reference
// stays nullptr.
struct host_case {
    const char* function;  // "remote", "same_host", "same_domain"
    const char* a;
    const char* b;
    const char* reference;  // nullptr: the local host
    int expected;
};

// googletest finds this overload through the argument's type and uses it to show a failing row. A
// null reference is written as NULL because streaming a null char pointer is undefined.
void PrintTo(const host_case& c, std::ostream* os)
{
    *os << c.function << "(" << c.a << "," << c.b << "," << (c.reference ? c.reference : "NULL") << ")";
}

class HostComparison : public ::testing::TestWithParam<host_case> {};

TEST_P(HostComparison, WithLocalHostAlphaD1)
{
    const host_case& c = GetParam();
    start_as("alpha.d1");
    // The configuration is kept after the first init_base_config(), so each row starts the library
    // inside its own in_child() call and hands the answer back as text.
    child_result r = in_child([&c] {
        init_base_config();
        std::string f = c.function;
        // Any name other than the first two ends in same_domain(), so a new row must spell
        // "remote" and "same_host" exactly.
        int got = f == "remote"      ? is_remote_host(c.a)
                  : f == "same_host" ? same_host(c.a, c.b, c.reference)
                                     : same_domain(c.a, c.b, c.reference);
        return std::to_string(got);
    });
    EXPECT_EQ(r.value, std::to_string(c.expected))
        << c.function << "(" << c.a << ", " << c.b << ", " << (c.reference ? c.reference : "NULL") << ")";
}

// A name without a domain borrows the one of the reference, or d1 of the local host when that is
// nullptr. So "alpha" against "alpha.d1" is equal with reference x.d1, but with x.d2 it becomes
// alpha.d2 and differs. "localhost" stands for the reference host itself, which is why it equals
// x.d9 when the reference is X.d9. Letter case is ignored throughout, and an empty name counts as
// remote.
INSTANTIATE_TEST_SUITE_P(
    Table, HostComparison,
    ::testing::Values(host_case{"remote", "localhost", "", nullptr, 0},
                      host_case{"remote", "LOCALHOST", "", nullptr, 0},
                      host_case{"remote", "alpha", "", nullptr, 0},
                      host_case{"remote", "ALPHA.d1", "", nullptr, 0},
                      host_case{"remote", "alpha.d2", "", nullptr, 1},
                      host_case{"remote", "beta", "", nullptr, 1},
                      host_case{"remote", "beta.d1", "", nullptr, 1},
                      host_case{"remote", "", "", nullptr, 1},
                      host_case{"same_host", "alpha", "alpha.d1", "x.d1", 1},
                      host_case{"same_host", "alpha.d1", "alpha.d2", nullptr, 0},
                      host_case{"same_host", "alpha", "ALPHA.D1", nullptr, 1},
                      host_case{"same_host", "localhost", "alpha.d1", nullptr, 1},
                      host_case{"same_host", "localhost", "x.d9", "X.d9", 1},
                      host_case{"same_host", "alpha", "alpha", "x.d2", 1},
                      host_case{"same_host", "alpha", "alpha.d1", "x.d2", 0},
                      host_case{"same_host", "alpha", "beta", nullptr, 0},
                      // Without a reference domain the domain of a fills both.
                      host_case{"same_host", "alpha.d5", "alpha", "x", 1},
                      host_case{"same_host", "alpha", "alpha.d5", "x", 1},
                      host_case{"same_domain", "beta", "gamma.d1", nullptr, 1},
                      host_case{"same_domain", "beta.d2", "gamma.d1", nullptr, 0},
                      host_case{"same_domain", "localhost", "gamma.d1", nullptr, 1},
                      host_case{"same_domain", "beta", "gamma", "x.d7", 1},
                      host_case{"same_domain", "beta.d7", "gamma", "x.d7", 1}));

TEST(LocalHost, SandboxHostIsLookedUpToItsOfficialName)
{
    // With no configuration file there is no VORNFQHN, so the name has to come from the system's
    // own lookup.
    unlink("/etc/default/vorn.cfg");
    child_result r = in_child([] {
        init_base_config();
        return get_local_host_name() + "|" + std::to_string(is_remote_host("alpha")) +
               std::to_string(is_remote_host("Alpha.Vorntest")) + std::to_string(is_remote_host("beta"));
    });
    // The digits are the three is_remote_host() answers in order: the short name and the full name
    // in mixed case are both local (0), beta is remote (1).
    EXPECT_EQ(r.value, "alpha.vorntest|001");
}

// Run level S counts as 1. Below 2 the host name is not expanded, so the result is "alpha" and not
// the "alpha.vorntest" of the previous test.
TEST(LocalHost, ShortNameKeptBelowRunLevelTwo)
{
    unlink("/etc/default/vorn.cfg");
    fake_who("         run-level S  2026-12-21 17:00");
    // The old PATH is kept behind the fake directory, so the other commands are still found while
    // `who` resolves to the script.
    setenv("PATH", ("/tmp/fakebin:" + std::string(getenv("PATH"))).c_str(), 1);
    child_result r = in_child([] {
        init_base_config();
        return std::to_string(get_run_level()) + "|" + get_local_host_name();
    });
    EXPECT_EQ(r.value, "1|alpha");
}

struct run_level_case {
    const char* who_line;
    int expected;
};

// Test names keep letters and digits of a case's text only.
std::string label(const char* text)
{
    std::string out;
    // The cast matters: isalnum() is undefined for negative values, which a plain char can hold
    // for bytes above 127. As an example, "id7\r\n" becomes "id7__".
    for (const char* p = text; *p; ++p)
        out += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    // An empty text would otherwise print as nothing and leave the case without a visible label.
    return out.empty() ? "empty" : out;
}

void PrintTo(const run_level_case& c, std::ostream* os) { *os << label(c.who_line); }

class RunLevel : public ::testing::TestWithParam<run_level_case> {};

TEST_P(RunLevel, FromWhoR)
{
    // The script must be in place before the child starts, because get_run_level() runs `who` on
    // its first call. No init_base_config() is needed for it.
    fake_who(GetParam().who_line);
    setenv("PATH", ("/tmp/fakebin:" + std::string(getenv("PATH"))).c_str(), 1);
    child_result r = in_child([] { return std::to_string(get_run_level()); });
    EXPECT_EQ(r.value, std::to_string(GetParam().expected)) << GetParam().who_line;
}

// The level is the word after "run-level", so the second line gives 3 despite the S at its end. A
// lower-case s gives 1 as S does, while level 0 and a missing line both give 2.
INSTANTIATE_TEST_SUITE_P(Lines, RunLevel,
                         ::testing::Values(run_level_case{"         run-level 5  2026-12-21 17:00", 5},
                                           run_level_case{".       run-level 3  Dec 21 17:00     3    0  S", 3},
                                           run_level_case{"         run-level s  2026-12-21 17:00", 1},
                                           run_level_case{"         run-level 0  2026-12-21 17:00", 2},
                                           run_level_case{"", 2}));

// No line from `who -r` is a failed start: the answer is 2 and the next
// call asks again; a real answer is kept.
TEST(RunLevel, EmptyAnswerIsNotKept)
{
    fake_who("");
    setenv("PATH", ("/tmp/fakebin:" + std::string(getenv("PATH"))).c_str(), 1);
    // The script is swapped inside the child, between calls of the same process, since that is
    // where an answer is remembered.
    child_result r = in_child([] {
        std::string out = std::to_string(get_run_level());
        fake_who("         run-level 4  2026-12-21 17:00");
        out += std::to_string(get_run_level());
        fake_who("         run-level 5  2026-12-21 17:00");
        out += std::to_string(get_run_level());
        return out;
    });
    // First call: no output, 2, not kept. Second call: asks again and gets 4. Third call: the
    // script now says 5, but the kept 4 is returned.
    EXPECT_EQ(r.value, "244");
}

struct system_id_case {
    const char* file;  // nullptr: no /etc/systemid
    const char* expected;
};

void PrintTo(const system_id_case& c, std::ostream* os) { *os << (c.file ? label(c.file) : "no_file"); }

class SystemId : public ::testing::TestWithParam<system_id_case> {};

TEST_P(SystemId, FirstWordOrNodeName)
{
    // nullptr and "" are different cases: the first removes the file, the second leaves an empty
    // one.
    if (GetParam().file != nullptr)
        write_file("/etc/systemid", GetParam().file);
    else
        unlink("/etc/systemid");
    child_result r = in_child([] { return get_system_id(); });
    EXPECT_EQ(r.value, GetParam().expected);
}

// Leading blanks are skipped and the word ends at the next white space, a carriage return
// included. The words NONE and (empty), an empty file and a missing file all lead to the node name
// alpha.
INSTANTIATE_TEST_SUITE_P(Files, SystemId,
                         ::testing::Values(system_id_case{"  \tSYS-42 more words\n", "SYS-42"},
                                           system_id_case{"id7\r\n", "id7"},
                                           system_id_case{"NONE\n", "alpha"},
                                           system_id_case{"(empty)", "alpha"},
                                           system_id_case{"", "alpha"},
                                           system_id_case{nullptr, "alpha"}));

TEST(Split, AtCharacter)
{
    // Both strings start with a filler so that the empty head further down is seen to be written,
    // not merely left alone.
    std::string head = "x", tail = "x";
    // The split is at the first separator. The head comes back in lower case, the tail keeps its
    // case and any further separators.
    EXPECT_EQ(split_at_char("Host:Rest:more", head, tail, ':'), 0);
    EXPECT_EQ(head, "host");
    EXPECT_EQ(tail, "Rest:more");
    // Without a separator the result is 1, the head is emptied and the whole text goes to the tail
    // unchanged.
    EXPECT_EQ(split_at_char("NoColon", head, tail, ':'), 1);
    EXPECT_EQ(head, "");
    EXPECT_EQ(tail, "NoColon");
}

TEST(Split, MachineAndPath)
{
    start_as("alpha.d1");
    child_result r = in_child([] {
        init_base_config();
        std::string out;
        for (const char* spec : {"BETA:/tmp/x", "Alpha:/tmp/y", "/no/machine", "localhost:a:b"}) {
            // The question marks would show up in the result if split_machine_path() left either
            // string unset.
            std::string machine = "?", path = "?";
            int rc = split_machine_path(spec, machine, path);
            out += std::to_string(rc) + "," + machine + "," + path + ";";
        }
        return out;
    });
    // The leading number is 1 only for the remote beta. A spec without a machine gives 0 and an
    // empty name, although is_remote_host("") itself answers 1, so callers must not feed one
    // result into the other.
    EXPECT_EQ(r.value, "1,beta,/tmp/x;0,alpha,/tmp/y;0,,/no/machine;0,localhost,a:b;");
}
