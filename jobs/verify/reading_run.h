// What the reading operations (verify, listing, restore) share in their
// command line and their run: the front program's command head and the
// passes over the volumes of an archive.
#pragma once

#include <ctime>
#include <string>

class archop;
class vorn_vars;
struct archive_label;

// Index of a label's kind among the per-kind log names: master,
// differential, incremental, anything else (0 to 3).
int label_kind_index(const archive_label& label);

// Whether the archiver may seek on the operation's devices: the primary
// resource seeks and is on the operation's machine, an overflow resource
// seeks too, and no reader stands between the devices and the archiver.
bool reading_seekable(archop& op, bool through_reader);

// VORNBIN of the machine's variables ("" when unknown).
std::string vorn_bin(const vorn_vars* vars);

// "<VORNBIN>/Vorn.xpmd <script> -N none <directory> [-zBG] [addsw]": every
// value one shell word, ending in a blank.
std::string front_command(const vorn_vars* vars, const std::string& script, const std::string& directory,
                          bool with_callback);

// "HH:MM:SS" pieces of a duration, for the summary's time lines.
struct elapsed {
    long hours, minutes, seconds;
    explicit elapsed(time_t since);
};

// The rules a reading operation runs its passes by.
struct pass_rules {
    int media_event = 0;          // event code of a new-medium request
    bool restore = false;         // 15 between volumes counts as 0; only the log is kept per volume
    std::string log_path;         // kept per volume ("path.v" or "path.first-last")
    std::string changed_path;     // likewise, unless empty or a restore
};

// Runs command once per volume: logs, the time of each pass in the
// summary, the media released after each pass (a release failure turns 0
// into 1), a new medium fetched while more volumes are expected. The last
// pass's code, or, when that is 0, the code of a log that could not be
// kept (34; the passes go on); succeeded_once tells whether some pass
// returned 0.
int run_passes(archop& op, const std::string& command, const pass_rules& rules, bool& succeeded_once);
