// A stand-in for the archiver in tests of the archiver run: it plays a
// script of canned output and behaviour, one command per line.
//
//   out TEXT          writes TEXT; \n \t \b \r \a \\ \0 and \xHH as in C
//   repeat N TEXT     writes TEXT N times
//   switch            runs SWITCH_VOL_CMD as the archiver does: exit 0 goes
//                     on, anything else ends with exit status 2
//   spawn FILE        starts a child in the same process group that writes
//                     its process id into FILE and sleeps, its standard
//                     streams closed
//   trap-term FILE    on SIGTERM: creates FILE and exits with 143
//   sleep MS
//   wait-file PATH    waits until PATH exists
//   hang              waits for a signal for ever
//   pid FILE          writes its process id into FILE
//   die               ends by SIGKILL
//   exit N
// The end of the script exits with 0.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char* term_file = nullptr;

void on_term(int) {
    if (term_file != nullptr) {
        const int fd = open(term_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
    }
    _exit(143);
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case '0': out += '\0'; break;
        case 'x':
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default: out += c; break;
        }
    }
    return out;
}

void put(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::exit(1);
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s SCRIPT\n", argv[0]);
        return 64;
    }
    std::ifstream script(argv[1]);
    std::string line;
    while (std::getline(script, line)) {
        const size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (word == "out") {
            put(unescape(rest));
        } else if (word == "repeat") {
            const size_t sep = rest.find(' ');
            const std::string text = unescape(rest.substr(sep + 1));
            std::string all;
            for (long n = std::stol(rest.substr(0, sep)); n > 0; --n) all += text;
            put(all);
        } else if (word == "switch") {
            const char* cmd = getenv("SWITCH_VOL_CMD");
            put(std::string("\nRunning SWITCH_VOL_CMD: ") + (cmd ? cmd : "") + "\n");
            const int status = cmd != nullptr ? system(cmd) : -1;
            if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                put("\nvorn: SWITCH_VOL_CMD failed [Exit=100] - must quit!\n");
                return 2;
            }
        } else if (word == "spawn") {
            const pid_t child = fork();
            if (child == 0) {
                for (int fd = 0; fd < 3; ++fd) close(fd);
                std::ofstream(rest) << getpid() << "\n";
                for (;;) pause();
            }
        } else if (word == "trap-term") {
            term_file = strdup(rest.c_str());
            signal(SIGTERM, on_term);
        } else if (word == "sleep") {
            usleep(static_cast<useconds_t>(std::stol(rest) * 1000));
        } else if (word == "wait-file") {
            while (access(rest.c_str(), F_OK) != 0) usleep(20000);
        } else if (word == "pid") {
            std::ofstream(rest) << getpid() << "\n";
        } else if (word == "die") {
            raise(SIGKILL);
        } else if (word == "hang") {
            for (;;) pause();
        } else if (word == "exit") {
            return std::stoi(rest);
        }
    }
    return 0;
}
