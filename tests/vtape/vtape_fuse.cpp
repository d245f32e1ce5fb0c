// Serves a small FUSE directory whose two tape files act like st devices, beside a readable view
// of the medium and a control file for volume changes. Reads, writes and st requests go to one
// tape_drive; SCSI command blocks go to a scsi_target built on that drive, so both routes act on
// the same position and settings. The session loop handles one request at a time, so the shared
// vtape_state needs no locking. Releasing a tape device performs the drive's close actions and
// then saves the medium file if it may have changed.
#define FUSE_USE_VERSION 35
#include "vtape_fuse.h"

#include <algorithm>
#include <fuse_lowlevel.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <scsi/sg.h>
#include <sys/mtio.h>
#include <sys/uio.h>
#include <unistd.h>

#include "medium_file.h"
#include "vtape_ioctl.h"

namespace vtape {

namespace {

// Fixed inode numbers stand for the entries everywhere below. Both tape inodes reach the same
// drive and differ only in op_release, where one of them rewinds.
constexpr fuse_ino_t root_ino = FUSE_ROOT_ID;
constexpr fuse_ino_t rewinding_ino = 2;
constexpr fuse_ino_t norewind_ino = 3;
constexpr fuse_ino_t medium_ino = 4;
constexpr fuse_ino_t control_ino = 5;
constexpr unsigned long sg_io_request = SG_IO;

// Holds what all handlers share. The declaration order matters: drive keeps a reference to medium
// and target is built on drive, so each must be constructed after the one it uses.
struct vtape_state {
    vtape_state(const vtape_options& o)
        : options(o), drive(medium, o.capacity, o.block_size), target(drive, o.identity) {
        drive.set_write_protected(o.write_protected);
    }
    vtape_options options;
    medium_store medium;  // the medium file, read and written in place
    tape_drive drive;
    scsi_target target;
    int open_count = 0;
    // Something may have changed what the medium holds since the last save
    // (a write, a control command, a file mark or an erase, by the driver's
    // request or a SCSI command): only then does a close bring the medium
    // file's header and tail up to date; the entries are in it already.
    // (Loading a saved medium takes its entries only.)
    bool changed = true;
};

// The pointer is the one run_vtape passes to fuse_session_new.
vtape_state& state_of(fuse_req_t req) { return *static_cast<vtape_state*>(fuse_req_userdata(req)); }

// The drive knows its own settings but not the command log, which is added here from the target.
medium_settings snapshot(const vtape_state& s) {
    medium_settings m = s.drive.settings();
    m.commands = s.target.commands();
    return m;
}

// A failure is only reported on stderr; the request being served still completes and the drive
// carries on.
void save(vtape_state& s) {
    if (!s.medium.save(snapshot(s)))
        std::fprintf(stderr, "vorn-vtape: cannot save %s\n", s.options.medium_file.c_str());
}

// Fills in the attributes of a known inode and returns false for another one. The size is left at
// 0 for all entries, which is why the files are opened with direct_io: reads then reach the
// handlers whatever the size says.
bool fill_attr(fuse_ino_t ino, struct stat& st) {
    std::memset(&st, 0, sizeof st);
    st.st_ino = ino;
    st.st_uid = getuid();
    st.st_gid = getgid();
    if (ino == root_ino) {
        st.st_mode = S_IFDIR | 0755;
        st.st_nlink = 2;
    } else if (ino == rewinding_ino || ino == norewind_ino) {
        st.st_mode = S_IFREG | 0666;
        st.st_nlink = 1;
    } else if (ino == medium_ino) {
        st.st_mode = S_IFREG | 0444;
        st.st_nlink = 1;
    } else if (ino == control_ino) {
        st.st_mode = S_IFREG | 0200;
        st.st_nlink = 1;
    } else {
        return false;
    }
    return true;
}

void op_init(void*, fuse_conn_info* conn) {
    // 256 pages: a record of max_record bytes fits wherever its buffer starts.
    conn->max_write = max_record + 4096;
}

void op_lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    fuse_entry_param e;
    // The zeroed timeouts tell the kernel not to cache the name or its attributes.
    std::memset(&e, 0, sizeof e);
    if (parent != root_ino) return (void)fuse_reply_err(req, ENOENT);
    if (std::strcmp(name, "tape") == 0) e.ino = rewinding_ino;
    else if (std::strcmp(name, "ntape") == 0) e.ino = norewind_ino;
    else if (std::strcmp(name, "medium") == 0) e.ino = medium_ino;
    else if (std::strcmp(name, "control") == 0) e.ino = control_ino;
    else return (void)fuse_reply_err(req, ENOENT);
    fill_attr(e.ino, e.attr);
    fuse_reply_entry(req, &e);
}

void op_getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
    struct stat st;
    if (!fill_attr(ino, st)) return (void)fuse_reply_err(req, ENOENT);
    fuse_reply_attr(req, &st, 0);
}

