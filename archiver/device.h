// The one interface for everything the archiver reads and writes: a file,
// a pipe, standard input or output, a local device, an outside command's
// stream (a device on another machine, a compressed archive). The volume
// code (volume.h) only talks to this interface, so tests can put a device
// double in its place.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

namespace vorn {

class device {
public:
    virtual ~device() = default;

    // Contract of read and write: like read(2)/write(2) — the count moved,
    // 0 at the end of the medium (read), or -1 with errno set (EINTR when a
    // signal ended the wait). One call is one transfer (one tape record);
    // callers handle short counts.
    virtual ssize_t write(const void* data, size_t n) = 0;
    virtual ssize_t read(void* data, size_t n) = 0;

    // Absolute or relative position change as lseek(2). Devices that cannot
    // really seek (pipes, commands, character devices such as tapes, which
    // report success without moving) return -1 with errno ESPIPE.
    virtual off_t seek(off_t offset, int whence) = 0;

    // Ends the transfer; for a command-backed device waits for the command
    // and returns its status. Further calls return 0.
    virtual int close() = 0;

    // What the device is: the pipe rule, tape handling and the header
    // rewrite depend on it.
    virtual bool is_fifo() const = 0;
    virtual bool is_char_device() const = 0;
    virtual bool is_regular_file() const = 0;
    virtual bool can_seek() const = 0;
    // True for a stream fed to or from an outside command.
    virtual bool is_command() const = 0;
    // The descriptor behind it, or -1 (file locking, tape ioctls).
    virtual int descriptor() const = 0;
};

// A device over a descriptor the archiver already holds (files, local
// devices, standard input and output). owns: close the descriptor at close.
std::unique_ptr<device> make_fd_device(int fd, bool owns);

// Gives a pipe of the usual size (64 KB) room for four of the archive's
// gathered writes, 1 MB: with a pipe that held one, writer and reader took
// turns at every write, each waiting for the other to wake up, and a
// backup to a pipe took 1.8 times as long; with 256 KB, room for four
// writes of 64 KB, each write still waited for the pipe's lock while the
// reader copied out. Where the system allows no pipe that large (an
// ordinary user's limit), 256 KB. A pipe whose size someone chose keeps
// it. Called for every pipe the archive is written to or read from.
void widen_pipe(int fd);

// A device that is the standard input (reading) or output (writing) of a
// shell line run through /bin/sh -c. Returns null with errno set when the
// command cannot be started. Every outside value in the line must be quoted
// by the caller (shell_quote.h).
std::unique_ptr<device> make_command_device(const std::string& shell_line, bool for_writing);

// How the volume code opens a device by name: the default opener handles
// host:device names (remote command), compressed archive files (reading)
// and plain names; tests install their own opener to inject faults.
struct open_request {
    std::string name;
    int flags = 0;            // open(2) flags
    bool creating = false;    // creating or appending an archive
};
using device_opener = std::function<std::unique_ptr<device>(const open_request&)>;
void set_device_opener(device_opener opener);   // empty: back to the default
std::unique_ptr<device> open_device(const open_request& request);

}  // namespace vorn
