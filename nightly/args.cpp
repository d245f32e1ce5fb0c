// The runner's command line: prefix options, the selector of the job, and
// the legacy job options of the -S, -D and bare forms.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "base/strutil.h"
#include "config/get_vars.h"
#include "config/vorn_vars.h"
#include "job/vjob.h"
#include "nightly_state.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"
#include "texts.h"

using namespace nightly_text;

// The callback reads this global directly, while parse_nightly_args fills the state it is handed,
// so a run sees the parsed modes and job only when this object was the one passed in.
nightly_state the_nightly;

namespace {

// Compares no more than strlen(prefix) characters, and strncmp stops at the end of word, so a word
// shorter than the prefix does not match and is not read past its end.
bool starts_with(const char* word, const char* prefix)
{
    return strncmp(word, prefix, strlen(prefix)) == 0;
}

// The word must equal a table entry exactly, case included; an unknown or empty word returns
// current and raises no error. FILES1 and INTERACTIVE give the same mode.
int display_mode_word(const char* word, int current)
{
    static const struct {
        const char* word;
        int mode;
    } modes[] = {{"NONE", DISPLAY_NONE}, {"STATUS1", DISPLAY_STATUS}, {"FILES1", DISPLAY_FILES},
                 {"INTERACTIVE", DISPLAY_FILES}};
    for (const auto& m : modes)
        if (strcmp(word, m.word) == 0)
            return m.mode;
    return current;
}

int ask_mode_word(const char* word, int current)
{
    static const struct {
        const char* word;
        int mode;
    } modes[] = {{"ANY", ASK_ANY}, {"LESS", ASK_LESS}, {"NEVER", ASK_NEVER}, {"BG", ASK_BG}};
    for (const auto& m : modes)
        if (strcmp(word, m.word) == 0)
            return m.mode;
    return current;
}

// An option whose word would lie past the end of the line.
int missing_word(const nightly_state& state, const char* option)
{
    fprintf(stderr, NEEDS_WORD, state.program_name.c_str(), option);
    return PARSE_USAGE;
}

// A new job of name joined to sequence (whose use stays the caller's).
vjob* new_job_of(const char* name, vsequence* sequence)
{
    vjob* job = vjob::get_vjob(nullptr);
    if (name != nullptr)
        job->set_value(pconfig::KEY_NAME, name);
    job->set_vsequence(sequence);
    return job;
}

// The resource of a cfg.cron pair as machine:name, the local host for an
// empty machine; nothing for an unset or empty resource.
void take_cfg_resource(const get_vars& cfg, const char* machine_key, const char* resource_key, vjob* job,
                       const char* job_key)
{
    const char* resource = cfg.get_variable(resource_key);
    if (resource == nullptr || *resource == '\0')
        return;
    const char* machine = cfg.get_variable(machine_key);
    // An empty machine counts as unset. Resource tape0 with machine srv gives srv:tape0; without a
    // machine, on a host named alpha, it gives alpha:tape0.
    const std::string host = machine != nullptr && *machine != '\0' ? machine : get_local_host_name();
    job->set_value(job_key, (host + ":" + resource).c_str());
}

}  // namespace

void print_usage(const nightly_state& state)
{
    const char* p = state.program_name.c_str();
    // The text may name the program at most six times: a seventh %s would read an argument that is
    // not passed.
    fprintf(stderr, USAGE, p, p, p, p, p, p);
}

