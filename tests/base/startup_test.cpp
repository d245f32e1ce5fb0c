// Library start-up: the base configuration as vorn.uci reports it from the
// sandbox's /etc/default/vorn.cfg, and the trace stream chosen by VORN_DEBUG.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/base.h"
#include "child.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

const char CFG[] = "/etc/default/vorn.cfg";

// The fields of base_cfg as one line each, for comparing whole records.
std::string dump()
{
    const base_config& c = base_cfg;
    std::string out;
    // The lambda appends to out through a reference, so the order of the calls below is the order
    // of the lines. The expected texts in the tests rely on it, and a new field has to be added to
    // them as well.
    auto line = [&out](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\n"; };
    line("VORNDBF", c.VORNDBF);
    line("TMPDIR", c.TMPDIR);
    line("VORNDIR", c.VORNDIR);
    line("VORNBIN", c.VORNBIN);
    line("VORNCAT", c.VORNCAT);
    line("VORNCFG", c.VORNCFG);
    line("VORNLOCK", c.VORNLOCK);
    line("VORNPIPE", c.VORNPIPE);
    line("VORN_ACT_DIR", c.VORN_ACT_DIR);
    line("VORN_PCONF_DIR", c.VORN_PCONF_DIR);
    line("VORNSYS", c.VORNSYS);
    line("VORNFQHN", c.VORNFQHN);
    line("VORN_RCMD", c.VORN_RCMD);
    line("VORN_L", std::to_string(c.VORN_L));
    line("VORN_BP", std::to_string(c.VORN_BP));
    line("VORN_DBDELT", std::to_string(c.VORN_DBDELT));
    line("VORN_DBCOMT", std::to_string(c.VORN_DBCOMT));
    return out;
}

std::string start_and_dump()
{
    // The return code is taken in a statement of its own so that the record is filled before
    // dump() reads it.
    int rc = init_base_config();
    return "rc=" + std::to_string(rc) + "\n" + dump();
}

// Without the file the start returns 1, and VORNBIN and VORN_RCMD stay empty. Once a file exists
// they get /usr/lib/vorn/bin and "rcmd %s" instead, even if it doesn't set them or sets them
// blank.
const char DEFAULTS_WITHOUT_FILE[] =
    "rc=1\n"
    "VORNDBF=/usr/lib/vorn/database\n"
    "TMPDIR=/tmp\n"
    "VORNDIR=/usr/lib/vorn\n"
    "VORNBIN=\n"
    "VORNCAT=/usr/lib/vorn/lists\n"
    "VORNCFG=/usr/lib/vorn/config\n"
    "VORNLOCK=/usr/lib/vorn/system/locks\n"
    "VORNPIPE=/usr/lib/vorn/system/pipes\n"
    "VORN_ACT_DIR=/usr/lib/vorn/actions\n"
    "VORN_PCONF_DIR=/usr/lib/vorn/system/pconfig\n"
    "VORNSYS=/usr/lib/vorn/system\n"
    "VORNFQHN=\n"
    "VORN_RCMD=\n"
    "VORN_L=0\n"
    "VORN_BP=0\n"
    "VORN_DBDELT=0\n"
    "VORN_DBCOMT=0\n";

}  // namespace

TEST(Startup, WithoutConfigurationFileKeepsDirectoryDefaults)
{
    unlink(CFG);
    child_result r = in_child(start_and_dump);
    EXPECT_EQ(r.value, DEFAULTS_WITHOUT_FILE);
    // Later calls return 0 and keep the record.
    r = in_child([] {
        init_base_config();
        int again = init_base_config();
        return "rc=" + std::to_string(again) + "\n" + dump();
    });
    std::string expected = DEFAULTS_WITHOUT_FILE;
    // Only the leading "rc=1" differs between the two calls, so its four characters are exchanged
    // and the rest of the text is reused.
    expected.replace(0, 4, "rc=0");
    EXPECT_EQ(r.value, expected);
}

