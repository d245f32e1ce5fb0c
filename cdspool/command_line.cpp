// The command line, the choice of machine and the forwarding of a call to
// the machine of its resource or pipe.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "base/shellquote.h"
#include "cdspool.h"
#include "config/vorn_vars.h"
#include "messages.h"
#include "operations.h"
#include "runner/unicmd.h"
#include "spool_output.h"

namespace {

// Longest pipe path: its ".dat", ".lck" and ".run" names, and the
// temporary name ".run.XXXXXX" the run file is replaced through, must
// still fit a path.
constexpr size_t PIPE_PATH_MAX = PATH_MAX - 1 - 11;

// All eight arguments are the program name, one for each line of the usage text; fewer would leave
// a %s in the format without its argument.
[[noreturn]] void usage(const std::string& p) {
    const char* n = p.c_str();
    fprintf(stderr, msg::USAGE, n, n, n, n, n, n, n, n);
    spool_finish(SPOOL_USAGE);
}

// Here words is argc, so the program name and the option count too: "-n cd" makes 3, and 5 with mt
// and volsz. The two optional words come together or not at all. An op of 0, from a missing or
// one-character option, ends in the default and is refused.
bool word_count_fits(char op, int words) {
    switch (op) {
        case 'n': return words == 3 || words == 5;
        case 'N': return words == 4 || words == 6;
        case 'e':
        case 'w':
        case 't':
        case 'R': return words == 3;
        case 'r': return words == 4 || words == 6;
        default: return false;
    }
}

// Values in a reply may still carry their quotes: for "44" in quotes the first is skipped and atoi
// stops at the second. The value must not be null, which forward checks before it calls.
int retcode_of(const char* value) {
    if (value && *value == '"') ++value;
    return atoi(value);
}

// Runs the same call on machine and passes its answer on.
[[noreturn]] void forward(const std::string& machine, char op, int argc, char** argv,
                          const std::string& program) {
    // The program's own base name is looked for in the other machine's binary directory. Each
    // argument is quoted singly, so that blanks or shell characters in a pipe path reach the other
    // side as one word.
    const char* bin = vorn_vars::get_vorn_vars(machine.c_str())->get_vornbin();
    if (!bin) spool_finish(SPOOL_NO_REPLY);
    std::string line = shell_quote(std::string(bin) + "/" + program);
    for (int i = 1; i < argc; ++i) line += " " + shell_quote(argv[i]);
    unicmd cmd;
    // Stays at 44 when the command cannot be run, its reply cannot be read or CDS_RETCODE is
    // absent.
    int status = SPOOL_NO_REPLY;
    if (cmd.run(machine.c_str(), line) == 0 && cmd.retrieve_env() == 0) {
        const char* code = cmd.get_env("CDS_RETCODE");
        if (code) status = retcode_of(code);
        // CDS_RETCODE is left out because spool_finish prints it last, and CDS_PIPE because it
        // still lacks the machine name.
        for (const auto& [name, value] : cmd.get_reply())
            if (name.rfind("CDS_", 0) == 0 && name != "CDS_RETCODE" && name != "CDS_PIPE")
                printf("%s=%s\n", name.c_str(), value.c_str());
        // The caller needs a pipe name that leads back to this machine: a reply of "/lock/pipe12"
        // from host a is printed as "a:/lock/pipe12", which later -e, -w and -t calls split at the
        // colon. Success without a CDS_PIPE line becomes 44, as there would be no pipe to name.
        if (op == 'n' || op == 'N') {
            std::string path = cmd.get_env("CDS_PIPE") ? cmd.get_env("CDS_PIPE") : "";
            if (!path.empty() && path.front() == '"') path.erase(0, 1);
            if (!path.empty() && path.back() == '"') path.pop_back();
            if (status == SPOOL_OK && !cmd.get_env("CDS_PIPE"))
                status = SPOOL_NO_REPLY;
            else if (status == SPOOL_OK)
                printf(msg::REMOTE_PIPE, machine.c_str(), path.c_str());
        }
    }
    cmd.wait();
    spool_finish(status);
}

}  // namespace

