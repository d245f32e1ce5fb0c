/*
 * Provides the disk file that holds a whole stream before recording, and plays it back into a
 * recorder. The file has no name once it is open, so its descriptor is the only hold on it and
 * closing that frees the space. Replay reads from the start, starts the recorder when the first
 * data arrives and closes its input at end of file. Failures of the replay go into the state
 * record, while a failed open is told only by -1.
 */
#include "hd_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/base.h"
#include "messages.h"
#include "spool_output.h"

namespace {

// Replay block, the size of one CD sector.
constexpr size_t REPLAY_BLOCK = 2048;

// A missing old file is no error. O_EXCL makes the open fail if the name reappears after the
// unlink.
int open_named(const std::string& name) {
    if (unlink(name.c_str()) != 0 && errno != ENOENT) return -1;
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

// mkostemp writes the final name into its argument, hence the writable, zero-terminated vector in
// place of a string constant.
int open_temporary() {
    const std::string dir = base_cfg.TMPDIR.empty() ? "/tmp" : base_cfg.TMPDIR;
    std::vector<char> name(dir.begin(), dir.end());
    const std::string tail = "/bkpcdXXXXXX";
    name.insert(name.end(), tail.begin(), tail.end());
    name.push_back(0);
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.data());
    return fd;
}

}  // namespace

int open_hd_buffer(resource& res) {
    const char* configured = res.get_hdbuf_fname();
    int fd = configured && *configured ? open_named(configured) : open_temporary();
    spool_trace("using hdbuffer '%s'\n", configured && *configured ? configured : "(temporary)");
    return fd;
}

int replay_hd_buffer(spool_files& files, resource& res, int fd, recorder& rec) {
    // Writing the stream left the file offset at its end.
    if (lseek(fd, 0, SEEK_SET) < 0) {
        files.record_failure(SPOOL_IO_ERROR, format_message(msg::REPLAY_READING_FAILED, errno));
        return 1;
    }
    char block[REPLAY_BLOCK];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            files.record_failure(SPOOL_IO_ERROR, format_message(msg::REPLAY_READING_FAILED, errno));
            return 1;
        }
        if (n == 0) {
            rec.close_input();
            return 0;
        }
        // Started on the first block only, so an empty buffer starts no recorder.
        if (!rec.running() && !rec.start(recorder_command(res.get_wcmd(files.state.media_type)))) {
            files.record_failure(SPOOL_REPLAY_UNSTARTED, msg::REPLAY_UNSTARTED);
            return 1;
        }
        const int fed = rec.feed(block, size_t(n));
        if (fed < 0) {
            files.record_failure(SPOOL_IO_ERROR, msg::REPLAY_WRITING_FAILED);
            return 1;
        }
        // The recorder ended before it took everything. An exit status of 3 is recorded as error
        // 3; a signal, or an exit with 0 despite data left over, becomes SPOOL_RECORDER_DIED.
        if (fed > 0) {
            const recorder_end& e = rec.end();
            if (!e.signalled && e.status != 0)
                files.record_failure(e.status, format_message(msg::RECORDER_ERROR_WRITING, e.status));
            else
                files.record_failure(SPOOL_RECORDER_DIED, msg::REPLAY_EARLY);
            return 1;
        }
    }
}