TEST(Startup, FillsFieldsFromTheBaseConfiguration)
{
    write_file(CFG,
               "# base configuration\n"
               "VORNCFG=/etc/vorn/config\n"
               "VORNCAT=/first/lists\n"
               "export VORNCAT=\"/second/lists\"\n"
               "VORNBIN='   '\n"
               "VORNLOCK=/somewhere/else\n"
               "VORNSYS=/var/vornsys\n"
               "VORN_RCMD='ssh -x %s'\n"
               "VORN_L=12\n"
               "VORN_BP=-3\n"
               "VORN_DBDELT=7\n"
               "VORN_DBCOMT=99\n"
               "VORNFQHN=Alpha.Example\n"
               "UNKNOWN_KEY=ignored\n");
    child_result r = in_child(start_and_dump);
    // The later VORNCAT wins, with `export` and the quotes stripped, and the blank VORNBIN falls
    // back to its default. VORNLOCK can't be set directly: it is derived from VORNSYS, giving
    // /var/vornsys/locks. VORNPIPE and VORN_PCONF_DIR do not follow VORNSYS and keep their
    // defaults. VORNFQHN keeps its letter case, and the unknown key changes nothing.
    EXPECT_EQ(r.value,
              "rc=0\n"
              "VORNDBF=/usr/lib/vorn/database\n"
              "TMPDIR=/tmp\n"
              "VORNDIR=/usr/lib/vorn\n"
              "VORNBIN=/usr/lib/vorn/bin\n"
              "VORNCAT=/second/lists\n"
              "VORNCFG=/etc/vorn/config\n"
              "VORNLOCK=/var/vornsys/locks\n"
              "VORNPIPE=/usr/lib/vorn/system/pipes\n"
              "VORN_ACT_DIR=/usr/lib/vorn/actions\n"
              "VORN_PCONF_DIR=/usr/lib/vorn/system/pconfig\n"
              "VORNSYS=/var/vornsys\n"
              "VORNFQHN=Alpha.Example\n"
              "VORN_RCMD=ssh -x %s\n"
              "VORN_L=12\n"
              "VORN_BP=-3\n"
              "VORN_DBDELT=7\n"
              "VORN_DBCOMT=99\n");
}

TEST(Startup, BlankValuesGetDefaults)
{
    write_file(CFG, "VORNDBF=\nTMPDIR=\" \"\nVORNCAT=\nVORNFQHN=' '\nVORN_RCMD=\n");
    child_result r = in_child([] {
        init_base_config();
        return base_cfg.VORNDBF + "|" + base_cfg.TMPDIR + "|" + base_cfg.VORNCAT + "|" + base_cfg.VORNFQHN + "|" +
               base_cfg.VORN_RCMD;
    });
    // The gap between the two bars is VORNFQHN: a blank full name has no default in the record and
    // stays empty.
    EXPECT_EQ(r.value, "/usr/lib/vorn/database|/tmp|/usr/lib/vorn/lists||rcmd %s");
}

TEST(Startup, HostNameFileFillsAnUnsetFullName)
{
    // VORNCFG names the directory in which vorn.fqhn is looked up, so pointing it at /tmp makes
    // the next file the one that is read. Only its first line counts.
    write_file(CFG, "VORNCFG=/tmp\n");
    write_file("/tmp/vorn.fqhn", "alpha.d1\nsecond line\n");
    child_result r = in_child([] {
        init_base_config();
        return base_cfg.VORNFQHN + "|" + get_local_host_name();
    });
    EXPECT_EQ(r.value, "alpha.d1|alpha.d1");
}

// A value that does not fit a field is refused whole and named in a trace
// line written whatever the mask; one character less still fits.
TEST(Startup, ValueTooLongForItsFieldKeepsTheDefault)
{
    // The slash counts too: this value is exactly BASE_CFG_FIELD_MAX characters long, the next one
    // is one longer.
    const std::string fits = "/" + std::string(BASE_CFG_FIELD_MAX - 1, 'f');
    const std::string too_long = "/" + std::string(BASE_CFG_FIELD_MAX, 'x');
    write_file(CFG, "VORNCAT=" + too_long + "\nVORNCFG=" + fits + "\n");
    // "enable" sends traces to stderr with a mask of 0, so whatever appears there was written
    // regardless of the mask.
    setenv("VORN_DEBUG", "enable", 1);
    child_result r = in_child([] {
        init_base_config();
        return base_cfg.VORNCAT + "|" + base_cfg.VORNCFG;
    });
    // The variable is removed again so that children started later do not inherit the trace
    // setting.
    unsetenv("VORN_DEBUG");
    EXPECT_EQ(r.value, "/usr/lib/vorn/lists|" + fits);
    EXPECT_NE(r.err.find("VORNCAT"), std::string::npos) << r.err;
    // The value that just fits must not be reported, which shows that the limit itself is still
    // allowed.
    EXPECT_EQ(r.err.find("VORNCFG"), std::string::npos) << r.err;
}

TEST(Startup, FailingUtilityLeavesDefaults)
{
    write_file(CFG, "VORNCAT=/never/read\n");
    // A script that only fails takes the place of the utility that reports the configuration.
    write_file("/usr/lib/vorn/bin/vorn.uci", "#!/bin/sh\nexit 5\n", 0755);
    child_result r = in_child([] {
        int rc = init_base_config();
        return std::to_string(rc) + "|" + base_cfg.VORNCAT + "|" + base_cfg.VORNBIN;
    });
    // The start still returns 0, since the configuration file exists. VORNBIN has its default
    // here, unlike a start without the file, and /never/read does not get through.
    EXPECT_EQ(r.value, "0|/usr/lib/vorn/lists|/usr/lib/vorn/bin");
}