// Prefix options are consumed up to the first word that is none of them, and that word chooses the
// form. Stored and scheduled jobs are finished here; the other forms make a new job and leave the
// remaining words to convert_cmdline, whose non-zero results all become PARSE_USAGE. Objects put
// into state before a failure stay there.
int parse_nightly_args(nightly_state& state, int argc, char** argv)
{
    if (argc <= 1)
        return PARSE_USAGE;
    const char* resource = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        const char* word = argv[i];
        if (starts_with(word, OPT_DISPLAY_MODE)) {
            // A display option also puts the ask mode back to ANY, so an ask option counts only
            // when it follows the last display option.
            state.ask_mode = ASK_ANY;
            state.display_mode = display_mode_word(word + strlen(OPT_DISPLAY_MODE), state.display_mode);
        } else if (starts_with(word, OPT_ASK_MODE)) {
            state.ask_mode = ask_mode_word(word + strlen(OPT_ASK_MODE), state.ask_mode);
        } else if (strcmp(word, OPT_RESOURCE) == 0) {
            if (i + 1 >= argc)
                return missing_word(state, word);
            // Only remembered here, since the job is not known until the selector is read; the job
            // and scheduled forms apply it.
            resource = argv[++i];
        } else if (starts_with(word, OPT_MEDIA_LIST)) {
            state.media_list = word + strlen(OPT_MEDIA_LIST);
        } else {
            break;
        }
    }
    if (i >= argc)
        return convert_cmdline(state, argc, argv, 3) != 0 ? PARSE_USAGE : PARSE_OK;

    const char* selector = argv[i];
    // A word that is none of these four is the first legacy option and needs no id after it.
    const bool takes_id = strcmp(selector, SEL_SEQUENCE) == 0 || strcmp(selector, SEL_DOMAIN) == 0 ||
                          strcmp(selector, SEL_JOB) == 0 || strcmp(selector, SEL_SCHEDULED) == 0;
    if (takes_id && i + 1 >= argc)
        return missing_word(state, selector);

    if (strcmp(selector, SEL_SEQUENCE) == 0) {
        vsequence* sequence = vsequence::get_vsequence(pconfig::expand_id(argv[i + 1], vsequence::GROUP).c_str());
        state.job = new_job_of(SEQ_JOB_NAME, sequence);
        // The job is already joined to the sequence, so the use taken above can be given back.
        pconfig::free_pconfig(sequence);
        return convert_cmdline(state, argc, argv, i + 2) != 0 ? PARSE_USAGE : PARSE_OK;
    }
    if (strcmp(selector, SEL_DOMAIN) == 0) {
        vdomain* domain = vdomain::get_vdomain(pconfig::expand_id(argv[i + 1], vdomain::GROUP).c_str());
        // A domain is attached to a sequence, not directly to a job, so a new sequence carries it.
        // This one stays in state and is not freed here.
        state.sequence = vsequence::get_vsequence(nullptr);
        state.sequence->set_value(pconfig::KEY_NAME, DOM_JOB_NAME);
        state.sequence->set_vdomain(domain);
        pconfig::free_pconfig(domain);
        state.job = new_job_of(DOM_JOB_NAME, state.sequence);
        return convert_cmdline(state, argc, argv, i + 2) != 0 ? PARSE_USAGE : PARSE_OK;
    }
    if (strcmp(selector, SEL_JOB) == 0) {
        state.job = vjob::get_vjob(argv[i + 1]);
        // An unknown id shows in is_persistent, not in a null pointer. The check comes before the
        // resource is set, so that only a stored job is changed.
        if (state.job->is_persistent() == 0) {
            fprintf(stderr, UNKNOWN_JOB, state.program_name.c_str(), argv[i + 1]);
            return PARSE_NOT_STORED;
        }
        if (resource != nullptr)
            state.job->set_value(vjob::KEY_RESOURCE1, resource);
        return PARSE_OK;
    }
    if (strcmp(selector, SEL_SCHEDULED) == 0) {
        state.scheduled_job = scheduledjob::get_scheduledjob(argv[i + 1]);
        if (state.scheduled_job->is_persistent() == 0) {
            fprintf(stderr, UNKNOWN_SCHEDULED, state.program_name.c_str(), argv[i + 1]);
            return PARSE_NOT_STORED;
        }
        if (resource != nullptr)
            state.scheduled_job->set_job_value(vjob::KEY_RESOURCE1, resource);
        pick_scheduled_type(state);
        return PARSE_OK;
    }

    // The legacy form: a domain of its own below the one legacy sequence.
    state.domain = vdomain::get_vdomain(nullptr);
    state.sequence = vsequence::get_vsequence(format_text(LEGACY_SEQUENCE, get_local_host_name().c_str()).c_str());
    state.sequence->set_vdomain(state.domain);
    state.job = new_job_of(nullptr, state.sequence);
    // Starts at i, not i + 2: the word that matched no selector is itself an option.
    return convert_cmdline(state, argc, argv, i) != 0 ? PARSE_USAGE : PARSE_OK;
}

