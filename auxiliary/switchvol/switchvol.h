// The volume-switch program: the command the archiver runs (its
// SWITCH_VOL_CMD) when it needs the next volume of a job.
//
//   vorn.switchvol [-s] [-p machine:request_pipe answer_pipe]
//
// Letters may be joined in one word (-sp) and the '-' is optional. With -s
// and -p it writes 'N' into the job's request pipe and waits for one byte
// from its answer pipe, both through `vorn.uci -wpipe` / `-rpipe` on the
// job's machine; only the answer 'S' means that the next volume is in
// place. Exit status: 0 the job answered 'S' (or no -s: nothing to do); 1
// the arguments are wrong; 100 the archiver must stop. Once -s is on the
// command line every failure, a wrong argument included, exits 100: the
// archiver must never take a failure for a switched volume.
//
// On SIGTERM, SIGINT or SIGHUP it ends the pipe command it waits for and
// exits 100. A job that no longer holds its pipes (it was killed) is
// noticed within seconds by the pipe commands; whenever the program ends
// without an answer from a job that is gone, it removes both pipes.
//
// Standard error goes to SWITCHVOL_ERRORS, truncated at each start.
#pragma once

#include <string>

constexpr const char* SWITCHVOL_ERRORS = "/usr/lib/vorn/tmp/sv.err";
// Longest machine and pipe words.
constexpr size_t SWITCHVOL_WORD_MAX = 511;

constexpr int SWITCHVOL_DONE = 0;
constexpr int SWITCHVOL_USAGE = 1;
constexpr int SWITCHVOL_STOP = 100;

struct switchvol_args {
    bool do_switch = false;
    bool have_pipes = false;
    std::string machine;       // lower case
    std::string request_pipe;
    std::string answer_pipe;
};

// Reads the command line (argv[0] the program's name): 0, or 1 with the
// reason written to standard error. Every word is read, also after a
// wrong one, so that -s is known whatever its place.
int switchvol_parse(int argc, char** argv, switchvol_args& out);

// The request and the wait for the answer: 0 for 'S', else 100.
int switchvol_switch(const switchvol_args& args);

int switchvol_main(int argc, char** argv);
