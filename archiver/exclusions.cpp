/*
 * Collects what a run is to leave out and answers whether a given file, directory or name is among
 * it. Words from options, list files and mount output all end in add_exclusion, which sorts them
 * into the shared tables by kind of run, by wildcards and by what lstat finds. The queries scan
 * those tables, comparing either device and inode or the name through covers, so the tables must
 * be filled before the queries mean anything.
 */
#include "exclusions.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstdio>
#include <cstring>

#include "messages.h"
#include "run_state.h"

namespace vorn {

exclusion_tables g_excl;

namespace {

bool reading_run() { return !(g_run.create || g_run.append); }

void store(std::vector<exclusion_entry>& table, const exclusion_entry& e) {
    // A full table: each further entry replaces its last one.
    if (table.size() >= max_name_exclusions) table.back() = e;
    else table.push_back(e);
}

// Trailing blanks go first so that a closing quote before them is seen; then one matching pair of
// quotes is removed.
std::string unquoted(std::string word) {
    while (!word.empty() && word.back() == ' ') word.pop_back();
    if (word.size() >= 2 && (word[0] == '"' || word[0] == '\'') && word.back() == word[0])
        word = word.substr(1, word.size() - 2);
    return word;
}

}  // namespace

void add_exclusion(const std::string& word) {
    g_excl.any = true;
    // When nothing is created or appended, the word is kept as a name only, wildcards included,
    // and the disk is not consulted. covers interprets the wildcards later.
    if (reading_run()) {
        store(g_excl.names, {0, 0, word});
        return;
    }
    if (word.find_first_of("*?") != std::string::npos) {
        // Beyond 20 patterns a further one is dropped, unlike a full name table, where it replaces
        // the last entry.
        if (g_excl.patterns.size() < max_patterns) g_excl.patterns.push_back(word);
        return;
    }
    struct stat st {};
    std::string name = word;
    // lstat does not follow a symbolic link, so excluding a link records the link's own inode and
    // not its target's.
    int r = lstat(name.c_str(), &st);
    // On Linux this range includes ENOENT (2) and ENOTDIR (20), so a word that names nothing as
    // typed gets a second try without its quotes.
    if (r != 0 && errno <= 20) {
        name = unquoted(word);
        r = lstat(name.c_str(), &st);
    }
    if (r != 0) {
        // Inode 0 marks an entry that can match by name only; directory_excluded skips it.
        store(g_excl.names, {0, 0, word});
        return;
    }
    // A directory entry serves two queries: its inode matches it under any path, and its name also
    // covers the paths below it. Other files are matched by inode alone.
    if (S_ISDIR(st.st_mode))
        store(g_excl.names, {st.st_dev, st.st_ino, name});
    else
        store(g_excl.files, {st.st_dev, st.st_ino, name});
}

void add_mount_list(const char* pattern) {
    char command[512];
    std::snprintf(command, sizeof command, "PATH=$PATH:/etc:/sbin;         %s | grep '%s' ", "mount", pattern);
    FILE* p = popen(command, "r");
    if (!p) return;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        char point[512];
        if (std::sscanf(line, "%511s", point) == 1) {
            // Linux mount prints "what on point type ..."; take the mount
            // point, not the source.
            char source[512], on[8], mount_point[512];
            // From "host:/export on /mnt type nfs" this takes /mnt. A line without "on" as its
            // second word gives its first word instead.
            if (std::sscanf(line, "%511s %7s %511s", source, on, mount_point) == 3 && std::strcmp(on, "on") == 0)
                add_exclusion(mount_point);
            else
                add_exclusion(point);
        }
        // The rest of a long line is skipped.
        while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, p)) {
        }
    }
    pclose(p);
}

void add_e_word(const std::string& word) {
    if (word == "Readmounts") {
        // Linux mount lines show read-only mounts as "(ro," or ",ro,".
        add_mount_list("[(,]ro[,)]");
    } else if (word == "Netmounts") {
        add_mount_list(":[/(]");
        g_excl.mount_test = true;
    } else if (word == "Allmounts") {
        // Adds no table entry; the choice is carried by the flags alone.
        g_excl.any = true;
        g_excl.same_device = true;
    } else {
        add_exclusion(word);
    }
}