// O_TRUNC on a tape device means nothing; the size stays 0.
void op_setattr(fuse_req_t req, fuse_ino_t ino, struct stat*, int, fuse_file_info* fi) {
    op_getattr(req, ino, fi);
}

// off is the index of the next entry to send, since each entry is stored with i + 1 as its resume
// offset. A call with off = 6 sends an empty buffer, which ends the listing.
void op_readdir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, fuse_file_info*) {
    if (ino != root_ino) return (void)fuse_reply_err(req, ENOTDIR);
    const char* names[] = {".", "..", "tape", "ntape", "medium", "control"};
    const fuse_ino_t inos[] = {root_ino, root_ino, rewinding_ino, norewind_ino, medium_ino,
                               control_ino};
    std::string buf;
    for (off_t i = off; i < 6; ++i) {
        struct stat st;
        fill_attr(inos[i], st);
        // Called without a buffer, fuse_add_direntry only returns the space the entry needs,
        // padding included.
        const size_t need = fuse_add_direntry(req, nullptr, 0, names[i], &st, i + 1);
        if (buf.size() + need > size) break;
        const size_t at = buf.size();
        buf.resize(at + need);
        fuse_add_direntry(req, &buf[at], need, names[i], &st, i + 1);
    }
    fuse_reply_buf(req, buf.data(), buf.size());
}

// Also serves opendir, hence the root case. The tape devices share one open count, so opening
// ntape while tape is open fails with EBUSY.
void op_open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    vtape_state& s = state_of(req);
    if (ino == root_ino) return (void)fuse_reply_open(req, fi);
    if (ino == medium_ino) {
        // Requests are served in the order they come, so this snapshot shows
        // the tape after the release of every device closed before the open.
        if ((fi->flags & O_ACCMODE) != O_RDONLY) return (void)fuse_reply_err(req, EACCES);
        // The view belongs to this open: its handle is kept in fh, used by op_read and given back
        // in op_release. 0 means that no view could be made.
        fi->fh = s.medium.open_view(snapshot(s));
        if (fi->fh == 0) return (void)fuse_reply_err(req, EIO);
        fi->direct_io = 1;
        return (void)fuse_reply_open(req, fi);
    }
    if (ino == control_ino) {
        fi->direct_io = 1;
        return (void)fuse_reply_open(req, fi);
    }
    if (s.open_count > 0) return (void)fuse_reply_err(req, EBUSY);  // one user at a time
    const int acc = fi->flags & O_ACCMODE;
    // Anything but read-only counts as opening for writing, so O_RDWR on a write-protected tape
    // fails with EROFS. The count goes up only after success, because a failed open gets no
    // release.
    const int err = s.drive.opened(acc != O_RDONLY, (fi->flags & O_NONBLOCK) != 0);
    if (err < 0) return (void)fuse_reply_err(req, -err);
    ++s.open_count;
    fi->direct_io = 1;
    fi->keep_cache = 0;
    // Offsets mean nothing on a tape; refusing lseek keeps programs that
    // see a regular file from rewriting earlier bytes in place.
    fi->nonseekable = 1;
    fuse_reply_open(req, fi);
}

// Called once per open, after the last descriptor for it is closed, so duplicated descriptors do
// not end the tape file early.
void op_release(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    vtape_state& s = state_of(req);
    if (ino == medium_ino) {
        s.medium.close_view(fi->fh);
    } else if (ino != root_ino && ino != control_ino) {
        --s.open_count;
        // Must come before the save: it may append the closing file mark and rewind, and the saved
        // state has to include both.
        s.drive.closed(ino == rewinding_ino);
        if (s.changed) save(s);
        s.changed = false;
    }
    fuse_reply_err(req, 0);
}

// For a tape the offset is ignored and the drive's position decides. One request delivers one
// record, or whole blocks in fixed mode, and 0 bytes stand for a file mark or the first read at
// end of data.
void op_read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, fuse_file_info* fi) {
    if (ino == medium_ino) {
        std::string text;
        const long n = state_of(req).medium.read_view(fi->fh, static_cast<std::uint64_t>(off), size, text);
        if (n < 0) return (void)fuse_reply_err(req, static_cast<int>(-n));
        return (void)fuse_reply_buf(req, text.data(), text.size());
    }
    std::string record;
    const long n = state_of(req).drive.read(size, record);
    if (n < 0) return (void)fuse_reply_err(req, static_cast<int>(-n));
    fuse_reply_buf(req, record.data(), record.size());
}

