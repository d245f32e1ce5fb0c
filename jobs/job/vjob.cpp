// The job record: lookup, references, names and the job directory.
#include "job/vjob.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/base.h"
#include "base/shellquote.h"
#include "config/record_lookup.h"
#include "config/record_names.h"
#include "config/vorn_vars.h"
#include "runner/unicmd.h"

// Ties a job record to its sequence or domain, its machine's default values and its directory for
// logs. get_vjob() prefers an object already loaded; a new one merges the machine defaults and
// then loads its references. The held records and the ids stored under their keys are changed
// together, with a sequence taking precedence over a domain. make_log_path() builds the directory
// from the catalog setting and the job's name and creates it locally or through a remote command.
bool vjob_step_skipped(const char* value)
{
    return value == nullptr || strcmp(value, "N") == 0 || strcmp(value, "NO") == 0 || strcmp(value, "NONE") == 0;
}

vjob* vjob::get_vjob(const char* id)
{
    if (id == nullptr || *id == '\0')
        return new vjob(nullptr);
    // Expanding comes first so that short and full spellings of an id lead to the same loaded
    // object.
    const std::string full = pconfig::expand_id(id, GROUP);
    if (vjob* loaded = find_loaded_record<vjob>(full.c_str(), "vjob::get_vjob"))
        return loaded;
    return new vjob(full.c_str());
}

vjob::vjob(const char* id) : pconfig(id, GROUP), summary_(std::make_unique<vorn_summary>())
{
    // The defaults go in before the references are read, so load_references() works on the
    // completed set of values.
    merge_machine_defaults();
    load_references();
}

vjob::~vjob()
{
    take_record(domain_, static_cast<vdomain*>(nullptr));
    take_record(sequence_, static_cast<vsequence*>(nullptr));
}

void vjob::merge_machine_defaults()
{
    if (vorn_vars* machine = vorn_vars::get_vorn_vars(get_machine())) {
        merge(*machine, get_vars::MODE_DEFAULT);
        // The variables are a counted record too; the use obtained above is given back once its
        // values have been merged.
        pconfig::free_pconfig(machine);
    }
}

void vjob::load_references()
{
    // A sequence wins over a domain. Its key is rewritten with the loaded record's own id, and the
    // domain key is cleared so that the two cannot disagree.
    if (std::optional<std::string> id = get_ref_value(KEY_VSEQUENCE)) {
        take_record(sequence_, vsequence::get_vsequence(id->c_str()));
        set_ref_value(KEY_VSEQUENCE, sequence_->get_id());
        set_value(KEY_VDOMAIN, nullptr);
    } else if (std::optional<std::string> domain_id = get_ref_value(KEY_VDOMAIN)) {
        take_record(domain_, vdomain::get_vdomain(domain_id->c_str()));
        set_ref_value(KEY_VDOMAIN, domain_->get_id());
    }
}

void vjob::set_vsequence(vsequence* sequence)
{
    hold_record(sequence_, sequence);
    set_ref_value(KEY_VSEQUENCE, sequence != nullptr ? sequence->get_id() : nullptr);
    set_value(KEY_VDOMAIN, nullptr);
}

// VJOB_VSEQUENCE is left alone here, so while it names a sequence, load_references() still picks
// that one over this domain.
void vjob::set_vdomain(vdomain* domain)
{
    hold_record(domain_, domain);
    set_ref_value(KEY_VDOMAIN, domain != nullptr ? domain->get_id() : nullptr);
}

vsequence* vjob::get_vsequence()
{
    if (sequence_ == nullptr) {
        // Covers a key that was set after construction; without an id the result stays nullptr.
        const char* id = get_value(KEY_VSEQUENCE);
        if (id != nullptr && *id != '\0')
            load_references();
    }
    return sequence_;
}

void vjob::new_summary()
{
    // The old summary is destroyed here, so a pointer obtained earlier from get_summary() must not
    // be used afterwards.
    summary_ = std::make_unique<vorn_summary>();
}

const char* vjob::get_name() const
{
    const char* alt = get_value(KEY_ALTNAME);
    if (alt != nullptr && *alt != '\0')
        return alt;
    // This can be nullptr when neither name is set, which make_log_path() checks for.
    return get_value(KEY_NAME);
}

int vjob::make_log_path(std::string& out, const char* file, const char* machine)
{
    out.clear();
    const std::string host = machine != nullptr ? machine : (get_machine() != nullptr ? get_machine() : "");
    std::string catalog_dir;
    if (vorn_vars* vars = vorn_vars::get_vorn_vars(host.empty() ? nullptr : host.c_str())) {
        // The directory is copied into a string before the variables are given back, so it does
        // not depend on their lifetime.
        if (const char* dir = vars->get_vorncat())
            catalog_dir = dir;
        pconfig::free_pconfig(vars);
    }
    if (catalog_dir.empty())
        return 1;
    if (is_unnamed() != 0) {
        // The slash here and the one added before the file give "/v//log" for an unnamed job in
        // "/v", which names the same file as "/v/log". A job named "nightly" gives
        // "/v/nightly/log".
        job_dir_ = catalog_dir + "/";
    } else {
        const char* name = get_name();
        // The name is a directory below VORNCAT: one that could lead
        // elsewhere ("..", "/") is refused.
        if (name == nullptr || !valid_record_name(name) || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
            fprintf(stderr, "vjob: the job name '%s' cannot name a job directory\n", name != nullptr ? name : "");
            return 1;
        }
        job_dir_ = catalog_dir + "/" + name;
    }
    if (host.empty() || is_remote_host(host) == 0) {
        // A directory that already exists is the normal case after the first run. Other errors are
        // only reported: the path is still returned, and the caller notices when opening the file.
        if (mkdir(job_dir_.c_str(), 0755) != 0 && errno != EEXIST)
            fprintf(stderr, "vjob: cannot make the job directory '%s': %s\n", job_dir_.c_str(), strerror(errno));
    } else {
        unicmd runner;
        // The name is quoted because a shell on the other machine reads this command. Its messages
        // are discarded, since mkdir without -p complains about an existing directory, and its
        // exit status is not looked at.
        if (runner.run(host.c_str(), "mkdir -m 755 " + shell_quote(job_dir_) + " 2>/dev/null") == 0)
            runner.wait();
    }
    out = job_dir_ + "/" + (file != nullptr ? file : "");
    return 0;
}

bool vjob::get_promotion(int* type_out) const
{
    // The type is stored even when there is no promotion; the caller then receives -1 along with
    // false.
    if (type_out != nullptr)
        *type_out = promotion_type_;
    return promotion_type_ != -1;
}

int vjob::replace_machine_refs(const char* old_machine, const char* new_machine)
{
    // These keys hold references that may start with a machine name. They are handled one by one
    // here, and the base class then does its own part and supplies the result.
    for (const char* key : {KEY_VDOMAIN, KEY_VSEQUENCE, KEY_MAILTO, KEY_MAILFAIL, KEY_PRINTTO, KEY_PRINTFAIL,
                            KEY_RESOURCE1, KEY_RESOURCE2})
        replace_machine_ref(key, old_machine, new_machine);
    return pconfig::replace_machine_refs(old_machine, new_machine);
}
