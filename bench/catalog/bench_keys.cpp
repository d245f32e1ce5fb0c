/*
 * Makes a repeatable stream of file-system-like paths, one per call to next, from a random
 * generator with a fixed seed. The six top directories come first, then random files and
 * subdirectories, interrupted once by a run of mail spool entries. Directories made on the way
 * stay in a table that later random jumps draw from; files are not stored.
 */
#include "bench_keys.h"

namespace {

const char* const TOPS[] = {"usr", "var", "home", "etc", "opt", "srv"};
const char* const EXTENSIONS[] = {".c", ".h", ".txt", ".so.1", ".conf", "", ".html", ".png"};
const char SPOOL[] = "var/spool/mail-archive";

}  // namespace

key_stream::key_stream(size_t n) : n_(n), rng_(20010503), big_(n / 10), big_at_(n / 3) {
    dirs_.push_back({-1, 0, 0});  // the root
    for (uint32_t t = 0; t < 6; ++t) dirs_.push_back({-1, t, 1});
    enter(1);
}

std::string key_stream::path_of(size_t d) const {
    std::vector<size_t> up;
    // A top directory's parent is -1, which is no index, so the climb has to end at depth 1. The
    // root gives an empty path.
    for (size_t at = d; at != 0 && dirs_[at].depth > 0; at = size_t(dirs_[at].parent)) {
        up.push_back(at);
        if (dirs_[at].depth == 1) break;
    }
    std::string path;
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
        const dir& x = dirs_[*it];
        if (x.depth == 1)
            path = TOPS[x.number];
        else
            path += "/dir" + std::to_string(x.number);
    }
    return path;
}

void key_stream::enter(size_t d) {
    current_ = d;
    current_path_ = path_of(d);
}

bool key_stream::next(bench_key& out) {
    if (made_ >= n_) return false;
    if (made_ < 6) {  // the top directories first
        out = {TOPS[made_], false};
        ++made_;
        return true;
    }
    // With n = 1000 this run begins once 333 keys are out and takes 102 keys: two directories,
    // then msg.100000.eml to msg.100099.eml.
    if (made_ >= big_at_ && spool_step_ < 3 + big_) {
        // One mail spool directory with very many files.
        if (spool_step_ == 0) spool_step_ = 1;
        if (spool_step_ == 1)
            out = {"var/spool", false};
        else if (spool_step_ == 2)
            out = {SPOOL, false};
        else
            out = {std::string(SPOOL) + "/msg." + std::to_string(100000 + spool_step_ - 3) + ".eml", true};
        ++spool_step_;
        ++made_;
        return true;
    }
    for (;;) {
        // Mostly stay in the directory of the last key, as a tree walk does.
        if (rng_() % 100 < 3) enter(rng_() % dirs_.size());
        if (current_ == 0) {
            enter(1 + rng_() % 6);
            continue;
        }
        const dir& d = dirs_[current_];
        if (rng_() % 100 < 9 && d.depth < 16) {
            // push_back may move the table, so d must not be used after this line. Files and
            // directories share counter_, which keeps their names distinct.
            dirs_.push_back({int32_t(current_), uint32_t(counter_++), uint8_t(d.depth + 1)});
            current_ = dirs_.size() - 1;
            current_path_ += "/dir" + std::to_string(dirs_.back().number);
            out = {current_path_, false};
        } else {
            out = {current_path_ + "/file" + std::to_string(counter_++) + EXTENSIONS[rng_() % 8], true};
        }
        ++made_;
        return true;
    }
}