int cdspool_main(int argc, char** argv) {
    const char* slash = strrchr(argv[0], '/');
    const std::string program = slash ? slash + 1 : argv[0];
    init_base_config();
    const char* debug = getenv("CDSPOOL_DEBUG");
    set_spool_debugging(debug && strstr(debug, "enable"));
    if (spool_debugging()) open_spool_errors(2);

    // The letter after the dash, or 0 when there is none.
    const char op = argc > 1 && strlen(argv[1]) > 1 ? argv[1][1] : 0;
    if (!word_count_fits(op, argc)) usage(program);
    // After the word count check, six words can only be -N or -r, with mt in argv[4], and five
    // only -n, with mt in argv[3]. Shorter forms leave both numbers 0.
    const int media_type = argc == 6 ? atoi(argv[4]) : argc == 5 ? atoi(argv[3]) : 0;
    const long volume_kb = argc == 6 ? atol(argv[5]) : argc == 5 ? atol(argv[4]) : 0;
    // Both reading forms are served before any machine name is split off, so they take their
    // arguments as they stand and are not forwarded. Neither call returns.
    if (op == 'r') {
        if (strlen(argv[3]) > PIPE_PATH_MAX) usage(program);
        start_reader(program, argv[2], argv[3], atoi(argc == 6 ? argv[4] : "0"));
    }
    if (op == 'R') release_reader(argv[2]);

    const bool has_resource = op == 'n' || op == 'N';
    const bool has_pipe = op != 'n';
    const std::string resource_arg = has_resource ? argv[2] : "";
    const std::string pipe_arg = has_pipe ? argv[op == 'N' ? 3 : 2] : "";
    // The whole argument is measured, machine prefix included, because create_pipe stores it
    // unsplit in the state record.
    if (resource_arg.size() > SPOOL_RESOURCE_MAX) {
        fprintf(stderr, msg::ARGUMENT_TOO_LONG, program.c_str());
        spool_finish(SPOOL_USAGE);
    }

    std::string resource_machine, resource_name, pipe_machine, pipe_path;
    split_at_char(resource_arg, resource_machine, resource_name, ':');
    split_at_char(pipe_arg, pipe_machine, pipe_path, ':');
    // Two machines are compared only when both are named; a single one holds for resource and pipe
    // alike, and with none the call is local.
    if (!resource_machine.empty() && !pipe_machine.empty() &&
        !same_host(resource_machine, pipe_machine)) {
        fprintf(stderr, msg::OTHER_MACHINE, program.c_str());
        spool_finish(SPOOL_OTHER_MACHINE);
    }
    const std::string machine = !resource_machine.empty() ? resource_machine
                                : !pipe_machine.empty()   ? pipe_machine
                                                          : get_local_host_name();
    if (is_remote_host(machine)) forward(machine, op, argc, argv, program);

    // Checked only once the call is known to be local, and without the machine prefix. With a
    // PATH_MAX of 4096 the limit is 4084 bytes.
    if (pipe_path.size() > PIPE_PATH_MAX) {
        fprintf(stderr, msg::ARGUMENT_TOO_LONG, program.c_str());
        spool_finish(SPOOL_USAGE);
    }
    // A new pipe (-N) is still to be made; every other call needs it.
    if (has_pipe && op != 'N' && access(pipe_path.c_str(), F_OK) != 0) {
        fprintf(stderr, msg::PIPE_MISSING, program.c_str());
        spool_finish(SPOOL_PIPE_MISSING);
    }
    std::string path = pipe_path;
    // The process id keeps the names of concurrent calls apart: process 4711 gets "pipe4711" in
    // the lock directory. Should files of an earlier process with that id remain, the exclusive
    // create of the .dat file in create_pipe fails.
    if (op == 'n') {
        const char* lock_dir = vorn_vars::get_vorn_vars(nullptr)->get_vornlock();
        path = std::string(lock_dir ? lock_dir : "") + "/pipe" + std::to_string(long(getpid()));
    }
    spool_files files(program, path);
    // No case needs a break, since none of these operations returns. Only -t can reach the
    // default.
    switch (op) {
        case 'n':
        case 'N': create_pipe(files, resource_arg, media_type, volume_kb);
        case 'e': start_spooler(files);
        case 'w': wait_spooler(files);
        default: terminate_pipe(files);
    }
}
