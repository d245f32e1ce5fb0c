// The operation object: the factory, construction and loading, the
// resources and their device objects, and the plain accessors.
#include "archop/archop.h"

#include <cstdlib>

#include "archop/texts.h"
#include "base/base.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "job/vjob.h"
#include "logger/logger.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "resource/resource.h"
#include "summary/vorn_summary.h"

using namespace archop_text;

namespace {

// Indexed by maker_kind. An entry stays nullptr until set_maker fills it, and make() then returns
// nullptr for its operation words.
archop::maker makers[3] = {};

bool is_word(const char* value, const char* word) { return value != nullptr && std::string(value) == word; }

}  // namespace

void archop::set_maker(maker_kind kind, maker fn) { makers[kind] = fn; }

// Picks the maker by the job's operation word, fills in the ids and lists, then loads. The caller
// owns the result and must delete it.
archop* archop::make(vjob* job, vorn_summary* summary) {
    if (job == nullptr) return nullptr;
    const char* word = job->get_value(vjob::KEY_OPERATION);
    maker fn = nullptr;
    if (is_word(word, BACKUP))
        fn = makers[MAKE_BACKUP];
    else if (is_word(word, VERIFY) || is_word(word, LISTING))
        fn = makers[MAKE_LISTING];
    else if (is_word(word, RESTORE))
        fn = makers[MAKE_RESTORE];
    if (fn == nullptr) return nullptr;

    vsequence* sequence = job->get_vsequence();
    vdomain* domain = job->get_vdomain();
    // The job's own domain wins; the sequence's domain is used only when the job has none.
    if (domain == nullptr && sequence != nullptr) domain = sequence->get_vdomain();
    archop* op = fn(domain, summary);
    if (op == nullptr) return nullptr;
    op->job_ = job;
    op->sequence_ = sequence;
    // The ids, domain name and lists are set before load(), so the load_job, load_sequence and
    // load_domain overrides can already read them.
    record_ids(job, op->job_id_, op->job_desc_);
    if (sequence != nullptr) record_ids(sequence, op->sequence_id_, op->sequence_desc_);
    if (domain != nullptr) {
        record_ids(domain, op->domain_id_, op->domain_desc_);
        const char* name = domain->get_value(pconfig::KEY_NAME);
        op->domain_name_ = !domain->is_unnamed() && name != nullptr ? name : "";
        op->include_list_ = domain->get_include_list();
        op->exclude_list_ = domain->get_exclude_list();
    }
    if (op->load(domain, sequence, job) != 0) {
        delete op;
        return nullptr;
    }
    return op;
}

// The leaf's constructor has not run yet, so op_kind_ is still OP_KIND_NONE when the summary entry
// receives it. Without a domain, env_ stays nullptr here.
archop::archop(vdomain* domain, vorn_summary* summary) : machine_(get_local_host_name()), summary_(summary) {
    init_base_config();
    clear_label(label_);
    clear_label(first_label_);
    for (archive_label& l : medium_labels_) clear_label(l);
    if (summary_ != nullptr) {
        summary_->next_entry();
        summary_->set_operation(op_kind_);
    }
    if (domain != nullptr) {
        env_ = pconfig::get_pconfig(nullptr);
        env_->merge(*domain, 0);
        derive_env();
    }
    make_pipes();
}

// The device objects go before the resources they were built from. Each release here gives back
// the reference that set_resource took.
archop::~archop() {
    remove_env_script();
    remove_list_files();
    pconfig::free_pconfig(env_);
    if (changer_ != nullptr) changer_->release();
    for (auto& u : utils_) u.reset();
    remove_pipes();
    for (resource*& r : resources_)
        if (r != nullptr) r->release();
    if (vars_ != nullptr) pconfig::free_pconfig(vars_);
}

// The first step that fails ends the loading with 1, and later steps do not run. The machine is
// set first, so the load overrides see the domain's host in machine_.
int archop::load(vdomain* domain, vsequence* sequence, vjob* job) {
    if (domain != nullptr) {
        const char* host = domain->get_machine();
        set_machine(host);
    }
    if (job != nullptr && load_job(job) != 0) return 1;
    if (sequence != nullptr && load_sequence(sequence) != 0) return 1;
    if (domain != nullptr && load_domain(domain) != 0) return 1;
    if (job != nullptr) {
        // These settings come after the overrides and so win over them. A false or missing
        // VJOB_USE_CHANGER leaves use_changer_ as it was, while media_loaded_ and
        // catalog_disabled_ are overwritten either way.
        if (pconfig::is_true(job->get_value("VJOB_USE_CHANGER"))) use_changer_ = 1;
        if (const char* list = job->get_value("VJOB_MEDIALIST")) set_media_list(list);
        if (const char* n = job->get_value(vjob::KEY_EXPECT_VOLS)) expected_volumes_ = atoi(n);
        media_loaded_ = pconfig::is_true(job->get_value(vjob::KEY_MEDIA_LOADED));
        catalog_disabled_ = pconfig::is_true(job->get_value("VJOB_CATDISABLE"));
    }
    return 0;
}

