/*
 * Turns a directory tree into text in two passes: walk gathers the relative path of each entry
 * into a sorted set, then snapshot stats the paths in that order and writes a line for each.
 * Entries that are symbolic links are not followed, so a link is recorded as itself and one to a
 * parent directory cannot make the walk loop. The sorting keeps the order readdir returns out of
 * the text.
 */
#include "tree_snapshot.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>

#include "testsupport.h"

namespace read_test {

namespace {

// A directory that cannot be opened adds no entries; below root its own name is already in the
// set.
void walk(const std::string& root, const std::string& rel, std::set<std::string>& out) {
    DIR* d = opendir((root + "/" + rel).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string r = rel.empty() ? n : rel + "/" + n;
        out.insert(r);
        struct stat st {};
        if (lstat((root + "/" + r).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) walk(root, r, out);
    }
    closedir(d);
}

}  // namespace

std::string snapshot(const std::string& root) {
    std::set<std::string> names;
    walk(root, "", names);
    std::map<std::pair<dev_t, ino_t>, std::string> first_name;
    std::ostringstream out;
    for (const std::string& r : names) {
        std::string path = root + "/" + r;
        struct stat st {};
        lstat(path.c_str(), &st);
        out << r << " mode=" << std::oct << st.st_mode << std::dec;
        out << " owner=" << st.st_uid << ":" << st.st_gid << " mtime=" << st.st_mtime;
        if (S_ISLNK(st.st_mode)) {
            char buf[4096];
            ssize_t n = readlink(path.c_str(), buf, sizeof buf);
            out << " -> " << std::string(buf, n > 0 ? static_cast<size_t>(n) : 0) << "\n";
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            out << " size=" << st.st_size << " data=" << std::hash<std::string>()(vorntest::read_file(path));
            // Inode numbers differ between two trees, so shared inodes are told by name: b sharing
            // a's inode gets same-inode-as=a.
            auto key = std::make_pair(st.st_dev, st.st_ino);
            auto it = first_name.find(key);
            if (it == first_name.end())
                first_name.emplace(key, r);
            else
                out << " same-inode-as=" << it->second;
        }
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) out << " rdev=" << st.st_rdev;
        out << "\n";
    }
    return out.str();
}

void must(const std::string& line) {
    vorntest::run_result r = vorntest::sh(line);
    ASSERT_EQ(r.status, 0) << line << "\n" << r.out << r.err;
}

}  // namespace read_test