// A volume change by the operator, one command per write:
//   "save PATH"  writes the medium in the drive to PATH (a medium file);
//   "load PATH"  puts the medium of PATH in the drive, at its beginning;
//   "load"       puts a blank medium in the drive.
int control(vtape_state& s, std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    // Splits at the first blank only, so a path may contain blanks. "save /tmp/vol1" gives the
    // word save and the path /tmp/vol1; a bare "load" gives an empty path.
    const std::string::size_type blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string path = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "save" && !path.empty()) return s.medium.copy_to(path, snapshot(s)) ? 0 : EIO;
    if (word == "load") {
        // The drive is reset only after the replacement succeeded; a failed load leaves its
        // position and loaded state alone.
        if (!s.medium.replace(path)) return ENOENT;
        s.drive.loaded_new();
        return 0;
    }
    return EINVAL;
}

void op_write(fuse_req_t req, fuse_ino_t ino, const char* buf, size_t size, off_t, fuse_file_info*) {
    if (ino == medium_ino) return (void)fuse_reply_err(req, EBADF);
    // Set before the write is tried, so a refused write also leads to a save at the next release
    // of a tape device.
    state_of(req).changed = true;
    if (ino == control_ino) {
        const int err = control(state_of(req), std::string(buf, size));
        if (err != 0) return (void)fuse_reply_err(req, err);
        return (void)fuse_reply_write(req, size);
    }
    // One request is one write to the drive, and so one record in variable mode. op_init raises
    // max_write so that a record of max_record bytes arrives in one piece.
    const long n = state_of(req).drive.write(buf, size);
    if (n < 0) return (void)fuse_reply_err(req, static_cast<int>(-n));
    fuse_reply_write(req, static_cast<size_t>(n));
}

// Copies n bytes out of the calling process. A partial copy counts as failure, and with n = 0 the
// remote pointer is not touched, so it may be null.
bool peer_read(pid_t pid, const void* remote, void* local, size_t n) {
    if (n == 0) return true;
    iovec l{local, n}, r{const_cast<void*>(remote), n};
    return process_vm_readv(pid, &l, 1, &r, 1, 0) == static_cast<ssize_t>(n);
}

// The counterpart of peer_read, with the same rules, for storing results in the caller's memory.
bool peer_write(pid_t pid, void* remote, const void* local, size_t n) {
    if (n == 0) return true;
    iovec l{const_cast<void*>(local), n}, r{remote, n};
    return process_vm_writev(pid, &l, 1, &r, 1, 0) == static_cast<ssize_t>(n);
}

// SG_IO carries pointers, which FUSE cannot follow for us: the header, the
// command block and the data are moved with the caller's memory directly.
int serve_sg_io(vtape_state& s, pid_t pid, void* arg) {
    sg_io_hdr_t hdr;
    if (!peer_read(pid, arg, &hdr, sizeof hdr)) return EFAULT;
    if (hdr.interface_id != 'S') return ENOSYS;
    // Checked before anything is copied: cmd_len must fit the 16-byte cdb below, and dxfer_len
    // bounds the buffer that is allocated. Scattered buffers are not supported.
    if (hdr.iovec_count != 0 || hdr.cmd_len == 0 || hdr.cmd_len > 16 ||
        hdr.dxfer_len > max_record)
        return EINVAL;
    unsigned char cdb[16];
    if (!peer_read(pid, hdr.cmdp, cdb, hdr.cmd_len)) return EFAULT;
    // The two-way direction counts as both, so its buffer is read before the command and written
    // after it.
    const bool to_device = hdr.dxfer_direction == SG_DXFER_TO_DEV ||
                           hdr.dxfer_direction == SG_DXFER_TO_FROM_DEV;
    const bool from_device = hdr.dxfer_direction == SG_DXFER_FROM_DEV ||
                             hdr.dxfer_direction == SG_DXFER_TO_FROM_DEV;
    std::string out_data;
    if (to_device) {
        out_data.resize(hdr.dxfer_len);
        if (!peer_read(pid, hdr.dxferp, &out_data[0], hdr.dxfer_len)) return EFAULT;
    }
    // The last argument is the room for returned data, 0 if the caller expects none.
    const scsi_outcome r = s.target.execute(
        cdb, hdr.cmd_len, reinterpret_cast<const unsigned char*>(out_data.data()), out_data.size(),
        from_device ? hdr.dxfer_len : 0);
    if (from_device && !peer_write(pid, hdr.dxferp, r.data_in.data(), r.data_in.size()))
        return EFAULT;
    // Sense data is cut to the caller's buffer, and sb_len_wr below reports the length actually
    // stored.
    const size_t sense = std::min<size_t>(r.sense.size(), hdr.mx_sb_len);
    if (sense > 0 && !peer_write(pid, hdr.sbp, r.sense.data(), sense)) return EFAULT;
    hdr.status = r.status;
    // The old-style status is the SCSI status shifted right by one: CHECK CONDITION, 2, becomes 1.
    hdr.masked_status = static_cast<unsigned char>(r.status >> 1);
    hdr.msg_status = 0;
    hdr.sb_len_wr = static_cast<unsigned char>(sense);
    hdr.host_status = 0;
    hdr.driver_status = r.sense.empty() ? 0 : 0x08;  // sense data returned
    // The part of the buffer left unused: a MODE SENSE with room for 255 bytes that returns 20
    // gives 235.
    hdr.resid = from_device ? static_cast<int>(hdr.dxfer_len - r.data_in.size()) : 0;
    hdr.duration = 1;
    hdr.info = r.status != 0 ? SG_INFO_CHECK : SG_INFO_OK;
    // The header goes back last, once data and sense are in place. A command the drive refused
    // still returns 0 here; the caller finds the refusal in the status fields.
    if (!peer_write(pid, arg, &hdr, sizeof hdr)) return EFAULT;
    return 0;
}

