/*
 * Builds the text of a tape label, writes it to a file and puts that file into the archive as a
 * member. archive_tape_label drives the work: the environment gives the path, missing directories
 * are made, the file is written, archived and removed again. The text is put together from the run
 * state, the current drive and, for a character device that answers, SCSI queries. Building it is
 * not free of side effects: a conflict between hardware and software compression is settled on the
 * way.
 */
#include "tape_label.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "compress_member.h"
#include "create.h"
#include "fast_seek_drive.h"
#include "fast_seek_scsi.h"
#include "link_map.h"
#include "messages.h"
#include "pipe_queue.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr char default_label[] = "/tmp/TAPE_LABEL";
constexpr char not_determined[] = "Not_determined";
constexpr char cannot_create[] = "vorn: Cannot create the tape label \"%s\"\n";
constexpr char carbon_header[] = "Contents of the TAPE LABEL (%s): \n";
// The tab reaches column 8 and the 18 characters after it end at 26. The "(continued)" heading has
// the same width, so both kinds of line start their words in one column.
constexpr int command_column = 26;   // after "\tCommand_Used...:  "
constexpr int last_column = 79;

std::string separator() {
    std::string s;
    for (int i = 0; i < 39; ++i) s += "=*";
    return s + "=\n";
}

// Declared apart from its body because GCC takes the attribute only on a declaration; it lets the
// compiler check the arguments against the format.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    // Text beyond 1023 characters is cut. The command line can be longer, so command_lines joins
    // strings instead of coming through here.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// The locale's date and time form of the environment's locale, at most 63
// characters; the process's own locale stays as it is.
std::string local_time_text(time_t when) {
    char buf[64] = "";
    struct tm tm {};
    localtime_r(&when, &tm);
    // Only the time category follows the environment. A null result means the environment names a
    // locale the system lacks; the process's own locale serves then.
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc) {
        strftime_l(buf, sizeof buf, "%c", &tm, loc);
        freelocale(loc);
    } else {
        strftime(buf, sizeof buf, "%c", &tm);
    }
    return buf;
}

std::string backup_type() {
    if (g_run.master) return "Master";
    if (g_run.incremental || g_run.date_selection || g_run.reference_direction != 0)
        return "Incremental (Files since " + local_time_text(g_run.reference_time) + ")";
    return "Selective";
}

// The first word of the version record that begins with a digit.
std::string version_number() {
    std::string text = msg::version_text;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of(" \t", at);
        if (end == std::string::npos) end = text.size();
        // In "vorn v2 3.1" the first two words begin with letters, so "3.1" is returned. Two
        // blanks in a row give an empty word, which end > at passes over.
        if (end > at && std::isdigit(static_cast<unsigned char>(text[at]))) return text.substr(at, end - at);
        at = end + 1;
    }
    return "??????";
}

std::string command_lines(const std::vector<std::string>& args) {
    std::string out = "\tCommand_Used...:  ";
    int column = command_column;
    for (const std::string& word : args) {
        int width = static_cast<int>(word.size()) + 1;
        // A word is never split, and the first word of a line stays there however long it is, so
        // no heading is left empty. After a word of 30 characters the column is 57; one of 25
        // would reach 83, past 79, and starts a new line.
        if (column > command_column && column + width > last_column) {
            out += "\n\t(continued)....:  ";
            column = command_column;
        }
        out += word + " ";
        column += width;
    }
    return out;
}

std::string scsi_lines() {
    const char* support = std::getenv("SCSI_SUPPORT");
    // An empty result leaves the SCSI lines out of the label altogether. Past these checks, a
    // query that fails costs only its own entry.
    if (!g_vol.dev || !g_vol.char_device || (support && std::strcmp(support, "NO") == 0)) return "";
    int fd = g_vol.dev->descriptor();
    if (fd < 0 || scsi_ready(fd) < 0) return "";
    std::string vendor, product, revision, id;
    if (scsi_inquiry(fd, vendor, product, revision) == 0) id = vendor + " " + product + " (Rev: " + revision + ")";
    bool variable = false;
    int length = 0;
    std::string size = not_determined;
    if (scsi_block_size(fd, variable, length) == 0) size = printed("%d %s", length, variable ? "(Variable)" : "bytes");
    bool on = false;
    std::string compression = not_determined;
    if (scsi_get_compression(fd, on) == 0) {
        conflict_action action = compression_conflict(on);
        // The drive's setting counts as changed only when the drive accepted the command;
        // otherwise the label goes on saying YES.
        if (action == conflict_action::hardware_off && scsi_set_compression(fd, false) == 0) {
            on = false;
            note_hardware_compression_off();
            compression_turned_off(action);
        } else if (action == conflict_action::software_off) {
            queue_close();
            compression_turned_off(action);
        }
        compression = on ? "YES" : "NO";
    }
    return printed("\tSCSI_Drive ID..:  %s\n\tSCSI_Blocksize.:  %s\n\tHardware_Compression....:  %s\n", id.c_str(),
                   size.c_str(), compression.c_str());
}

