// Where a restore puts its files. Archive names are outside input, so
// every name is resolved component by component from an open directory:
//
// - confined (key letter A or -zWHERE): names are taken relative to the
//   directory the restore runs in; a parent that is a symbolic link (from
//   the archive or already on disk) and a hard-link target outside that
//   directory are refused, nothing is written there;
// - otherwise absolute names go where they say (the feature of restoring
//   a system in place) and parents are looked up as the system does, but
//   a parent that is a symbolic link this restore made is refused.
//
// In both modes a name with a ".." component is refused, and an existing
// name is replaced, never written through: regular files are renamed onto
// it once complete, anything else is made after the name was unlinked, so
// a restore never writes through a symbolic link at the name itself.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace vorn {

// Opens the directory names are resolved from (the current directory).
// Call once at the start of the restore, after any change of directory.
void open_restore_root(bool confined);
bool restore_confined();

// An open directory, shared by the names resolved through it.
struct open_directory;

// The directory holding a restored name, open (fd stays valid while this
// object lives), and the last component (empty when the name is the
// restore directory itself).
struct parent_dir {
    int fd = -1;
    std::string leaf;
    parent_dir() = default;
    parent_dir(const parent_dir&) = delete;
    parent_dir& operator=(const parent_dir&) = delete;
    ~parent_dir();
    bool is_root() const { return leaf.empty(); }
    // The name is the directory the restore runs in (".", or -zWHERE's),
    // whose owner and mode no member changes.
    bool restore_root = false;
    std::shared_ptr<const open_directory> held;
};

enum class path_result {
    ok,
    escapes,    // the name leads outside the restore directory: refused
    failed,     // a directory could not be made or opened (errno tells)
};

// Resolves name to its parent directory. With make_missing, missing parent
// directories are created (mode 0755, given owner and group when the
// restore sets owners); the failing part is reported as the restore's
// "cannot make directory path" line. The directories of the last name
// resolved stay open, so that the next name in them opens only the
// components that differ; once this restore removes, replaces or moves an
// entry named like one of them, the next name is walked from the start.
path_result resolve_parent(const std::string& name, bool make_missing, uid_t uid, gid_t gid, parent_dir& out);

// Make a symbolic link, or a device node or FIFO, at the leaf and remember
// it as made by this restore; -1 (errno set) on failure.
int make_symlink(const std::string& target, const parent_dir& p);
int make_node(const parent_dir& p, mode_t mode, dev_t dev);

// Whether a raw device image goes back into the device node at the leaf:
// only in a plain restore, and only into a node this restore did not make
// (a confined restore writes the image as a regular file).
bool device_to_write(const parent_dir& p);

// What is at the leaf now (lstat-like): false when nothing.
bool leaf_status(const parent_dir& p, struct stat& st);

// Removes what is at the leaf so something new can be created there. A
// directory is kept when keep_directory, else removed when empty. True
// when the leaf is free (or is a kept directory).
bool clear_leaf(const parent_dir& p, bool keep_directory);

// A regular file being restored: made without a name in the leaf's
// directory where the system can (O_TMPFILE), else under a temporary name
// beside the leaf (owner-only permissions), and given the leaf's name only
// once complete, so an interrupted restore never leaves a partial file
// under the member's name, and a killed one nothing at all where files
// without a name are made. One file is staged at a time; its temporary
// is removed when the object goes, and when the process exits before
// put_in_place.
class staged_file {
public:
    staged_file() = default;
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;
    ~staged_file();
    // Creates the file in the leaf's directory; -1 (errno set) on failure,
    // else the descriptor to write and set attributes through.
    int open(const parent_dir& p);
    // Gives the file the leaf's name and closes it: a free name is linked
    // to it, a taken one replaced by a rename (an empty directory there is
    // removed first); false, errno set, when that fails (the file is
    // removed).
    bool put_in_place();
    // Removes the temporary (nothing when there is none).
    void discard();
};
// The exit routine's clean-up: the temporary of the file being restored,
// if any, is closed and removed.
void discard_partial_file();

// Sets owner (when wanted), then the permission bits, then the times.
struct member_attributes {
    unsigned mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    long long mtime = 0;
    bool set_owner = true, set_mtime = true;
};
void set_fd_attributes(int fd, const member_attributes& a);
// Access time now, modification time mtime: of fd itself when leaf is
// empty, else of leaf in directory fd (never through a symbolic link).
void set_leaf_mtime(int fd, const std::string& leaf, long long mtime);
// The same for the leaf (special files, directories), never following a
// symbolic link at the leaf.
void set_leaf_attributes(const parent_dir& p, const member_attributes& a);
// A symbolic link just made at the leaf: its owner and times (a link has
// no permission bits of its own).
void set_symlink_attributes(const parent_dir& p, const member_attributes& a);

// DOS text files: is_text_file looks at the first 512 bytes (no byte of
// 128 or more); dos_text rewrites the file without carriage returns before
// line feeds and stops at Ctrl-Z, through a temporary file that replaces
// the original only when written completely. 0 on success, 1 on failure.
bool is_text_file(const parent_dir& p);
int dos_text(const parent_dir& p);
// The conversion itself, over whole buffers (stateful across calls).
class dos_converter {
public:
    // Appends the converted form of data to out; false after Ctrl-Z.
    bool convert(const char* data, std::size_t n, std::string& out);
    void finish(std::string& out);   // a carriage return at the very end is dropped

private:
    bool pending_cr_ = false;
    bool ended_ = false;
};

// A shared library (".so" in the last component) that exists is moved
// out of the way before the new file is written; -1 when that fails (the
// member is then not restored).
int replace_library(const parent_dir& p, const std::string& name);
// Renames the leaf to a unique name beside it and removes that name; -1
// when the rename fails.
int move_aside(const parent_dir& p);

}  // namespace vorn
