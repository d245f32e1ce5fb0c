// Library start-up: process environment, trace stream and base configuration.
#include "base/base.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Shared by the whole library: init_base_config fills it, and get_local_host_name, for one, reads
// VORNFQHN from it.
base_config base_cfg;

namespace {

// Only the existence of this file is tested here. The values come from the output of
// BASECFG_COMMAND.
const char DEFAULT_CFG_FILE[] = "/etc/default/vorn.cfg";
const char BASECFG_COMMAND[] = "/usr/lib/vorn/bin/vorn.uci -basecfg 2>/dev/null";

const char DEFAULT_VORNDIR[] = "/usr/lib/vorn";
const char DEFAULT_VORNCFG[] = "/usr/lib/vorn/config";
const char DEFAULT_VORNCAT[] = "/usr/lib/vorn/lists";
const char DEFAULT_VORNDBF[] = "/usr/lib/vorn/database";
const char DEFAULT_VORNLOCK[] = "/usr/lib/vorn/system/locks";
const char DEFAULT_TMPDIR[] = "/tmp";
const char DEFAULT_VORNPIPE[] = "/usr/lib/vorn/system/pipes";
const char DEFAULT_VORN_ACT_DIR[] = "/usr/lib/vorn/actions";
const char DEFAULT_VORN_PCONF_DIR[] = "/usr/lib/vorn/system/pconfig";
const char DEFAULT_VORNSYS[] = "/usr/lib/vorn/system";
const char DEFAULT_VORNBIN[] = "/usr/lib/vorn/bin";
const char DEFAULT_VORN_RCMD[] = "rcmd %s";

// An empty text counts as blank too.
bool is_blank(const std::string& s)
{
    for (char c : s)
        if (!isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// VORN_DEBUG chooses where traces go and which features trace.
void choose_trace_stream()
{
    const char* value = getenv("VORN_DEBUG");
    if (value != nullptr) {
        // Skips an opening quote left in the value. A closing one does no harm, because the words
        // are compared by their beginning and strtoul stops at the first character that is no
        // digit.
        if (*value == '"')
            ++value;
        // Opens the stream with no feature bit set, whereas "all" sets every bit and a decimal
        // number is the mask itself: "5" sets bits 0 and 2.
        if (strncmp(value, "enable", 6) == 0) {
            base_cfg.debug_stream = stderr;
            base_cfg.debug_mask = 0;
            return;
        }
        if (strncmp(value, "all", 3) == 0) {
            base_cfg.debug_stream = stderr;
            base_cfg.debug_mask = ~0u;
            return;
        }
        if (isdigit(static_cast<unsigned char>(*value))) {
            base_cfg.debug_stream = stderr;
            base_cfg.debug_mask = static_cast<uint32_t>(strtoul(value, nullptr, 10));
            return;
        }
    }
    // Reached without VORN_DEBUG and also with a value that matches none of the forms above.
    base_cfg.debug_stream = fopen("/dev/null", "w");
}

// Limits the value to the range of the field instead of letting it wrap: "3000000000" gives
// 2147483647. Text without a leading number gives 0.
int32_t to_int32(const std::string& text)
{
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Ties a setting's name to the member that holds it, so that a new text setting needs only a row
// in the table and no code in store_setting.
struct text_key {
    const char* name;
    std::string base_config::*field;
};
// VORNLOCK has no row because init_base_config derives it from VORNSYS.
const text_key TEXT_KEYS[] = {
    {"VORNDBF", &base_config::VORNDBF},
    {"TMPDIR", &base_config::TMPDIR},
    {"VORNDIR", &base_config::VORNDIR},
    {"VORNBIN", &base_config::VORNBIN},
    {"VORNCAT", &base_config::VORNCAT},
    {"VORNCFG", &base_config::VORNCFG},
    {"VORNPIPE", &base_config::VORNPIPE},
    {"VORN_ACT_DIR", &base_config::VORN_ACT_DIR},
    {"VORN_PCONF_DIR", &base_config::VORN_PCONF_DIR},
    {"VORNSYS", &base_config::VORNSYS},
    {"VORNFQHN", &base_config::VORNFQHN},
    {"VORN_RCMD", &base_config::VORN_RCMD},
};
struct number_key {
    const char* name;
    int32_t base_config::*field;
};
const number_key NUMBER_KEYS[] = {
    {"VORN_L", &base_config::VORN_L},
    {"VORN_BP", &base_config::VORN_BP},
    {"VORN_DBDELT", &base_config::VORN_DBDELT},
    {"VORN_DBCOMT", &base_config::VORN_DBCOMT},
};

// One NAME=value line of `vorn.uci -basecfg`. A text that does not fit a
// field is refused as a whole rather than cut: a shortened path or command
// would silently name something else.
void store_setting(const std::string& name, const std::string& value)
{
    for (const text_key& key : TEXT_KEYS) {
        if (name != key.name)
            continue;
        if (value.size() > BASE_CFG_FIELD_MAX) {
            vtrace(TRACE_ALWAYS, "init_base_config: value of %s is longer than %zu characters, ignored",
                   key.name, BASE_CFG_FIELD_MAX);
            // The field keeps what it held before, normally the default set by init_base_config.
            return;
        }
        base_cfg.*key.field = value;
        return;
    }
    // A name found in neither table is ignored without a message.
    for (const number_key& key : NUMBER_KEYS) {
        if (name == key.name) {
            base_cfg.*key.field = to_int32(value);
            return;
        }
    }
}

// Runs the command and hands each NAME=value line to store_setting. If it cannot be started or
// prints nothing, the defaults already in base_cfg stay.
void read_base_configuration()
{
    FILE* out = popen(BASECFG_COMMAND, "r");
    if (out == nullptr)
        return;
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    // getline allocates the buffer and enlarges it as needed. The same buffer serves every line,
    // so it is freed once, after the loop.
    while ((length = getline(&line, &capacity, out)) > 0) {
        std::string text(line, static_cast<size_t>(length));
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Split at the first '=', so a value may hold more of them: "A=b=c" gives the name "A" and
        // the value "b=c". Lines without '=' are skipped.
        size_t eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        store_setting(text.substr(0, eq), text.substr(eq + 1));
    }
    free(line);
    pclose(out);
}

// Takes the host name from the first line of vorn.fqhn in the configuration directory. A missing
// or empty file leaves VORNFQHN as it is.
void read_fqhn_file()
{
    std::string path = base_cfg.VORNCFG + "/vorn.fqhn";
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return;
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length = getline(&line, &capacity, f);
    fclose(f);
    if (length <= 0) {
        // getline may have allocated the buffer even when it read nothing.
        free(line);
        return;
    }
    std::string name(line, static_cast<size_t>(length));
    free(line);
    // back() is valid here because length is greater than 0.
    if (name.back() == '\n')
        name.pop_back();
    if (name.size() > BASE_CFG_FIELD_MAX) {
        vtrace(TRACE_ALWAYS, "init_base_config: first line of %s is longer than %zu characters, ignored",
               path.c_str(), BASE_CFG_FIELD_MAX);
        return;
    }
    base_cfg.VORNFQHN = name;
}

void set_if_blank(std::string& field, const char* fallback)
{
    if (is_blank(field))
        field = fallback;
}

}  // namespace

// Gives 1 when the configuration file does not exist, with the defaults below in place, and 0
// otherwise. cfg_file may be null, which selects the default path.
int init_base_config(const char* cfg_file)
{
    // Files created from here on get no write permission for group and others: a requested 0666
    // becomes 0644.
    umask(022);
    setenv("SHELL", "/bin/sh", 1);
    // VORNDBF doubles as the mark that the configuration was set up. Later calls only renew the
    // umask and SHELL and give 0, whatever the first call gave.
    if (!base_cfg.VORNDBF.empty())
        return 0;

    // Comes before the settings are read, because store_setting reports refused values through
    // vtrace. A stream the program has already chosen is kept.
    if (base_cfg.debug_stream == nullptr)
        choose_trace_stream();

    const char* path = cfg_file != nullptr ? cfg_file : DEFAULT_CFG_FILE;

    // Set before the command runs, so that a setting missing from its output keeps its default.
    base_cfg.VORNDIR = DEFAULT_VORNDIR;
    base_cfg.VORNCFG = DEFAULT_VORNCFG;
    base_cfg.VORNCAT = DEFAULT_VORNCAT;
    base_cfg.VORNDBF = DEFAULT_VORNDBF;
    base_cfg.VORNLOCK = DEFAULT_VORNLOCK;
    base_cfg.TMPDIR = DEFAULT_TMPDIR;
    base_cfg.VORNPIPE = DEFAULT_VORNPIPE;
    base_cfg.VORN_ACT_DIR = DEFAULT_VORN_ACT_DIR;
    base_cfg.VORN_PCONF_DIR = DEFAULT_VORN_PCONF_DIR;
    base_cfg.VORNSYS = DEFAULT_VORNSYS;

    if (access(path, F_OK) != 0)
        return 1;

    read_base_configuration();

    // A line such as "TMPDIR=" replaces the default with an empty text, so these fields are
    // checked again after reading.
    set_if_blank(base_cfg.VORNDBF, DEFAULT_VORNDBF);
    set_if_blank(base_cfg.TMPDIR, DEFAULT_TMPDIR);
    set_if_blank(base_cfg.VORNDIR, DEFAULT_VORNDIR);
    set_if_blank(base_cfg.VORNCAT, DEFAULT_VORNCAT);
    set_if_blank(base_cfg.VORNCFG, DEFAULT_VORNCFG);
    set_if_blank(base_cfg.VORNBIN, DEFAULT_VORNBIN);
    // There is no default host name. Blanks are reduced to the empty text, which both the test
    // below and get_local_host_name take as not configured.
    if (is_blank(base_cfg.VORNFQHN))
        base_cfg.VORNFQHN.clear();
    set_if_blank(base_cfg.VORN_RCMD, DEFAULT_VORN_RCMD);

    // Follows the VORNSYS just read: "/srv/v" gives "/srv/v/locks".
    base_cfg.VORNLOCK = base_cfg.VORNSYS + "/locks";
    if (base_cfg.VORNLOCK.size() > BASE_CFG_FIELD_MAX) {
        vtrace(TRACE_ALWAYS, "init_base_config: VORNSYS too long for VORNLOCK, default kept");
        base_cfg.VORNLOCK = DEFAULT_VORNLOCK;
    }

    // Has to come after VORNCFG has its final value, since the path of the file is built from it.
    if (base_cfg.VORNFQHN.empty())
        read_fqhn_file();
    return 0;
}