// Makes the missing directories above file, owned by user 0 and group 0.
void make_parents(const std::string& file) {
    // The search starts at 1 to pass over the root's slash. For "/a/b/label" it makes "/a" and
    // "/a/b", never the last part.
    for (std::size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
        std::string dir = file.substr(0, at);
        // An existing directory makes mkdir fail and so keeps its owner. Other failures are not
        // reported here; they show when the label file is opened.
        if (mkdir(dir.c_str(), 0755) == 0 && lchown(dir.c_str(), 0, 0) != 0) errno = 0;
    }
}

}  // namespace

std::string tape_label_path() {
    const char* v = std::getenv("TAPE_LABEL");
    if (!v || std::strcmp(v, "NO") == 0 || *v == '\0') return "";
    if (std::strcmp(v, "YES") == 0) return default_label;
    return v;
}

std::string tape_label_text(const std::vector<std::string>& args) {
    struct utsname host {};
    uname(&host);
    const std::string prefix = g_run.label_prefix;
    std::string text = separator();
    // The form %-4.4s pads or cuts the prefix to exactly four characters, which keeps the colons
    // in line.
    text += printed("\tDate...........:  %s\n\tSystem_Name....:  %s\n\tBackup_Type....:  %s\n"
                    "\tDevice_Name....:  %s\n\t%-4.4s_BlockSize.:  %d\n",
                    local_time_text(g_run.start_time).c_str(), host.nodename, backup_type().c_str(),
                    g_vol.device_name.c_str(), prefix.c_str(), static_cast<int>(g_run.blocking_factor));
    const drive& d = g_run.drives[g_vol.current_drive];
    if (g_run.sizes_given > 0 && !g_run.size_unknown && !d.unlimited)
        text += printed("\tCapacity.......:  %s (%lu Kilobytes)\n", size_text(d.volume_blocks, 1, 0, 1).c_str(),
                        static_cast<unsigned long>(d.volume_blocks / 2));
    char cwd[4096];
    text += printed("\tStarting Dir...:  %s\n", getcwd(cwd, sizeof cwd) ? cwd : "???");
    text += command_lines(args);
    text += printed("\n\tUser_ID........:  %d\n\tTime_Stamp.....:  %lu\n\t%-4.4s_version...:  %s\n",
                    static_cast<int>(getuid()), static_cast<unsigned long>(g_run.start_time), prefix.c_str(),
                    version_number().c_str());
    // Must come before the software compression line, because settling a conflict in scsi_lines
    // can change what that line has to say.
    text += scsi_lines();
    text += printed("\tSoftware_Compression....:  %s\n", g_run.compression ? "YES" : "NO");
    return text + separator();
}

int write_tape_label(const std::string& file, const std::vector<std::string>& args) {
    unlink(file.c_str());
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    // The umask may have taken bits from the mode given to open; this sets it exactly.
    fchmod(fd, 0644);
    std::string text = tape_label_text(args);
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first so that the descriptor is closed even after a failed or short write.
    ok = close(fd) == 0 && ok;
    if (!ok) return -1;
    if (carbon_copy_open()) {
        carbon_copy_only(carbon_header, file.c_str());
        carbon_copy_only("%s", text.c_str());
        carbon_copy_only("\n");
    }
    return 0;
}

void archive_tape_label() {
    std::string file = tape_label_path();
    if (file.empty()) return;
    make_parents(file);
    if (write_tape_label(file, g_run.argv) < 0) {
        error_message(cannot_create, file.c_str());
        // Without a label file the backup still goes on, only without this member.
        return;
    }
    archive_name(file);
    // Once the file is removed, its inode number may be given to a new file, which a remembered
    // entry could turn into a link to the label. g_create.st must still describe the label here,
    // so no other member may be archived in between.
    forget_link(g_create.st.st_dev, g_create.st.st_ino);
    unlink(file.c_str());
}

}  // namespace vorn
