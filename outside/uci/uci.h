// vorn.uci: the suite's utility for reaching files, named pipes and
// configuration files of a machine, run there by the command runner.
//
//   -basecfg [FILE]      NAME=value lines of the base configuration (FILE,
//                        else /etc/default/vorn.cfg); 0, 1 no file, 3 bad lines
//   -newvars FILE        the same for a record file
//   -pcidmgr MACHINE:GROUP/  "id file number" per record of the group, "//EOF"
//   -open PATH MODE PERMS  MODE 1: the file's bytes on standard output;
//                        MODE 2 (+4 truncate, +8 append, +16 only when the
//                        path does not exist yet): standard input into the
//                        file, created with PERMS (decimal); 0 or 1
//   -stat PATH           VU_RETCODE and VU_DEV..VU_CTIME lines; 0 or 1
//   -rename FROM TO      rename(2); 0 or 1
//   -dpipe PATH          removes the file or named pipe; 0 or 1
//   -cpipe PATH          creates the named pipe, mode 0600; 0 (also when it is
//                        there) or 1
//   -wpipe PATH C        writes the character C into the pipe once it has a
//                        reader; 0, 1, or 3 when none came within 10 s
//   -rpipe PATH          waits for one character; exits with its code (1 on
//                        failure; 3 when the writers holding the pipe went
//                        away and none came back within 10 s)
//   -path DIR            VU_CWD="<physical path of DIR>"; 0 or 1
//   -label DEV EBLK N    the first record of the medium on standard output; 0 or 1
//   -version             VERSION="..." ; 0
// A wrong command line gives a message on standard error and exit status 2.
#pragma once

constexpr int UCI_OK = 0;
constexpr int UCI_FAILED = 1;
constexpr int UCI_USAGE = 2;
// -wpipe, -rpipe: nobody holds the other end of the pipe (its owner has
// gone).
constexpr int UCI_PEER_GONE = 3;

// The version this utility reports to the machine check.
extern const char UCI_VERSION[];

int run_uci(int argc, char** argv);

// One option each; args are the words after the option, already counted.
int uci_basecfg(char** args, int count);
int uci_newvars(char** args, int count);
int uci_pcidmgr(char** args, int count);
int uci_open(char** args, int count);
int uci_stat(char** args, int count);
int uci_rename(char** args, int count);
int uci_dpipe(char** args, int count);
int uci_cpipe(char** args, int count);
int uci_wpipe(char** args, int count);
int uci_rpipe(char** args, int count);
int uci_path(char** args, int count);
int uci_label(char** args, int count);
int uci_version(char** args, int count);

// A decimal number word; false (and a message naming what) when it is none.
bool uci_number(const char* option, const char* what, const char* word, long& out);
