/*
 * Creates, operates and removes the System V semaphores and shared memory through which the
 * archiver and its forked writer exchange buffers. Both sides work through one ring object: the
 * setup calls fill in its ids and pointers, the wait and set calls pass a buffer's turn through
 * its semaphore, and the close calls reset the ring. Setup has to come before the fork, because
 * the private keys leave a child no way to find the objects except by inheriting them.
 */
#include "double_buffer_ipc.h"

#include <errno.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <time.h>

#include "messages.h"

namespace vorn {

// After the fork each process has its own copy of this object, though the pointers lead to the
// same memory. Resetting semid or control in one process therefore leaves the other's copy
// unchanged.
ipc_ring g_ring;

namespace {

constexpr char semgval_failed[] = "Semgval: failed \n";
constexpr char semsval_failed[] = "Semsval: failed \n";
constexpr char semwait_failed[] = "Semwait: failed \n";
constexpr char sem0wait_failed[] = "Sem0wait: failed \n";
constexpr char semclose_failed[] = "Semclose: failed \n";
constexpr char segment_failed[] = "Shminit: Failed to obtain segment: %d \n";
constexpr char attach_failed[] = "Shminit: Failed attaching segment: %d\n";
constexpr char control_failed[] = "Shmictl: Failed to obtain master control segment\n";
constexpr char control_attach_failed[] = "Shmictl: Failed attaching master control segment\n";
constexpr char detach_failed[] = "Shmclose: detach failed on segment %d \n";

// The caller's semctl union (not declared by the C library).
union semun_arg {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

// A slice of 200 ms becomes 0 s and 200000000 ns. A passed slice (EAGAIN) and a signal (EINTR)
// both return 1 without a message, so the caller decides whether to wait again.
int timed_op(int i, short op, int slice_ms, const char* failure) {
    struct sembuf s {};
    s.sem_num = static_cast<unsigned short>(i);
    s.sem_op = op;
    struct timespec slice {slice_ms / 1000, (slice_ms % 1000) * 1000000L};
    if (semtimedop(g_ring.semid, &s, 1, &slice) == 0) return 0;
    if (errno == EAGAIN || errno == EINTR) {
        errno = 0;
        return 1;
    }
    error_message("%s", failure);
    errno = 0;
    return -1;
}

// Creates one segment, attaches it and marks it for removal: attached
// segments survive the mark (and the fork), the id does not.
unsigned char* shared_segment(std::size_t size, bool& attach_failure) {
    attach_failure = false;
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* at = shmat(id, nullptr, SHM_RND);
    // Marking comes before the result of shmat is tested, so a segment that could not be attached
    // is removed too.
    shmctl(id, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1)) {
        attach_failure = true;
        return nullptr;
    }
    return static_cast<unsigned char*>(at);
}

}  // namespace

int Seminit(int n) {
    g_ring.semid = semget(IPC_PRIVATE, n, IPC_CREAT | 0600);
    if (g_ring.semid < 0) return -1;
    for (int i = 0; i < n; ++i)
        if (Semsval(i, sem_free) < 0) {
            Semclose(false);
            return -1;
        }
    return 0;
}

int Semclose(bool report) {
    // Makes a repeated call harmless: semid is -1 once the set has been closed.
    if (g_ring.semid < 0) return 0;
    union semun_arg arg {};
    int r = semctl(g_ring.semid, 0, IPC_RMID, arg);
    if (r < 0 && report) error_message("%s", semclose_failed);
    g_ring.semid = -1;
    errno = 0;
    return r;
}

int Semgval(int i) {
    union semun_arg arg {};
    int v = semctl(g_ring.semid, i, GETVAL, arg);
    if (v < 0) {
        error_message("%s", semgval_failed);
        errno = 0;
    }
    return v;
}

int Semsval(int i, int value) {
    union semun_arg arg {};
    arg.val = value;
    int r = semctl(g_ring.semid, i, SETVAL, arg);
    if (r < 0) {
        error_message("%s", semsval_failed);
        errno = 0;
    }
    return r;
}

// Taking one unit turns full (10) into 9 and finish (5) into 4, which is how the writer tells them
// apart afterwards. Waiting for 0 changes nothing.
int Semwait(int i, int slice_ms) { return timed_op(i, -1, slice_ms, semwait_failed); }
int Sem0wait(int i, int slice_ms) { return timed_op(i, 0, slice_ms, sem0wait_failed); }

int Shminit(int n, std::size_t size, bool quiet) {
    g_ring.buffers.clear();
    for (int i = 0; i < n; ++i) {
        bool attach_failure = false;
        unsigned char* p = shared_segment(size, attach_failure);
        if (!p) {
            if (!quiet) error_message(attach_failure ? attach_failed : segment_failed, i);
            Shmclose(false);
            return -1;
        }
        g_ring.buffers.push_back(p);
    }
    if (Shmictl(n, quiet) < 0) {
        Shmclose(false);
        return -1;
    }
    // The status word lies in the control segment, so it can be set only after Shmictl has
    // succeeded.
    g_ring.status() = status_normal;
    return 0;
}

int Shmictl(int n, bool quiet) {
    // One status word and one waiting word make 8 bytes; five report words and a record count make
    // 24 per buffer. Five buffers need 128 bytes, rounded up to 4096.
    std::size_t bytes = 8 + 24 * static_cast<std::size_t>(n);
    bytes = (bytes + 4095) / 4096 * 4096;
    bool attach_failure = false;
    unsigned char* p = shared_segment(bytes, attach_failure);
    if (!p) {
        if (!quiet) error_message("%s", attach_failure ? control_attach_failed : control_failed);
        return -1;
    }
    g_ring.control = reinterpret_cast<volatile std::int32_t*>(p);
    g_ring.control_bytes = bytes;
    return 0;
}

void Shmclose(bool report) {
    for (std::size_t i = 0; i < g_ring.buffers.size(); ++i)
        if (shmdt(g_ring.buffers[i]) < 0 && report) error_message(detach_failed, static_cast<int>(i));
    g_ring.buffers.clear();
    if (g_ring.control) shmdt(const_cast<std::int32_t*>(g_ring.control));
    g_ring.control = nullptr;
    errno = 0;
}

}  // namespace vorn
