#include "switchvol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/base.h"
#include "base/stop_signals.h"
#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "resource/command_template.h"
#include "runner/unicmd.h"
#include "texts.h"

using namespace switchvol_text;

namespace {

// The answer byte that means "switched".
constexpr int SWITCHED = 'S';
// What `vorn.uci -wpipe` and `-rpipe` exit with when nobody holds the other
// end of the pipe.
constexpr int PEER_GONE = 3;

std::string program_name = "vorn.switchvol";

std::string machine_bin(const std::string& machine) {
    std::string bin;
    if (vorn_vars* vars = vorn_vars::get_vorn_vars(machine.c_str())) {
        if (vars->get_vornbin() != nullptr) bin = vars->get_vornbin();
        pconfig::free_pconfig(vars);
    }
    return bin;
}

// Whether the job still holds its request pipe open (it does for as long
// as the archiver runs): a pipe on this machine without a reader belongs to
// a job that was killed. A pipe on another machine is taken as held.
bool job_holds_pipes(const switchvol_args& args) {
    if (is_remote_host(args.machine) != 0) return true;
    // Only a named pipe is probed: opening a device could move a medium.
    struct stat st {};
    if (lstat(args.request_pipe.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return true;
    const int fd = open(args.request_pipe.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) close(fd);
    return fd >= 0 || errno != ENXIO;
}

// A job that holds its pipes no more has gone without removing them
// (killed): they are of no use to anyone now. Here only named pipes go.
void remove_pipes_of_gone_job(unicmd& runner, const switchvol_args& args) {
    fprintf(stderr, JOB_GONE, args.request_pipe.c_str(), args.answer_pipe.c_str());
    for (const std::string* path : {&args.request_pipe, &args.answer_pipe}) {
        struct stat st {};
        if (is_remote_host(args.machine) == 0 && (lstat(path->c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))) continue;
        runner.delete_pipe(args.machine.c_str(), *path);
    }
}

// Whether the exit status of the answer command is a byte the job wrote
// (it writes only 'S' or 'F'), not a failure of the command.
bool is_answer(int status) {
    return status > 0 && status != PEER_GONE && status != 1 && status != UNICMD_SIGNALLED &&
           status != UNICMD_EXEC_FAILED;
}

// The end of a switch that got no 'S'. A job that answered is there; one
// that did not may have gone.
int stopped(unicmd& runner, const switchvol_args& args, int status, bool answered) {
    if (const int sig = stop_signal()) fprintf(stderr, STOPPED, sig);
    if (!answered && (status == PEER_GONE || !job_holds_pipes(args))) remove_pipes_of_gone_job(runner, args);
    return SWITCHVOL_STOP;
}

bool fits(const std::string& word) {
    if (word.size() <= SWITCHVOL_WORD_MAX) return true;
    fprintf(stderr, WORD_TOO_LONG, program_name.c_str(), word.c_str());
    return false;
}

}  // namespace

int switchvol_parse(int argc, char** argv, switchvol_args& out) {
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        const int word = i;
        for (const char* c = argv[word]; *c != '\0'; ++c) {
            if (*c == '-') continue;
            if (*c == 's') {
                fprintf(stderr, "%s", ARG_S);
                out.do_switch = true;
            } else if (*c == 'p') {
                fprintf(stderr, "%s", ARG_P);
                if (i + 2 >= argc) {
                    fprintf(stderr, PROGRAM_MESSAGE, program_name.c_str(), P_REQUIRES);
                    i = argc;
                    result = 1;
                    break;
                }
                const std::string spec = argv[++i];
                std::string machine, request;
                if (split_at_char(spec, machine, request, ':') != 0) {
                    machine = get_local_host_name();
                    request = spec;
                }
                const std::string answer = argv[++i];
                if (!fits(machine) || !fits(request) || !fits(answer)) {
                    result = 1;
                    continue;
                }
                out.machine = machine;
                out.request_pipe = request;
                out.answer_pipe = answer;
                out.have_pipes = true;
                fprintf(stderr, ARG_P_ANSWER, answer.c_str());
            } else {
                fprintf(stderr, UNKNOWN_OPTION, program_name.c_str(), *c);
                result = 1;
            }
        }
    }
    if (result == 0) fprintf(stderr, "%s", ARGS_SUCCESS);
    return result;
}

int switchvol_switch(const switchvol_args& args) {
    if (!args.have_pipes) {
        fputs(NOT_POSSIBLE, stdout);
        fflush(stdout);
        fprintf(stderr, "%s", NO_P);
        return SWITCHVOL_STOP;
    }
    unicmd runner;
    runner.set_use_rsh(1);
    // Its pipe commands wait for nothing but this program.
    runner.set_bound_to_caller();
    const std::string bin = machine_bin(args.machine);
    const std::string request = format_text(REQUEST_COMMAND, bin.c_str(), shell_word(args.request_pipe).c_str());
    fprintf(stderr, TRACE_COMMAND, request.c_str());
    if (runner.run(args.machine.c_str(), request) != 0) {
        fprintf(stderr, RUN_FAILED, request.c_str());
        return SWITCHVOL_STOP;
    }
    if (const int status = runner.wait()) {
        fprintf(stderr, RUN_NONZERO, request.c_str());
        return stopped(runner, args, status, false);
    }
    fprintf(stderr, "%s", COMMAND_SUCCEEDED);
    const std::string answer = format_text(ANSWER_COMMAND, bin.c_str(), shell_word(args.answer_pipe).c_str());
    fprintf(stderr, TRACE_NEXT_COMMAND, answer.c_str());
    if (runner.run(args.machine.c_str(), answer) != 0) {
        fprintf(stderr, READ_RUN_FAILED, answer.c_str());
        return SWITCHVOL_STOP;
    }
    const int byte = runner.wait();
    fprintf(stderr, GOT_BACK, byte);
    if (byte == SWITCHED) return SWITCHVOL_DONE;
    fprintf(stderr, READ_BACK, byte, SWITCHED);
    return stopped(runner, args, byte, is_answer(byte));
}

int switchvol_main(int argc, char** argv) {
    init_base_config();
    // Ended with the archiver, it ends the pipe commands it waits for.
    catch_stop_signals();
    const int errors = open(SWITCHVOL_ERRORS, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (errors >= 0) {
        dup2(errors, STDERR_FILENO);
        close(errors);
    }
    fprintf(stderr, "%s", STARTING);
    if (argc > 0 && argv[0] != nullptr) {
        const char* slash = strrchr(argv[0], '/');
        program_name = slash != nullptr ? slash + 1 : argv[0];
    }
    switchvol_args args;
    if (switchvol_parse(argc, argv, args) != 0) {
        fprintf(stderr, "%s", ARGS_FAILED);
        return args.do_switch ? SWITCHVOL_STOP : SWITCHVOL_USAGE;
    }
    if (!args.do_switch) {
        fprintf(stderr, NO_ACTION, program_name.c_str());
        return SWITCHVOL_DONE;
    }
    fprintf(stderr, "%s", S_FOUND);
    return switchvol_switch(args);
}