// Serves the private request, whose command, data and sense travel inside one fixed-size structure
// that FUSE copies both ways. Direction 1 is data from the drive and 2 is data to it.
void serve_packet(vtape_state& s, fuse_req_t req, const void* in, size_t in_size) {
    if (in_size != sizeof(scsi_packet)) return (void)fuse_reply_err(req, EINVAL);
    scsi_packet p;
    std::memcpy(&p, in, sizeof p);
    // Both lengths come from the caller and index arrays inside the packet, so they are checked
    // before use.
    if (p.cdb_length == 0 || p.cdb_length > sizeof p.cdb || p.data_length > scsi_packet_data_max)
        return (void)fuse_reply_err(req, EINVAL);
    const scsi_outcome r = s.target.execute(p.cdb, p.cdb_length, p.data,
                                            p.direction == 2 ? p.data_length : 0,
                                            p.direction == 1 ? p.data_length : 0);
    p.status = r.status;
    p.sense_length = static_cast<std::uint8_t>(std::min(r.sense.size(), sizeof p.sense));
    if (p.sense_length > 0) std::memcpy(p.sense, r.sense.data(), p.sense_length);
    if (p.direction == 1) {
        std::memcpy(p.data, r.data_in.data(), r.data_in.size());
        // On return data_length holds the number of bytes delivered instead of the room offered.
        p.data_length = static_cast<std::uint32_t>(r.data_in.size());
    }
    fuse_reply_ioctl(req, 0, &p, sizeof p);
}

