/*
 * Writes and reads the installer's device selection and asks a shell where that file lies. Writing
 * splits each machine:resource field into two quoted lines; reading takes such lines apart and
 * joins the halves again, both driven by the one FIELDS table. The reader and the writer use the
 * path they are given and do not look it up themselves.
 */
#include "devsel/devsel.h"

#include "base/base.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char NOTHING_CHOSEN[] = "NONE:";

// Ties a field of the record to the two names its halves have in the file; the writer and the
// reader both loop over these rows.
struct field_keys {
    std::string install_cfg::*field;
    const char* machine_key;
    const char* resource_key;
};
const field_keys FIELDS[] = {
    {&install_cfg::resource1, "CF_RESMACH1", "CF_RESOURCE1"},
    {&install_cfg::resource2, "CF_RESMACH2", "CF_RESOURCE2"},
    {&install_cfg::changer, "CF_CHGMACH", "CF_CHGRESOURCE"},
};

// The installer's base configuration is the administrator's own file: the
// shell reads it as the installer scripts do.
const char PATH_COMMAND[] = ". /etc/default/vorn.cfg;echo ${VORNHOME}/config/${CFGFILE}";

bool fits_in_double_quotes(const std::string& value)
{
    return value.find_first_of("\"\\$`\n\r") == std::string::npos;
}

// Splits at the first colon and drops a type in front of the device: for a remote hostA,
// hostA:tape!/dev/st0 gives hostA and /dev/st0. A field without a colon counts as nothing chosen.
void split_field(const std::string& field, std::string& machine, std::string& resource)
{
    size_t colon = field.find(':');
    if (colon == std::string::npos) {
        machine = "NONE";
        resource.clear();
        return;
    }
    machine = field.substr(0, colon);
    resource = field.substr(colon + 1);
    size_t bang = resource.find('!');
    if (bang != std::string::npos)
        resource = resource.substr(bang + 1);
    if (!is_remote_host(machine))
        machine = "localhost";
}

// Token after pos, skipping leading delimiters, as strtok finds it; pos
// moves past the delimiter that ends it.
std::string next_token(const std::string& line, size_t& pos, const char* delimiters)
{
    size_t start = line.find_first_not_of(delimiters, pos);
    if (start == std::string::npos) {
        pos = line.size();
        return std::string();
    }
    size_t end = line.find_first_of(delimiters, start);
    if (end == std::string::npos) {
        pos = line.size();
        return line.substr(start);
    }
    pos = end + 1;
    return line.substr(start, end - start);
}

}  // namespace

int write_install_cfg(const install_cfg& record, const std::string& path)
{
    std::string text;
    for (const field_keys& keys : FIELDS) {
        std::string machine, resource;
        split_field(record.*keys.field, machine, resource);
        // Checked before the file is opened, since opening it for writing empties it.
        if (!fits_in_double_quotes(machine) || !fits_in_double_quotes(resource)) {
            fprintf(stderr, "write_install_cfg: %s of %s cannot be written\n",
                    fits_in_double_quotes(machine) ? keys.resource_key : keys.machine_key, path.c_str());
            return 1;
        }
        text += std::string(keys.machine_key) + "=\"" + machine + "\"\n";
        text += std::string(keys.resource_key) + "=\"" + resource + "\"\n";
    }
    FILE* out = fopen(path.c_str(), "w");
    if (out == nullptr)
        return 1;
    bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
    // The close runs even after a short write, and its own result counts because buffered bytes
    // may fail to reach the file only then.
    if (fclose(out) != 0 || !written)
        return 1;
    return 0;
}

int read_install_cfg(install_cfg& record, const std::string& path)
{
    record = install_cfg();
    FILE* in = fopen(path.c_str(), "r");
    if (in != nullptr) {
        char* buffer = nullptr;
        size_t capacity = 0;
        ssize_t length;
        while ((length = getline(&buffer, &capacity, in)) >= 0) {
            std::string line(buffer, static_cast<size_t>(length));
            size_t pos = 0;
            std::string name = next_token(line, pos, " \t\r\n=");
            // For CF_RESOURCE1="/dev/st0" the name ended at the equals sign; this call skips the
            // opening quote and stops at the closing one. An empty pair of quotes leaves nothing
            // but delimiters and gives an empty value.
            std::string value = next_token(line, pos, "\"\r\n");
            for (const field_keys& keys : FIELDS) {
                std::string& field = record.*keys.field;
                std::string updated;
                // A machine line starts the field afresh and a resource line appends to it, so the
                // machine must come first: hostA gives hostA: and /dev/st0 then makes it
                // hostA:/dev/st0.
                if (name == keys.machine_key)
                    updated = value + ":";
                else if (name == keys.resource_key)
                    updated = field + value;
                else
                    continue;
                if (updated.size() > INSTALL_CFG_FIELD_MAX)
                    vtrace(TRACE_ALWAYS, "read_install_cfg: %s of %s is too long, ignored", name.c_str(), path.c_str());
                else
                    field = updated;
            }
        }
        free(buffer);
        fclose(in);
    }
    for (const field_keys& keys : FIELDS) {
        if ((record.*keys.field).empty())
            record.*keys.field = NOTHING_CHOSEN;
    }
    return in == nullptr ? 1 : 0;
}

const std::string& get_install_cfg_path()
{
    static std::string path;
    // The string outlives the call, so without this a failed call would hand out the previous
    // path.
    path.clear();
    FILE* out = popen(PATH_COMMAND, "r");
    if (out == nullptr) {
        // Reached when the shell could not be started; root then gets a fixed fallback and other
        // users the empty path.
        if (geteuid() == 0)
            path = base_cfg.VORNCFG + "/cfg.root";
        return path;
    }
    char line[INSTALL_CFG_FIELD_MAX + 1];
    if (fgets(line, sizeof line, out) != nullptr) {
        path = line;
        if (!path.empty() && path.back() == '\n') {
            path.pop_back();
        } else if (path.size() == INSTALL_CFG_FIELD_MAX) {
            // The buffer filled up before a newline came, so the path may be cut short and could
            // name a different file.
            vtrace(TRACE_ALWAYS, "get_install_cfg_path: path longer than %zu characters, none used",
                   INSTALL_CFG_FIELD_MAX);
            path.clear();
        }
    }
    // The shell's remaining output is not wanted; closing waits for it.
    pclose(out);
    return path;
}
