// Host utilities: the local host's name, system id and run level, and the
// comparison of machine names.
#include "base/base.h"
#include "base/strutil.h"

#include <netdb.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Host and system names the system reports are cut at this length.
constexpr size_t HOST_NAME_MAX_LEN = 99;

// Works on its own copy, so the caller's name keeps its case.
std::string lower(std::string s)
{
    return to_lower_in_place(s);
}

// Host part and domain of a machine name, split at its first '.'.
void split_name(const std::string& name, std::string& host, std::string& domain)
{
    // "alpha.x.y" gives host "alpha" and domain "x.y". A name without a dot leaves the domain
    // empty, which the comparisons below take as not given rather than as a domain of its own.
    size_t dot = name.find('.');
    if (dot == std::string::npos) {
        host = name;
        domain.clear();
    } else {
        host = name.substr(0, dot);
        domain = name.substr(dot + 1);
    }
}

std::string domain_of(const std::string& name)
{
    std::string host, domain;
    split_name(name, host, domain);
    return domain;
}

// Asks the resolver for the canonical name of a short one. When the lookup fails or brings no
// name, the short name comes back as it was given, without lower-casing.
std::string official_name(const std::string& short_name)
{
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(short_name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return short_name;
    // Copied before freeaddrinfo, which releases the memory ai_canonname points to.
    std::string name = found->ai_canonname != nullptr ? found->ai_canonname : "";
    freeaddrinfo(found);
    if (name.empty())
        return short_name;
    return lower(name);
}

// The word that follows "run-level" in a `who -r` line; on systems whose
// line starts with that word it is also the third blank-separated word.
bool run_level_word(const std::string& line, std::string& word)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isspace(static_cast<unsigned char>(line[i])))
            ++i;
        size_t start = i;
        while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    // The bound w + 1 keeps a "run-level" at the very end of the line from reading past the last
    // word. "run-level 3 last=S" gives "3".
    for (size_t w = 0; w + 1 < words.size(); ++w) {
        if (words[w] == "run-level") {
            word = words[w + 1];
            return true;
        }
    }
    if (words.size() < 3)
        return false;
    word = words[2];
    return true;
}

}  // namespace

// Lower-cased names to compare, "localhost" standing for the reference
// (the local host without one); true when they are equal already.
static bool compared_names(const std::string& a, const std::string& b, const char* reference,
                           std::string& ref, std::string& na, std::string& nb)
{
    ref = reference != nullptr ? lower(reference) : lower(get_local_host_name());
    na = lower(a);
    nb = lower(b);
    // The replacement comes before the comparison, so "localhost" and the reference's own name
    // count as equal at once. The callers use the changed na and nb for their further tests.
    if (na == "localhost")
        na = ref;
    if (nb == "localhost")
        nb = ref;
    return na == nb;
}

// Takes the first word of /etc/systemid, else the node name from uname, else "noname". The answer
// is worked out once and kept for the life of the process. A word from the file keeps its case,
// while a node name is lower-cased.
const std::string& get_system_id()
{
    static std::string id;
    static bool known = false;
    if (known)
        return id;
    known = true;
    if (FILE* f = fopen("/etc/systemid", "r")) {
        char buf[HOST_NAME_MAX_LEN + 1];
        size_t n = fread(buf, 1, HOST_NAME_MAX_LEN, f);
        fclose(f);
        size_t i = 0;
        while (i < n && isspace(static_cast<unsigned char>(buf[i])))
            ++i;
        size_t start = i;
        // fread adds no terminating NUL, so i < n is what keeps the scan inside the bytes really
        // read.
        while (i < n && !isspace(static_cast<unsigned char>(buf[i])) && buf[i] != '\0')
            ++i;
        std::string word(buf + start, i - start);
        // These two words stand for no id and leave it empty, which leads to the node name below.
        if (word != "NONE" && word != "(empty)")
            id = word;
    }
    if (id.empty()) {
        utsname uts{};
        if (uname(&uts) != 0)
            id = "noname";
        else
            id = lower(std::string(uts.nodename).substr(0, HOST_NAME_MAX_LEN));
    }
    return id;
}

int get_run_level()
{
    // -1 means not found out yet. The early returns of 2 leave it untouched, so only an answer
    // taken from a line of `who` is remembered.
    static int level = -1;
    if (level != -1)
        return level;
    FILE* out = popen("who -r 2>/dev/null", "r");
    if (out == nullptr)
        return 2;
    char buf[500];
    bool got_line = fgets(buf, sizeof buf, out) != nullptr;
    pclose(out);
    std::string word;
    // No line (no record of the run level, as in containers) is treated as
    // a failed start: multi-user assumed, asked again next time.
    if (!got_line || !run_level_word(buf, word))
        return 2;
    // Single-user mode counts as level 1. atoi gives 0 for a word without leading digits, and 0
    // becomes 2 below: "5" gives 5, "S" gives 1, "N" and "0" give 2.
    if (word == "S" || word == "s")
        level = 1;
    else
        level = atoi(word.c_str());
    if (level == 0)
        level = 2;
    return level;
}