void op_ioctl(fuse_req_t req, fuse_ino_t ino, unsigned int cmd, void* arg, fuse_file_info*,
              unsigned flags, const void* in, size_t in_size, size_t out_size) {
    vtape_state& s = state_of(req);
    // Only the two tape devices take requests; the others answer as files that are not devices.
    if (ino == root_ino || ino == medium_ino || ino == control_ino)
        return (void)fuse_reply_err(req, ENOTTY);
    // A 32-bit caller lays out these structures differently from what the code below expects.
    if (flags & FUSE_IOCTL_COMPAT) return (void)fuse_reply_err(req, ENOSYS);
    switch (cmd) {
    case MTIOCTOP: {
        if (in_size < sizeof(mtop)) return (void)fuse_reply_err(req, EINVAL);
        mtop op;
        std::memcpy(&op, in, sizeof op);
        // Noted before the operation runs, so a mark or an erase that fails midway is still
        // followed by a save.
        if (op.mt_op == MTWEOF || op.mt_op == MTERASE) s.changed = true;
        const int r = s.drive.mt_operation(op.mt_op, op.mt_count);
        if (r < 0) return (void)fuse_reply_err(req, -r);
        return (void)fuse_reply_ioctl(req, 0, nullptr, 0);
    }
    case MTIOCGET: {
        if (out_size < sizeof(mtget)) return (void)fuse_reply_err(req, EINVAL);
        mtget st;
        s.drive.get_status(st);
        return (void)fuse_reply_ioctl(req, 0, &st, sizeof st);
    }
    case MTIOCPOS: {
        if (out_size < sizeof(mtpos)) return (void)fuse_reply_err(req, EINVAL);
        if (!s.drive.loaded()) return (void)fuse_reply_err(req, EIO);
        mtpos pos;
        pos.mt_blkno = static_cast<long>(s.drive.position());
        return (void)fuse_reply_ioctl(req, 0, &pos, sizeof pos);
    }
    default:
        break;
    }
    // Remembers the length of the command log, so that the entries added by this request can be
    // told from older ones.
    const size_t commands_before = s.target.commands().size();
    // Its destructor runs on whichever return follows, so both SCSI routes are covered, including
    // a command that ran but whose results could not be stored.
    struct note_change {
        vtape_state& s;
        size_t before;
        ~note_change() {
            // FORMAT MEDIUM, WRITE, WRITE FILEMARKS and ERASE change what
            // the medium holds; the others ask, move or set the drive.
            static const char* const changing[] = {"04", "0a", "10", "19"};
            const std::vector<std::string>& commands = s.target.commands();
            // Looks only at commands logged since the request began and compares the two hex
            // digits of the operation code at the start of each entry.
            for (size_t i = before; i < commands.size(); ++i)
                for (const char* code : changing) s.changed = s.changed || commands[i].compare(0, 2, code) == 0;
        }
    } noted{s, commands_before};
    if (cmd == sg_io_request) {
        // The SG_IO number encodes no size, so FUSE copies nothing and arg is still an address in
        // the caller, reached through the caller's pid.
        const int err = serve_sg_io(s, fuse_req_ctx(req)->pid, arg);
        if (err != 0) return (void)fuse_reply_err(req, err);
        return (void)fuse_reply_ioctl(req, 0, nullptr, 0);
    }
    if (cmd == static_cast<unsigned int>(scsi_packet_request)) return serve_packet(s, req, in, in_size);
    fuse_reply_err(req, ENOTTY);
}

// Sent for each close of a descriptor, duplicates included, so it does nothing to the tape; the
// closing work waits for op_release.
void op_flush(fuse_req_t req, fuse_ino_t, fuse_file_info*) { fuse_reply_err(req, 0); }

}  // namespace

// Opens the medium file, mounts the directory and serves it until the session ends. Returns 0
// after a normal end and 1 if setup or the loop fails.
int run_vtape(const vtape_options& options) {
    vtape_state state(options);
    if (!state.medium.open(options.medium_file)) {
        std::fprintf(stderr, "vorn-vtape: cannot write %s\n", options.medium_file.c_str());
        return 1;
    }
    // Brings the file up to date before the mount, so it is complete even if no device is ever
    // opened.
    save(state);

    fuse_lowlevel_ops ops;
    // Handlers left null are treated by libfuse as operations that are not supported.
    std::memset(&ops, 0, sizeof ops);
    ops.init = op_init;
    ops.lookup = op_lookup;
    ops.getattr = op_getattr;
    ops.setattr = op_setattr;
    ops.readdir = op_readdir;
    ops.open = op_open;
    ops.opendir = op_open;
    ops.release = op_release;
    ops.read = op_read;
    ops.write = op_write;
    ops.ioctl = op_ioctl;
    ops.flush = op_flush;

    char prog[] = "vorn-vtape";
    char opt[] = "-o";
    char fsname[] = "fsname=vorn-vtape,subtype=vtape";
    char* argv[] = {prog, opt, fsname, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, argv);
    // The session keeps the address of state for its handlers, so state has to outlive it; the
    // session is destroyed before this function returns.
    fuse_session* se = fuse_session_new(&args, &ops, sizeof ops, &state);
    if (se == nullptr) return 1;
    int rc = 1;
    // The handlers make a termination signal end the loop, so that the unmount and the final save
    // below still take place.
    if (fuse_set_signal_handlers(se) == 0) {
        if (fuse_session_mount(se, options.mount_dir.c_str()) == 0) {
            // Reported only once the mount exists, so a starter waiting on the pipe can open the
            // device at once; early requests wait until the loop takes them. A negative descriptor
            // means that nobody is waiting.
            if (options.ready_fd >= 0) {
                const char ready = 'R';
                if (::write(options.ready_fd, &ready, 1) != 1) {
                    std::fprintf(stderr, "vorn-vtape: cannot report readiness\n");
                }
                ::close(options.ready_fd);
            }
            rc = fuse_session_loop(se) == 0 ? 0 : 1;
            fuse_session_unmount(se);
        }
        fuse_remove_signal_handlers(se);
    }
    fuse_session_destroy(se);
    // Also catches changes that no release has saved, such as a control command given after the
    // last tape device was closed.
    save(state);
    return rc;
}

}  // namespace vtape