void add_exclusion_file(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) {
        error_message(msg::exclude_list_failed, file.c_str());
        message("%s", msg::ignored);
        return;
    }
    message(msg::excluding_list, file.c_str());
    // Holds 401 characters of a line. A longer line is cut there and its remainder read away
    // below, so that it does not become an exclusion of its own.
    char line[402];
    while (std::fgets(line, sizeof line, f)) {
        bool whole = std::strchr(line, '\n') != nullptr;
        line[std::strcspn(line, "\n")] = '\0';
        if (line[0]) add_exclusion(line);
        if (!whole) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
    }
    std::fclose(f);
}

void print_exclusions() {
    for (const exclusion_entry& e : g_excl.names) message(msg::excluding_name, e.name.c_str());
    for (const std::string& p : g_excl.patterns) message(msg::excluding_pattern, p.c_str());
    for (const exclusion_entry& e : g_excl.files) message(msg::excluding_file, e.name.c_str());
}

// Walks pattern and name together without backtracking, then judges by what is left of the name. A
// leading "./" is ignored on both sides, and "?" stands for any one character, a slash included.
bool covers(const std::string& pattern_in, const std::string& name_in, bool* exact) {
    if (exact) *exact = false;
    const char* name = name_in.c_str();
    const char* pat = pattern_in.c_str();
    if (std::strcmp(pat, ".") == 0 && std::strncmp(name, "./", 2) == 0) return true;
    if (std::strncmp(name, "./", 2) == 0) name += 2;
    if (std::strncmp(pat, "./", 2) == 0) pat += 2;
    const char* n = name;
    const char* p = pat;
    while (*p) {
        if (*p == '*') {
            ++p;
            if (*p == '\0') return true;
            // The rest of the pattern taken literally, from its last
            // occurrence; else the literal run after "*" (at most 9
            // characters) from its first occurrence.
            const char* last = nullptr;
            std::size_t rest_len = std::strlen(p);
            // Taking the last occurrence lets "*.o" cover "a.o.o": the match ends at the end of
            // the name, where the first ".o" would leave ".o" over.
            for (const char* s = n; (s = std::strstr(s, p)) != nullptr; ++s) last = s;
            if (last) {
                n = last + rest_len;
                p += rest_len;
                continue;
            }
            // Reached when the rest holds further wildcards or does not occur. For "a*b?d" and
            // "axxbcd" the run is "b"; the name continues at "cd", which "?d" then matches.
            std::size_t run = std::strcspn(p, "*?");
            if (run > 9) run = 9;
            std::string literal(p, run);
            const char* first = std::strstr(n, literal.c_str());
            if (!first || run == 0) return false;
            n = first + run;
            p += run;
            continue;
        }
        if (*n == '\0') return false;
        if (*p != '?' && *p != *n) return false;
        ++p;
        ++n;
    }
    // A pattern ending in a slash covers what lies below it: "src/" covers "src/a.c", but not
    // "src", which ends before the slash is matched.
    if (p > pat && p[-1] == '/') return n > name && n[-1] == '/';
    if (*n == '\0') {
        if (exact) *exact = true;
        return true;
    }
    // The match must end at a path component: "src" covers "src/a.c" but not "srcs/a.c". exact
    // stays false, as the name lies below the pattern.
    if (*n == '/') return true;
    if (n[0] == '.' && n[1] == 'Z') {
        if (exact) *exact = true;
        return true;
    }
    return false;
}

bool directory_excluded(dev_t dev, ino_t ino) {
    for (const exclusion_entry& e : g_excl.names)
        if (e.ino != 0 && e.dev == dev && e.ino == ino) return true;
    return false;
}

bool file_excluded(dev_t dev, ino_t ino) {
    for (const exclusion_entry& e : g_excl.files)
        if (e.dev == dev && e.ino == ino) return true;
    return false;
}

bool pattern_excluded(const std::string& name) {
    for (const std::string& p : g_excl.patterns)
        if (covers(p, name)) return true;
    return false;
}

// Directories stored with an inode take part here as well, by their name.
bool name_excluded(const std::string& name) {
    for (const exclusion_entry& e : g_excl.names)
        if (covers(e.name, name)) return true;
    return pattern_excluded(name);
}

bool remote_directory(const std::string& name) {
    struct statfs fs {};
    // A directory that cannot be queried counts as not remote.
    if (statfs(name.c_str(), &fs) != 0) return false;
    // Linux reports the file-system type as a magic number.
    constexpr long nfs_magic = 0x6969, smb_magic = 0x517b, cifs_magic = 0xff534d42, smb2_magic = 0xfe534d42;
    long type = static_cast<long>(fs.f_type);
    return type == nfs_magic || type == smb_magic || type == cifs_magic || type == smb2_magic;
}

}  // namespace vorn