// Finds the configuration file, sets resources and defaults, then lets the words from start on
// override the defaults. Returns 1 for a bad or incomplete line, 2 without a configuration file or
// job, and 3 for -b without state.domain. What was set before a failing word stays set.
int convert_cmdline(nightly_state& state, int argc, char** argv, int start)
{
    const char* program = state.program_name.c_str();
    if (argc <= 1) {
        fprintf(stderr, TOO_FEW_ARGS, argc);
        return 1;
    }
    std::string cfg_file;
    // Searches from the first word, not from start, because the file is read before the options
    // are handled. The first -c wins. The bound keeps argv[i + 1] inside the line and leaves a
    // trailing -c to the option loop.
    for (int i = 1; i < argc - 1; ++i) {
        if (strcmp(argv[i], "-c") == 0) {
            cfg_file = argv[i + 1];
            break;
        }
    }
    if (cfg_file.empty()) {
        vorn_vars* local = vorn_vars::get_vorn_vars(nullptr);
        // The path is built before local is freed, so dir is not used after that.
        const char* dir = local != nullptr ? local->get_vorncfg() : nullptr;
        if (dir != nullptr)
            cfg_file = format_text(CFG_CRON, dir);
        pconfig::free_pconfig(local);
        // Only the default path is tested for existence; a file named with -c is taken as given.
        if (cfg_file.empty() || access(cfg_file.c_str(), F_OK) != 0) {
            fprintf(stderr, NO_CFG_CRON);
            return 2;
        }
    }
    vjob* job = state.job;
    if (job == nullptr) {
        fprintf(stderr, NO_JOB_AVAILABLE, program);
        return 2;
    }

    get_vars cfg;
    cfg.set_file(cfg_file);
    cfg.get_variables();
    take_cfg_resource(cfg, CF_RESMACH1, CF_RESOURCE1, job, vjob::KEY_RESOURCE1);
    take_cfg_resource(cfg, CF_RESMACH2, CF_RESOURCE2, job, vjob::KEY_RESOURCE2);

    // The legacy form is the one that sets state.domain while parsing. Its include is the current
    // directory unless -b replaces it below.
    if (state.domain != nullptr)
        state.domain->set_value(vdomain::KEY_INCLUDE, CURRENT_DIR);
    job->set_value(vjob::KEY_BACKUP, NONE);
    job->set_value(vjob::KEY_VERIFY, NONE);
    job->set_value(vjob::KEY_MAILTO, "");
    job->set_value(KEY_INDEX, NO);
    vtrace(TRACE_CONFIG, TRACE_MAILTO_DEFAULT);

    static const struct {
        const char* word;
        const char* backup;
        const char* verify;
    } types[] = {
        {"-m", MASTER, NONE},       {"-r", MASTER, NONE},           {"-M", MASTER, LEVEL1},
        {"-R", MASTER, LEVEL1},     {"-MB", MASTER, BIT_LEVEL},     {"-RB", MASTER, BIT_LEVEL},
        {"-i", DIFFERENTIAL, NONE}, {"-I", DIFFERENTIAL, LEVEL1},   {"-IB", DIFFERENTIAL, BIT_LEVEL},
    };
    for (int i = start; i < argc; ++i) {
        const char* word = argv[i];
        bool is_type = false;
        // Backup and verify are set together, so the last type word decides both: -I followed by
        // -m ends as MASTER with NONE, and no LEVEL1 is left over.
        for (const auto& t : types) {
            if (strcmp(word, t.word) == 0) {
                job->set_value(vjob::KEY_BACKUP, t.backup);
                job->set_value(vjob::KEY_VERIFY, t.verify);
                is_type = true;
            }
        }
        if (is_type)
            continue;
        const bool takes_word =
            strcmp(word, "-c") == 0 || strcmp(word, "-n") == 0 || strcmp(word, "-d") == 0 || strcmp(word, "-b") == 0;
        // This one check covers the four options that take a word, so the ++i steps below cannot
        // run past the line.
        if (takes_word && i + 1 >= argc) {
            fprintf(stderr, NEEDS_WORD, program, word);
            return 1;
        }
        if (strcmp(word, "-c") == 0) {
            // The file was read before this loop; its name is stepped over so that it is not taken
            // for an option.
            ++i;
        } else if (strcmp(word, "-n") == 0) {
            job->set_value(vjob::KEY_MAILTO, argv[++i]);
            vtrace(TRACE_CONFIG, TRACE_MAILTO, argv[i]);
        } else if (strcmp(word, "-d") == 0) {
            fprintf(stderr, IGNORING_DIAG);
            ++i;
        } else if (strcmp(word, "-x") == 0) {
            job->set_value(KEY_INDEX, YES);
        } else if (strcmp(word, "-b") == 0) {
            // The -S and -D forms leave state.domain unset, so -b cannot change a domain that was
            // only referred to by its id.
            if (state.domain == nullptr) {
                fprintf(stderr, CANT_MODIFY_DOMAIN, program);
                return 3;
            }
            state.domain->set_value(vdomain::KEY_INCLUDE, argv[++i]);
        } else {
            fprintf(stderr, UNKNOWN_OPTION, program, word);
            return 1;
        }
    }
    return 0;
}
