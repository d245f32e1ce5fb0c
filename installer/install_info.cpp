// The install-info file: written by a clean stage-2 run, read, applied and
// removed by the next run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/base.h"
#include "base/fdio.h"
#include "config/vorn_vars.h"
#include "installer.h"
#include "messages.h"

// Passes facts between two installer runs by way of INSTALL_INFO_FILE, with the byte layout left
// to the encode and decode functions. Writing needs stage2, an exit status of INSTALL_OK and a
// nonzero version; otherwise the file is not touched. Loading turns the record into INSTALL_
// variables of the local host and then reads the settings again, so that the run works with the
// values just saved.
void maybe_write_ii(install_state& state)
{
    if (state.stage2 == 0)
        return;
    vtrace(TRACE_ALWAYS, msg::MWII_FROM_STAGE2, state.exit_status);
    if (state.exit_status != INSTALL_OK)
        return;
    vtrace(TRACE_ALWAYS, msg::MWII_VERSION, static_cast<long>(state.info.version));
    if (state.info.version == 0)
        return;
    vtrace(TRACE_ALWAYS, msg::MWII_WRITING, state.info.largefile);
    const int fd = open(INSTALL_INFO_FILE, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    const std::string bytes = encode_install_info(state.info);
    write_all(fd, bytes.data(), bytes.size());
    close(fd);
}

void load_install_info(install_state& state)
{
    read_install_settings(state);
    const int fd = open(INSTALL_INFO_FILE, O_RDONLY);
    if (fd < 0)
        return;
    // One byte more than the record, so that a longer file is seen.
    std::string bytes(INSTALL_INFO_SIZE + 1, '\0');
    const ssize_t got = read_full(fd, bytes.data(), bytes.size());
    close(fd);
    // Removed before it is checked, so a damaged record is reported once and not met again.
    unlink(INSTALL_INFO_FILE);
    install_info record;
    // A failed read is caught before the cast to size_t. A 300-byte file gives got = 213, which
    // decoding refuses.
    if (got < 0 || !decode_install_info(bytes.substr(0, static_cast<size_t>(got)), record)) {
        fprintf(stderr, msg::INSTALL_INFO_DAMAGED, INSTALL_INFO_FILE);
        return;
    }
    if (record.version != 1)
        return;
    vorn_vars* vars = vorn_vars::get_vorn_vars(get_local_host_name().c_str());
    vars->set_value("INSTALL_OSSFX", record.ossfx.c_str());
    vars->set_value("INSTALL_TRACK", record.track.c_str());
    vars->set_value("INSTALL_VOLUTION", record.volution != 0 ? "YES" : "NO");
    vars->set_value("INSTALL_LARGEFILE", record.largefile != 0 ? "YES" : "NO");
    vars->save();
    pconfig::free_pconfig(vars);
    read_install_settings(state);
}