TEST(Startup, SecondCallOnlyResetsMaskAndShell)
{
    write_file(CFG, "VORNCAT=/first\n");
    child_result r = in_child([] {
        init_base_config();
        // The file changes between the two calls; a second reading would show up as /second in the
        // result.
        write_file(CFG, "VORNCAT=/second\n");
        umask(077);
        setenv("SHELL", "/bin/false", 1);
        int rc = init_base_config();
        // umask() can only report the mask by replacing it, so it is set to 0 to learn what
        // init_base_config() left behind.
        mode_t mask = umask(0);
        return std::to_string(rc) + "|" + base_cfg.VORNCAT + "|" + std::to_string(mask) + "|" + getenv("SHELL");
    });
    // The mask is printed in decimal, so octal 022 appears as 18 on both sides.
    EXPECT_EQ(r.value, "0|/first|" + std::to_string(022) + "|/bin/sh");
}

// One value of VORN_DEBUG with the stream and mask it should lead to. With to_stderr false, the
// stream is only required to be something other than stderr.
struct debug_case {
    const char* value;  // nullptr: VORN_DEBUG unset
    bool to_stderr;
    uint32_t mask;
};

void PrintTo(const debug_case& c, std::ostream* os)
{
    // The null case has to leave early, because a std::string must not be built from a null
    // pointer.
    if (c.value == nullptr) {
        *os << "unset";
        return;
    }
    std::string text = c.value;
    if (text.empty())
        text = "empty";
    // The empty text was replaced above, so there is a first character to look at. "\"all" is
    // shown as quote_all, which keeps it apart from plain all.
    if (text[0] == '"')
        text = "quote_" + text.substr(1);
    *os << text;
}

class StartupDebug : public ::testing::TestWithParam<debug_case> {};

TEST_P(StartupDebug, ChoosesStreamAndMask)
{
    const debug_case& c = GetParam();
    if (c.value != nullptr)
        setenv("VORN_DEBUG", c.value, 1);
    else
        unsetenv("VORN_DEBUG");
    child_result r = in_child([] {
        init_base_config();
        vtrace(TRACE_RUNNER, "runner line");
        vtrace(TRACE_ALWAYS, "always line");
        // The stream is compared inside the child, where its stderr pointer has meaning, and only
        // the verdict is passed out as text.
        return std::string(base_cfg.debug_stream == stderr ? "stderr" : "other") + "|" +
               std::to_string(base_cfg.debug_mask);
    });
    unsetenv("VORN_DEBUG");
    EXPECT_EQ(r.value, std::string(c.to_stderr ? "stderr" : "other") + "|" + std::to_string(c.mask));
    // A masked trace needs both the stream and its bit, whereas TRACE_ALWAYS needs just the
    // stream. With "enable" the mask is 0, so only the second line is written.
    bool runner_traces = c.to_stderr && (c.mask & TRACE_RUNNER);
    EXPECT_EQ(r.err.find("runner line\n") != std::string::npos, runner_traces) << r.err;
    EXPECT_EQ(r.err.find("always line\n") != std::string::npos, c.to_stderr) << r.err;
}

// A leading double quote is skipped. A number is read up to the first non-digit, so "2x" gives 2.
// "enable" and "enabled" choose stderr with an empty mask, while other words, an empty value and
// an unset variable leave tracing off stderr.
INSTANTIATE_TEST_SUITE_P(Values, StartupDebug,
                         ::testing::Values(debug_case{"\"all", true, 0xffffffffu},
                                           debug_case{"all", true, 0xffffffffu},
                                           debug_case{"12", true, 12},
                                           debug_case{"2x", true, 2},
                                           debug_case{"enable", true, 0},
                                           debug_case{"\"enabled", true, 0},
                                           debug_case{"yes", false, 0},
                                           debug_case{"", false, 0},
                                           debug_case{nullptr, false, 0}));

TEST(Ixerr, PrintsWhereAndWhatAndExits44)
{
    // ixerr() ends the process, so EXPECT_EXIT runs it in a separate one and checks exit code and
    // stderr. The pattern is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(ixerr("unicmd::retrieve_env()", "out==3"), ::testing::ExitedWithCode(IXERR_EXIT),
                "^unicmd::retrieve_env\\(\\): ixerr: out==3\n$");
}
