/*
 * Stores a machine's system sequence together with the domain it covers, and builds the full ids
 * both are looked up by. A sequence already stored ends the work at once; otherwise the domain is
 * saved first, unless it is stored, and then the sequence that refers to it.
 */
#include "records/system_sequence.h"

#include "records/vdomain.h"
#include "records/vsequence.h"

namespace {

// Pseudo file systems of the kernel: their files are no data of the
// machine, and reading them whole never ends (/proc/kcore).
constexpr const char* KERNEL_VIEWS = "/proc /sys";
constexpr const char* DOMAIN_DESC = "System Files";
constexpr const char* SEQUENCE_DESC = "Onsite Backups of the System Files";

}  // namespace

std::string system_sequence_id(const std::string& machine)
{
    return machine + ":" + vsequence::GROUP + "/" + SYSTEM_SEQUENCE_NAME;
}

std::string system_domain_id(const std::string& machine)
{
    return machine + ":" + vdomain::GROUP + "/" + SYSTEM_DOMAIN_NAME;
}

int make_system_sequence(const std::string& machine, bool& made)
{
    made = false;
    vsequence* sequence = vsequence::get_vsequence(system_sequence_id(machine).c_str());
    if (sequence->is_persistent() != 0) {
        pconfig::free_pconfig(sequence);
        return 0;
    }
    int status = 0;
    vdomain* domain = vdomain::get_vdomain(system_domain_id(machine).c_str());
    if (domain->is_persistent() == 0) {
        // A record made with an id does not take these in its constructor, so they are asked for
        // here.
        domain->take_own_defaults();
        // What the machine's variables set for every domain stays theirs.
        if (domain->get_value(vdomain::KEY_EXCLUDE) == nullptr)
            domain->set_value(vdomain::KEY_EXCLUDE, KERNEL_VIEWS);
        if (domain->get_value(vdomain::KEY_EXCL_F) == nullptr)
            domain->set_value(vdomain::KEY_EXCL_F, SYSTEM_EXCLUDE_FILE);
        domain->set_value(pconfig::KEY_DESC, DOMAIN_DESC);
        status |= domain->save();
    }
    // After a failed domain save the sequence is not stored, so it never refers to a domain
    // missing from disk.
    if (status == 0) {
        sequence->set_vdomain(domain);
        sequence->set_value(pconfig::KEY_DESC, SEQUENCE_DESC);
        status |= sequence->save();
        made = status == 0;
    }
    // The sequence holds a use of its own from set_vdomain(), so the one taken here is given back
    // separately.
    pconfig::free_pconfig(domain);
    pconfig::free_pconfig(sequence);
    return status != 0 ? 1 : 0;
}