// Tries the configured VORNFQHN, then gethostname, then the system id. The first call fixes the
// name for the whole process, so init_base_config has to run before it if the configured name is
// to count.
const std::string& get_local_host_name()
{
    static std::string name;
    static bool known = false;
    if (known)
        return name;
    known = true;
    if (!base_cfg.VORNFQHN.empty()) {
        name = lower(base_cfg.VORNFQHN);
        return name;
    }
    // One byte longer than gethostname is told, and zeroed, so that a name cut at the limit still
    // ends in a NUL.
    char buf[HOST_NAME_MAX_LEN + 1] = {};
    if (gethostname(buf, HOST_NAME_MAX_LEN) == 0 && buf[0] != '\0') {
        std::string host(buf, strnlen(buf, HOST_NAME_MAX_LEN));
        // A name with a dot is taken as complete. Below run level 2 the resolver is not asked
        // either, and the short name is used. Neither is lower-cased here, so the comparisons do
        // that themselves.
        if (host.find('.') != std::string::npos || get_run_level() < 2)
            name = host;
        else
            name = official_name(host);
    } else {
        name = lower(get_system_id());
    }
    return name;
}

// Gives 0 for the local host and 1 for another machine.
int is_remote_host(const std::string& machine)
{
    std::string name = lower(machine);
    if (name == "localhost")
        return 0;
    const std::string local = lower(get_local_host_name());
    if (name == local)
        return 0;
    std::string host, domain, local_host, local_domain;
    split_name(name, host, domain);
    split_name(local, local_host, local_domain);
    // Two full names that differ are different machines. If either side lacks a domain, the host
    // parts alone decide: "alpha" is local on "alpha.x.y", but "alpha.z" is not.
    if (!domain.empty() && !local_domain.empty())
        return 1;
    return host == local_host ? 0 : 1;
}

// Gives 1 when both names mean the same machine. A name without a domain is completed with that of
// the reference before host and domain are compared.
int same_host(const std::string& a, const std::string& b, const char* reference)
{
    std::string ref, na, nb;
    if (compared_names(a, b, reference, ref, na, nb))
        return 1;
    std::string ref_domain = domain_of(ref);
    std::string host_a, domain_a, host_b, domain_b;
    split_name(na, host_a, domain_a);
    split_name(nb, host_b, domain_b);
    // With no domain in the reference, one name lends its domain to the other: "alpha" and
    // "alpha.x" are the same host for the reference "beta". If neither has one, both domains stay
    // empty and the hosts decide.
    if (ref_domain.empty())
        ref_domain = !domain_a.empty() ? domain_a : domain_b;
    if (domain_a.empty())
        domain_a = ref_domain;
    if (domain_b.empty())
        domain_b = ref_domain;
    return host_a == host_b && domain_a == domain_b ? 1 : 0;
}

// Compares domains only and, unlike same_host, never lends the domain of one name to the other.
// With the reference "c", "a.x" and "b" give 0, while "a" and "b" give 1 because both domains are
// empty.
int same_domain(const std::string& a, const std::string& b, const char* reference)
{
    std::string ref, na, nb;
    if (compared_names(a, b, reference, ref, na, nb))
        return 1;
    const std::string ref_domain = domain_of(ref);
    std::string domain_a = domain_of(na), domain_b = domain_of(nb);
    if (domain_a.empty())
        domain_a = ref_domain;
    if (domain_b.empty())
        domain_b = ref_domain;
    return domain_a == domain_b ? 1 : 0;
}

// Gives 0 when ch was found and 1 when not; in the second case the head is empty and the tail
// holds the whole text. Only the head is lower-cased: "HOST:/Tmp" at ':' gives "host" and "/Tmp".
int split_at_char(const std::string& text, std::string& head_out, std::string& tail_out, char ch)
{
    size_t at = text.find(ch);
    if (at == std::string::npos) {
        head_out.clear();
        tail_out = text;
        return 1;
    }
    head_out = lower(text.substr(0, at));
    // text is read again after head_out was assigned, so the two must be different strings.
    tail_out = text.substr(at + 1);
    return 0;
}

// Gives 1 only for a path on another machine. A spec without ':' is a local path and leaves
// machine_out empty. A local machine name is still split off, so path_out can be used in either
// case.
int split_machine_path(const std::string& spec, std::string& machine_out, std::string& path_out)
{
    if (split_at_char(spec, machine_out, path_out, ':') != 0)
        return 0;
    return is_remote_host(machine_out);
}
