// One volume request of the archiver: the request byte, the release of the
// finished media, the new media and the answer.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "archop/archop.h"
#include "base/fdio.h"
#include "base/stop_signals.h"
#include "logger/logger.h"
#include "volume/texts.h"

using namespace volume_text;

namespace {

// Bits of a request's state.
enum request_bits : int {
    REQUEST_SEEN = 1,
    ANSWER_PENDING = 2,
    READ_FAILED = 8,
    WRITE_FAILED = 16,
    RELEASE_FAILED = 32,
    NEW_MEDIA_NEEDED = 64,
    NO_PIPE = 128,
};

constexpr char SWITCHED = 'S';
constexpr char NOT_SWITCHED = 'F';

enum class wait_result { byte, failed, writer_gone };

// Waits for the request byte. The switch program writes it soon after the
// archiver printed its volume line; when instead every writer of the
// archiver's output has gone (the archiver and anything it started ended),
// nobody will ever write it.
wait_result read_request(int request_fd, int output_fd) {
    for (;;) {
        pollfd fds[2] = {{request_fd, POLLIN, 0}, {output_fd, 0, 0}};
        const int n = poll(fds, output_fd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR && stop_signal() != 0) return wait_result::failed;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return wait_result::failed;
        if (fds[0].revents & POLLIN) {
            unsigned char byte;
            ssize_t got;
            do
                got = read(request_fd, &byte, 1);
            while (got < 0 && errno == EINTR);
            return got == 1 ? wait_result::byte : wait_result::failed;
        }
        if (fds[0].revents & (POLLERR | POLLNVAL)) return wait_result::failed;
        if (output_fd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) return wait_result::writer_gone;
    }
}

bool answer(int fd, char byte) { return write_all(fd, &byte, 1); }

}  // namespace

int archop::begin_volume_request(op_event* event) {
    if (rpipe_fd_ < 0) return REQUEST_SEEN | NO_PIPE;
    const wait_result got = read_request(rpipe_fd_, output_fd_);
    if (got != wait_result::byte) {
        if (got == wait_result::writer_gone) fail(NO_REQUEST);
        return REQUEST_SEEN | READ_FAILED | (answer(wpipe_fd_, NOT_SWITCHED) ? 0 : WRITE_FAILED);
    }
    if (release_media() != 0) return REQUEST_SEEN | RELEASE_FAILED | (answer(wpipe_fd_, NOT_SWITCHED) ? 0 : WRITE_FAILED);
    if (event != nullptr) event->next_volume_request = 0;
    return REQUEST_SEEN | ANSWER_PENDING | NEW_MEDIA_NEEDED;
}

int archop::finish_volume_request(int state, int result) {
    if (state != (REQUEST_SEEN | ANSWER_PENDING | NEW_MEDIA_NEEDED)) return result;
    if (result != 0) {
        answer(wpipe_fd_, NOT_SWITCHED);
        return result;
    }
    if (get_new_media(op_kind_) != 0) {
        // The run stops. The switch program waits for the answer through a
        // pipe reader in a process group of its own, which ending the
        // archiver's group would not reach: it is told 'F' and goes.
        the_logger.log(5, "%s", NO_NEW_MEDIA);
        answer(wpipe_fd_, NOT_SWITCHED);
        return 1;
    }
    answer(wpipe_fd_, SWITCHED);
    return 0;
}

int archop::answer_request() { return begin_volume_request(nullptr); }
