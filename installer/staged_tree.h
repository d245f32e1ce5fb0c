// Putting an extracted distribution in place whole. The archive is
// extracted into a staging directory first; only when that worked is the
// tree moved over the installed one, and every step that can fail (a
// directory to make, a file that lies on another file system and must be
// copied beside its target) is done before the first installed file is
// replaced. A damaged archive or a full disk therefore leaves the previous
// installation, or a machine without one, exactly as it was.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class staged_tree {
public:
    // A new, empty staging directory below root, on the file system that
    // takes the suite's programs (root's usr/lib, or the nearest of its
    // parents that exists). "" when it cannot be made, with why in error.
    static std::string make_staging_dir(const std::string& root, std::string& error);

    // The tree below staging goes to the same names below root.
    staged_tree(std::string staging, std::string root);
    // Removes the staging directory, and, when the tree was not committed,
    // every directory and copy that prepare made.
    ~staged_tree();
    staged_tree(const staged_tree&) = delete;
    staged_tree& operator=(const staged_tree&) = delete;

    // Makes the missing directories and copies each file that cannot be
    // renamed into place (another file system) to a new file beside its
    // target; nothing installed is replaced yet. false, with why in error,
    // when something cannot be placed (a file where the tree has a
    // directory or the other way round, a full file system, ...).
    bool prepare(std::string& error);
    // Renames every staged file or copy over its target. After prepare
    // only the loss of the file systems can make a rename fail: the number
    // that failed, the first reason in error.
    int commit(std::string& error);
    // Whether the tree holds path (below root, beginning with '/').
    bool holds(const std::string& path) const;

private:
    bool place_file(const std::string& rel, const struct stat& staged, std::string& error);
    bool copy_beside(const std::string& from, const std::string& target, const struct stat& staged,
                     std::string& copy, std::string& error);
    std::string target_of(const std::string& rel) const;

    std::string staging_, root_;
    dev_t staging_device_ = 0;
    bool committed_ = false;
    std::vector<std::string> made_dirs_;                       // in the order made
    std::vector<std::string> copies_;                          // beside their targets
    std::vector<std::pair<std::string, std::string>> moves_;   // from, to
    std::map<std::pair<dev_t, ino_t>, std::string> link_copies_;  // a staged file's copy, for its other names
};
