// Set-up of a run in its fixed order, and the dispatch to creation or the
// reading side.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "append.h"
#include "command_line.h"
#include "create.h"
#include "device_table.h"
#include "double_buffer.h"
#include "exclusions.h"
#include "fast_seek.h"
#include "extract.h"
#include "header_reader.h"
#include "list_archive.h"
#include "listing_line.h"
#include "pipe_queue.h"
#include "messages.h"
#include "replies.h"
#include "run_state.h"
#include "signals.h"
#include "tape_label.h"
#include "volume.h"
#include "vorn.h"

namespace vorn {

namespace {

constexpr const char* default_device = "/dev/vorn";
constexpr unsigned long long default_device_blocks = 2400;

// An unset variable matches nothing, not even an empty value.
bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

// Keeps argv0 as given and derives the label prefix from its last path component: "/usr/bin/vorn"
// gives "VORN". The cast to unsigned char matters because toupper is undefined for negative char
// values.
void remember_program_name(const char* argv0) {
    g_run.program_name = argv0;
    const char* base = std::strrchr(argv0, '/');
    std::string name = base ? base + 1 : argv0;
    if (name.size() > 31) name.resize(31);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    g_run.label_prefix = name.substr(0, 4);
}

// Steps 7 to 12: the drives, their sizes and the volume reports.
void set_up_drives() {
    if (g_run.device_names.empty()) g_run.device_names.push_back(default_device);
    bool sizes_known = !g_run.size_unknown && !g_run.volume_sizes.empty();
    // The default device turns seeking on and takes 2,400 blocks when no usable size was given.
    // This also applies when the size was declared unknown; sizes_given then goes back to 0
    // further down, while the drive keeps its block count.
    if (g_run.device_names[0] == default_device) {
        g_run.seeking = true;
        if (!sizes_known) {
            g_run.volume_sizes.assign(1, {default_device_blocks, false});
            g_run.sizes_given = 1;
            sizes_known = true;
        }
    }
    // At most two drives are set up; further names are ignored.
    for (std::size_t i = 0; i < g_run.device_names.size() && i < 2; ++i) {
        drive d;
        d.name = g_run.device_names[i];
        if (sizes_known) {
            // A second drive without a size of its own takes the first one's.
            const auto& s = g_run.volume_sizes[i < g_run.volume_sizes.size() ? i : 0];
            d.unlimited = s.unlimited;
            // Rounded down to whole records: 2,400 blocks at a blocking factor of 7 become 2,394.
            // A size below one record rounds to 0 and makes the drive unlimited. The blocking
            // factor must not be 0 here.
            d.volume_blocks = s.blocks - s.blocks % g_run.blocking_factor;
            if (d.volume_blocks == 0) d.unlimited = true;
        }
        g_run.drives.push_back(d);
    }
    if (g_run.drives.size() == 2) {
        // The names are compared as text, so two different paths to one device pass as two drives.
        if (g_run.drives[0].name == g_run.drives[1].name) {
            message("%s", msg::same_drives);
            flush_messages();
            std::exit(1);
        }
        g_vol.two_drives = true;
    }
    // k 0 states that the size is unknown: e and P need a k or s word,
    // which that is (the size then counts as not given, below).
    if ((g_run.never_split || g_run.pack) && !sizes_known && !g_run.size_unknown) {
        std::fprintf(stderr, "%s", msg::needs_size);
        std::exit(1);
    }
    if (g_run.size_unknown) {
        g_run.sizes_given = 0;
        g_run.volume_reports = true;
    }
    g_run.kind_codes = env_is("VORN_VERBOSE", "1");
    const drive& first = g_run.drives[0];
    g_vol.unlimited = first.unlimited;
    // For an unlimited volume the 0 is only a filler; check unlimited before using room_left.
    g_vol.room_left = first.unlimited ? 0 : first.volume_blocks;
    if (g_run.sizes_given > 0 && !first.unlimited && g_vol.room_left > 1000 && g_run.verbose)
        g_run.volume_reports = true;
}

// Lifts the process's file size limit when it would cut a volume short. Needs g_run.drives filled
// by set_up_drives(). A failure is only reported, and the run goes on.
void raise_file_size_limit() {
    struct rlimit lim {};
    if (getrlimit(RLIMIT_FSIZE, &lim) != 0) {
        error_message("%s", msg::ulimit_unreadable);
        return;
    }
    const drive& d = g_run.drives[0];
    // Only an effective uid of 0 goes further, since raising a hard limit takes privilege.
    if (lim.rlim_cur == RLIM_INFINITY || d.unlimited || g_run.sizes_given == 0 || geteuid() != 0) return;
    // The limit is in bytes, volume sizes in 512-byte blocks. A limit equal to the volume size is
    // raised too: for 2,400 blocks it becomes 2,401 * 512 = 1,229,312 bytes.
    unsigned long long limit_blocks = lim.rlim_cur / 512;
    if (limit_blocks > d.volume_blocks) return;
    struct rlimit wanted = lim;
    wanted.rlim_cur = (d.volume_blocks + 1) * 512;
    // setrlimit refuses a soft limit above the hard one, so the hard limit is lifted along with
    // it.
    if (wanted.rlim_max != RLIM_INFINITY && wanted.rlim_max < wanted.rlim_cur) wanted.rlim_max = wanted.rlim_cur;
    if (setrlimit(RLIMIT_FSIZE, &wanted) != 0) {
        message(msg::ulimit_raise, static_cast<unsigned long>(limit_blocks), static_cast<unsigned long>(d.volume_blocks + 1));
        message(msg::ulimit_failed, std::strerror(errno));
    }
}

void open_archive_for_creation() {
    const std::string& name = g_run.drives[0].name;
    if (name == "-") {
        // The archive goes to the standard output we were started with;
        // every message goes to the standard error we were started with.
        int archive_fd = dup(1);
        // By now descriptor 2 may already point at the standard output, so the copy saved in
        // vorn_run() is preferred. The dup(1) above has to come before descriptor 1 is replaced,
        // or the archive's destination would be lost.
        int err = g_run.initial_stderr >= 0 ? g_run.initial_stderr : 2;
        dup2(err, 1);
        dup2(err, 2);
        g_vol.device_name = name;
        g_vol.dev = make_fd_device(archive_fd, true);
        g_vol.char_device = g_vol.dev->is_char_device();
        g_vol.device_seeks = g_vol.dev->can_seek();
        if (g_vol.dev->is_fifo()) apply_pipe_rule(true);
        return;
    }
    struct stat st {};
    // O_CREAT below would quietly make a regular file under /dev for a mistyped device name, so
    // the user is asked first. Names with a colon skip this check.
    if (name.compare(0, 5, "/dev/") == 0 && name.find(':') == std::string::npos && stat(name.c_str(), &st) != 0) {
        message(msg::missing_device_warning, name.c_str());
        message("%s", msg::missing_device_question);
        if (!ask_yes_no(false)) {
            flush_messages();
            std::exit(2);
        }
    }
    // Seeking and appending also read the archive, hence O_RDWR. Appending must leave out O_TRUNC,
    // which would wipe the existing members.
    int flags = (g_run.seeking || g_run.append) ? O_RDWR : O_WRONLY;
    flags |= O_CREAT;
    if (!g_run.append) flags |= O_TRUNC;
    open_volume(name, flags);
    // Keeps the archive from being stored in itself. The file type is known only once the volume
    // is open.
    if (g_vol.dev->is_regular_file()) add_exclusion(name);
}

[[noreturn]] void creation_path() {
    open_archive_for_creation();
    if (!g_vol.unlimited) g_vol.room_left = g_run.drives[0].volume_blocks;
    raise_file_size_limit();
    if (g_run.master) message(msg::master_start, ctime_text(g_run.start_time).c_str());
    if (g_run.incremental) {
        g_run.reference_time = read_incremental_reference();
        g_run.reference_direction = 1;
        message(msg::incremental_banner, g_run.level2 ? 2 : 1);
        message(msg::incremental_since, ctime_text(g_run.reference_time).c_str());
    }
    // Marks a date limit that came from elsewhere than the incremental reference, which sets the
    // direction itself just above.
    if (g_run.reference_direction != 0 && !g_run.incremental) g_run.date_selection = true;
    int level = g_run.lock_count;
    // With a date-based or master run, counts from 2 up drop by one; a result of 3 or more means
    // level 0. A count of 3 thus gives level 2 in a master run, but 0 in a plain one.
    if ((g_run.master || g_run.incremental || g_run.date_selection) && level >= 2) --level;
    g_run.lock_level = level >= 3 ? 0 : level;
    if (g_run.lock_level == 1) message("%s", msg::unenforced_locking);
    if (g_run.lock_level == 2) message("%s", msg::enforced_locking);
    if (g_run.pack) queue_open();
    // Done after the archive is opened, so a relative archive name still refers to the starting
    // directory.
    if (!g_run.where_dir.empty() && chdir(g_run.where_dir.c_str()) != 0) {
        error_message(msg::cannot_chdir, g_run.where_dir.c_str());
        archiver_exit(2);
    }
    if (g_run.append) {
        // Finding the last member needs both the seeking option and a device that can really seek.
        if (!g_run.seeking || !g_vol.device_seeks) {
            message("%s", msg::append_needs_seek);
            message(msg::append_seek_hint, g_vol.device_name.c_str());
            archiver_exit(1);
        }
        verbose_message("%s", msg::searching_last);
        position_after_last_member();
        verbose_message("%s", msg::adding_to_end);
    }
    // Taken after the search for the last member, so that time is not counted in the segment.
    g_vol.segment_start = std::time(nullptr);
    archive_tape_label();
    create_archive();
}

void open_archive_for_reading() {
    const std::string& name = g_run.drives[0].name;
    if (name == "-") {
        g_vol.device_name = name;
        g_vol.dev = make_fd_device(0, false);
        g_vol.char_device = g_vol.dev->is_char_device();
        // The standard input is treated as unseekable even when it is a redirected file.
        g_vol.device_seeks = false;
        g_run.seeking = false;
        apply_pipe_rule(true);
    } else {
        open_volume(name, O_RDONLY);
    }
    if (!g_vol.unlimited) g_vol.room_left = g_run.drives[0].volume_blocks;
    // No record has been read yet, so this starts one beyond the blocking factor: 21 for a factor
    // of 20.
    g_vol.next_block = g_run.blocking_factor + 1;
}

// q: the first member, or the first one covered by the first name given.
[[noreturn]] void quick_listing() {
    // The data of a member that does not match must be skipped before the next header can be read.
    // Only the first name given is consulted, and when the archive ends without a match nothing is
    // printed.
    int end = read_next_header();
    while (end == 0 && !g_run.names.empty() && !covers(g_run.names[0], g_read.member.name)) {
        skip_member_data();
        end = read_next_header();
    }
    if (end == 0) {
        if (g_run.long_listing) message("%s", long_listing_prefix(g_read.member.fields).c_str());
        message("%s\n", shown_name(g_read.member.name).c_str());
    }
    archiver_exit(exit_code());
}

[[noreturn]] void reading_path() {
    // Opened before the chdir below, so a relative archive name is still found.
    open_archive_for_reading();
    // -zALIGN: the archive may begin with blocks that are no header (a
    // medium read from the middle); the first run of them is skipped.
    if (g_run.align) g_read.align = reader_state::align_state::armed;
    fast_seek_before_reading();
    if (!g_run.where_dir.empty()) {
        if (chdir(g_run.where_dir.c_str()) != 0) {
            error_message(msg::cannot_chdir, g_run.where_dir.c_str());
            archiver_exit(2);
        }
        g_run.strip_slash = false;
    }
    // None of these calls returns, so the order sets the precedence: extraction, then the quick
    // listing, then listing or verifying.
    if (g_run.extract) restore_archive();
    if (g_run.quick) quick_listing();
    list_or_verify();
}

}  // namespace

// Runs the set-up steps in order, then enters creation_path() or reading_path(), neither of which
// returns. The usage screen is reached only when no function was chosen. Later steps use what
// earlier ones set, so take care when moving any.
void vorn_run(int argc, char** argv) {
    remember_program_name(argv[0]);
    std::fputs(msg::banner, stderr);
    setup_message_stream();
    parse_command_line(argc, argv);
    for (int i = 0; i < argc; ++i) g_run.argv.push_back(argv[i]);

    if (g_run.carbon_copy) open_carbon_copy(argc, argv);
    bool creating = g_run.create || g_run.append;
    for (const std::string& w : g_run.exclusion_words) add_e_word(w);
    for (const std::string& f : g_run.exclusion_files) add_exclusion_file(f);
    struct stat st {};
    // The files under /proc are produced by the kernel on the fly, so they are left out by default
    // when creating.
    if (creating && stat("/proc", &st) == 0 && S_ISDIR(st.st_mode)) add_exclusion("/proc");
    print_exclusions();

    set_up_drives();
    // Must follow set_up_drives(), which can turn seeking on for the default device.
    g_run.compression = (g_run.pack || g_run.seeking) && !g_run.no_compression;
    // The writer owns the device: no seeking back to rewrite headers, so
    // compressed members go through the pipe queue.
    if (g_run.compression && g_run.double_buffering && creating) {
        // This comes after the size check in set_up_drives(), so switching pack on here does not
        // demand a k or s word.
        g_run.pack = true;
        g_run.seeking = false;
    }
    install_signal_handlers();
    if (!allocate_record_buffer()) {
        std::fprintf(stderr, msg::no_memory, static_cast<int>(g_run.blocking_factor));
        std::fprintf(stderr, "%s", msg::no_memory_hint);
        std::exit(8);
    }
    if (g_run.double_buffering && creating) {
        const char* z = std::getenv("ZBUFFERS");
        // A count of 5 is taken as "not chosen", so ZBUFFERS also overrides an explicit 5. Text
        // that is no number gives 0, which the next line turns back into 5.
        if (g_run.buffer_count == 5 && z) g_run.buffer_count = std::atoi(z);
        if (g_run.buffer_count < 1) g_run.buffer_count = 5;
        message(msg::double_buffering, g_run.buffer_count);
        buffers_init(g_run.buffer_count);
    }
    struct stat dot {};
    // Probes lstat on the current directory; if it fails, links are followed instead of stored.
    g_run.symlinks_supported = lstat(".", &dot) == 0;
    if (!g_run.symlinks_supported) g_run.follow_links = true;
    if (const char* bin = std::getenv("VORNBIN")) g_run.vornbin = std::string(bin).substr(0, 79);
    g_run.start_time = std::time(nullptr);

    if (!env_is("OUTPUT", "STDERR")) {
        // Messages written to descriptor 2 go to the standard output unless OUTPUT is STDERR.
        // Flushing first sends pending text to the old destination. The saved copy gets a number
        // of 3 or higher and closes on exec, so child programs do not inherit it.
        std::fflush(stderr);
        g_run.initial_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
        dup2(1, 2);
    }
    if (creating) creation_path();

    // Only creating an archive on the standard output needs the saved descriptor, so the reading
    // side gives it up.
    if (g_run.initial_stderr >= 0) {
        close(g_run.initial_stderr);
        g_run.initial_stderr = -1;
    }
    if (g_run.extract || g_run.list || g_run.verify || g_run.quick) reading_path();
    usage_screen();
}

}  // namespace vorn
