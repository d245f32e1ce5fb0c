// Library start-up, the process-wide base configuration, tracing, the
// internal-error exit and the host utilities every part uses to name and
// compare machines.
//
// Every program built on the common library calls init_base_config() before
// its first use of the library (the constructors of the command runner,
// record registry, machine variables, resources and logger do so).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Width limit of every text field of base_cfg: a value must be shorter. A
// longer value of the base configuration is ignored (the field keeps its
// default) and named in a trace line written whatever the mask.
constexpr size_t BASE_CFG_FIELD_MAX = 127;

// The base configuration of this process, filled once by init_base_config()
// from the built-in defaults and `vorn.uci -basecfg`.
struct base_config {
    std::string VORNDBF, TMPDIR, VORNDIR, VORNBIN, VORNCAT, VORNCFG, VORNLOCK,
        VORNPIPE, VORN_ACT_DIR, VORN_PCONF_DIR, VORNSYS, VORNFQHN, VORN_RCMD;
    int32_t VORN_L = 0, VORN_BP = 0, VORN_DBDELT = 0, VORN_DBCOMT = 0;
    FILE* debug_stream = nullptr;  // where every trace line goes
    uint32_t debug_mask = 0;       // which features trace (TRACE_* bits)
};
extern base_config base_cfg;

// Library start-up: umask 022, SHELL=/bin/sh, trace stream from VORN_DEBUG,
// directory defaults, then the base configuration. cfg_file == nullptr means
// "/etc/default/vorn.cfg". Returns 0, or 1 when that file does not exist.
int init_base_config(const char* cfg_file = nullptr);

// Trace features: a trace line of a feature is written only when its bit is
// set in base_cfg.debug_mask. TRACE_ALWAYS lines are written whatever the mask.
enum trace_feature : uint32_t {
    TRACE_ALWAYS = 0,
    TRACE_CONFIG = 1,    // shell-variable files, records, registry, machine variables
    TRACE_RUNNER = 2,    // command runner
    TRACE_ARCHOP = 4,    // archive operations and utilities
    TRACE_RESOURCE = 8,  // backup resources
    TRACE_BLOCKS = 16,   // block ranges of the file lists
};

// The one call style of the suite for trace lines; a newline is added.
//   vtrace(TRACE_RUNNER, "unicmd::run: %s", line.c_str());
void vtrace(uint32_t feature, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool tracing(uint32_t feature);

// Internal consistency failure: prints "<where>: ixerr: <what>" to standard
// error and ends the process with exit status 44.
[[noreturn]] void ixerr(const char* where, const char* what);
constexpr int IXERR_EXIT = 44;

// Host utilities. Machine names are compared without regard to letter case;
// "localhost" always means the local machine.
const std::string& get_local_host_name();
const std::string& get_system_id();
// From `who -r` ("S" gives 1, 0 gives 2), kept once known; 2 without an
// answer (not kept, so a later call asks again).
int get_run_level();
int is_remote_host(const std::string& name);
int same_host(const std::string& a, const std::string& b, const char* reference = nullptr);
int same_domain(const std::string& a, const std::string& b, const char* reference = nullptr);
// machine:path at the first ':' (machine lower-cased); returns
// is_remote_host(machine), or 0 when spec has no ':'.
int split_machine_path(const std::string& spec, std::string& machine_out, std::string& path_out);
// text at the first ch; head lower-cased; 0, or 1 without ch.
int split_at_char(const std::string& text, std::string& head_out, std::string& tail_out, char ch);