int archop::set_resource(resource* r, int slot) {
    if (slot < 0 || slot >= SLOTS) return 1;
    if (r == nullptr && slot == 0) {
        the_logger.log(2, "%s", PRIMARY_REQUIRED);
        error_->prefix(PRIMARY_REQUIRED);
        return 1;
    }
    if (resources_[slot] != nullptr) resources_[slot]->release();
    // The cached device object belongs to the old resource; get_util builds a new one for the new
    // resource on its next call.
    utils_[slot].reset();
    resources_[slot] = r;
    if (r != nullptr) r->retain();
    return 0;
}

// Builds the device object on first use and keeps it. The mode, machine and bootable flag are read
// at that moment, so op_kind_, set_machine and set_bootable must be settled before the first call.
// Only a backup opens for writing.
archutil* archop::get_util(int slot) {
    if (slot < 0 || slot >= SLOTS || resources_[slot] == nullptr) return nullptr;
    if (!utils_[slot]) {
        const int mode = op_kind_ == OP_KIND_BACKUP ? ARCHUTIL_WRITE : ARCHUTIL_READ;
        utils_[slot] = std::make_unique<archutil>(resources_[slot], mode, machine_.c_str(), bootable_);
    }
    return utils_[slot].get();
}

void archop::set_first_label(const archive_label* label) {
    if (label != nullptr)
        first_label_ = *label;
    else
        clear_label(first_label_);
}

// A type of -1 means that no promotion is asked for. Both outputs are written even then, and a
// nullptr output is skipped.
int archop::get_promotion(int* type_out, int* overwrite_out) const {
    if (type_out != nullptr) *type_out = promotion_type_;
    if (overwrite_out != nullptr) *overwrite_out = promotion_overwrite_;
    return promotion_type_ != -1 ? 1 : 0;
}

void archop::set_promotion(int type, int overwrite) {
    promotion_type_ = type;
    promotion_overwrite_ = overwrite;
}

void archop::em() {
    for (int slot = 0; slot < SLOTS; ++slot) {
        if (resources_[slot] == nullptr) continue;
        vtrace(TRACE_ALWAYS, EJECTING, slot);
        // The check above guarantees that get_util returns an object here; it is made now if the
        // slot was not used before.
        get_util(slot)->unload();
    }
}

void archop::set_machine(const char* name) {
    // A null or empty name and any name of "localhost" become the real local host name, so
    // machine_ is not left empty by a missing host.
    machine_ = name == nullptr || *name == '\0' || same_host(name, "localhost") ? get_local_host_name() : name;
    if (summary_ != nullptr) summary_->set_machine(machine_.c_str());
}

const char* archop::list_machine(bool on_resource_machine) const {
    if (on_resource_machine && resources_[0] != nullptr && resources_[0]->get_machine() != nullptr)
        return resources_[0]->get_machine();
    return machine_.c_str();
}

// Each call with a summary starts another entry in it, even when it is the summary already in use.
void archop::set_summary(vorn_summary* summary) {
    summary_ = summary;
    if (summary_ != nullptr) {
        summary_->next_entry();
        summary_->set_operation(op_kind_);
    }
}

void archop::set_media_list(const char* text) {
    media_list_ = text != nullptr ? text : "";
    // An empty text still counts as a media list, with the cursor at 0; only nullptr gives npos,
    // which means no list.
    media_cursor_ = text != nullptr ? 0 : std::string::npos;
}

void archop::set_reference_time(time_t t, int four_digit_year) {
    reference_time_ = t;
    four_digit_year_ = four_digit_year;
}

void archop::record_ids(const pconfig* record, std::string& id_out, std::string& desc_out) {
    const char* name = record->get_value(pconfig::KEY_NAME);
    const char* machine = record->get_value(pconfig::KEY_MACH);
    const char* desc = record->get_value(pconfig::KEY_DESC);
    // Machine "alpha" and name "daily" give "alpha:daily"; without a machine the id is ":daily",
    // and without a name it is empty whatever the machine.
    id_out = name != nullptr ? std::string(machine ? machine : "") + ":" + name : "";
    desc_out = desc != nullptr ? desc : "";
}

void archop::set_catalog_prefix(const char* text) {
    // "weekly" is kept as "weekly/", while null or empty text gives an empty prefix without a
    // slash.
    catalog_prefix_ = text != nullptr && *text != '\0' ? std::string(text) + "/" : "";
}

void archop::set_symlink_adjust(const char* text) {
    // nullptr means that no adjustment is set; an empty text is kept as a set but empty value.
    symlink_adjust_ = text != nullptr ? std::make_unique<std::string>(text) : nullptr;
}
