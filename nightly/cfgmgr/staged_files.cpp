// Putting an extracted configuration in place: every file is first written
// beside its place under a temporary name, and only when all were written
// are they moved over their places.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/fdio.h"
#include "cfgmgr/cfgmgr.h"
#include "cfgmgr/texts.h"

using namespace cfgmgr_text;

namespace {

struct planned_move {
    std::string temp;    // written beside target
    std::string target;  // the absolute name the file was archived under
};

// Reason texts of refusals that are no errno.
constexpr char IS_DIRECTORY[] = "a directory stands there";
constexpr char NOT_DIRECTORY[] = "something other than a directory stands there";
constexpr char IS_LINK[] = "a symbolic link stands there";
constexpr char NOT_FILE[] = "not a file, directory or symbolic link";

// Permission bits a placed file or directory may have: no set-user-id or
// set-group-id bit from an archive of another machine.
constexpr mode_t PLACED_MODE = 01777;

class staged_tree {
public:
    explicit staged_tree(const std::string& stage) : stage_(stage), scope_(stage) {}

    // Phase 1: every place checked first (so a refused archive touches no
    // directory), then directories made and every file written beside its
    // place. false after the failure was named and everything undone.
    bool prepare()
    {
        bool ok = walk("");
        if (ok) {
            writing_ = true;
            ok = walk("");
        }
        if (ok)
            return true;
        fprintf(stderr, NOT_CONFIGURATION, failed_at_.c_str(), why_.c_str());
        undo();
        return false;
    }

    // Phase 2: every file moved over its place. false after naming the
    // failed one and every one moved before it.
    bool commit()
    {
        for (size_t i = 0; i < moves_.size(); ++i) {
            if (rename(moves_[i].temp.c_str(), moves_[i].target.c_str()) == 0)
                continue;
            fprintf(stderr, PART_REPLACED, moves_[i].target.c_str(), strerror(errno));
            for (size_t done = 0; done < i; ++done)
                fprintf(stderr, REPLACED_FILE, moves_[done].target.c_str());
            if (i == 0)
                fputs(NONE_REPLACED, stderr);
            for (size_t left = i; left < moves_.size(); ++left)
                unlink(moves_[left].temp.c_str());
            return false;
        }
        return true;
    }

private:
    bool fail(const std::string& target, const std::string& why)
    {
        failed_at_ = target;
        why_ = why;
        return false;
    }

    void undo()
    {
        for (const planned_move& move : moves_)
            unlink(move.temp.c_str());
        for (auto dir = made_dirs_.rbegin(); dir != made_dirs_.rend(); ++dir)
            rmdir(dir->c_str());
    }

    // The entries of the staged directory rel ("" the stage itself), in
    // name order.
    bool walk(const std::string& rel)
    {
        std::vector<std::string> names;
        if (!sorted_entries(stage_ + rel, names))
            return fail(rel.empty() ? "/" : rel, strerror(errno));
        for (const std::string& name : names) {
            const std::string target = rel + "/" + name;
            const std::string source = stage_ + target;
            struct stat st;
            if (lstat(source.c_str(), &st) != 0)
                return fail(target, strerror(errno));
            const import_scope::kind kind = scope_.classify(target);
            const bool placed_as_dir = kind != import_scope::kind::file && kind != import_scope::kind::outside;
            const bool placed_as_file = kind == import_scope::kind::file || kind == import_scope::kind::record;
            bool ok = true;
            if (S_ISLNK(st.st_mode))
                leave_out(LEFT_OUT_LINK, target);
            else if (S_ISDIR(st.st_mode) && placed_as_dir)
                ok = make_dir(target, st, kind == import_scope::kind::record) && walk(target);
            else if (S_ISREG(st.st_mode) && placed_as_file)
                ok = write_file(source, target, st);
            else if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && kind != import_scope::kind::outside)
                ok = fail(target, NOT_FILE);
            else
                leave_out(LEFT_OUT, target);
            if (!ok)
                return false;
        }
        return true;
    }

    // Names a staged entry that is not put in place, once (while checking).
    void leave_out(const char* why, const std::string& target)
    {
        if (!writing_)
            fprintf(stderr, why, target.c_str());
    }

    // A directory below a record directory must be one here: a symbolic
    // link there would carry the records' files anywhere. Above, the
    // system's own links (a record directory on another disk) are followed.
    bool make_dir(const std::string& target, const struct stat& staged, bool below_records)
    {
        struct stat st;
        if ((below_records ? lstat(target.c_str(), &st) : stat(target.c_str(), &st)) == 0) {
            if (S_ISLNK(st.st_mode))
                return fail(target, IS_LINK);
            return S_ISDIR(st.st_mode) ? true : fail(target, NOT_DIRECTORY);
        }
        if (errno == ENOENT && !writing_)
            return true;
        if (errno != ENOENT || mkdir(target.c_str(), staged.st_mode & PLACED_MODE) != 0)
            return fail(target, strerror(errno));
        made_dirs_.push_back(target);
        if (chown(target.c_str(), staged.st_uid, staged.st_gid) != 0 && geteuid() == 0)
            return fail(target, strerror(errno));
        return true;
    }

    // "<dir of target>/.<name>.XXXXXX", ready for mkstemp.
    static std::string temp_template(const std::string& target)
    {
        const size_t slash = target.rfind('/');
        return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    }

    bool replaceable(const std::string& target)
    {
        struct stat st;
        if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return fail(target, IS_DIRECTORY);
        return true;
    }

    bool write_file(const std::string& source, const std::string& target, const struct stat& staged)
    {
        if (!replaceable(target))
            return false;
        if (!writing_) {
            if ((staged.st_mode & (S_ISUID | S_ISGID)) != 0)
                fprintf(stderr, WITHOUT_SET_ID, target.c_str());
            return true;
        }
        const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (in < 0)
            return fail(target, strerror(errno));
        std::string temp = temp_template(target);
        const int out = mkstemp(temp.data());
        if (out < 0) {
            const int failure = errno;
            close(in);
            return fail(target, strerror(failure));
        }
        moves_.push_back({temp, target});
        bool ok = true;
        char buffer[65536];
        ssize_t got = 0;
        while (ok && (got = read_full(in, buffer, sizeof buffer)) > 0)
            ok = write_all(out, buffer, static_cast<size_t>(got));
        ok = ok && got == 0;
        // The owner first: a change of owner clears the set-id bits.
        if (ok && fchown(out, staged.st_uid, staged.st_gid) != 0 && geteuid() == 0)
            ok = false;
        const struct timespec times[2] = {staged.st_atim, staged.st_mtim};
        ok = ok && fchmod(out, staged.st_mode & PLACED_MODE) == 0 && futimens(out, times) == 0 && fsync(out) == 0;
        const int failure = errno;
        close(in);
        if (close(out) != 0 && ok)
            return fail(target, strerror(errno));
        return ok ? true : fail(target, strerror(failure));
    }

    std::string stage_;
    import_scope scope_;
    std::vector<planned_move> moves_;
    std::vector<std::string> made_dirs_;
    std::string failed_at_;
    std::string why_;
    // false while the places are only checked.
    bool writing_ = false;
};

}  // namespace

bool sorted_entries(const std::string& dir, std::vector<std::string>& names_out)
{
    names_out.clear();
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr)
        return false;
    while (const dirent* entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names_out.push_back(entry->d_name);
    }
    closedir(listing);
    std::sort(names_out.begin(), names_out.end());
    return true;
}

int put_staged_files(const std::string& stage)
{
    staged_tree tree(stage);
    if (!tree.prepare())
        return 1;
    return tree.commit() ? 0 : 1;
}
