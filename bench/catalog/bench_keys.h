// Keys shaped like a real file system, for the catalog benchmark, made one
// at a time so that ten million of them take no memory to speak of.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct bench_key {
    std::string path;
    bool leaf;
};

// About n keys in the order a backup visits them: deep and wide
// directories, and one directory holding n / 10 entries. The same n gives
// the same keys.
class key_stream {
public:
    explicit key_stream(size_t n);
    // The next key; false after the last.
    bool next(bench_key& out);
    size_t count() const { return n_; }

private:
    struct dir {
        int32_t parent;   // index; -1 below the root
        uint32_t number;  // "dir<number>"; for the top directories the index of their name
        uint8_t depth;
    };
    std::string path_of(size_t d) const;
    void enter(size_t d);

    size_t n_, made_ = 0;
    std::mt19937_64 rng_;
    std::vector<dir> dirs_;
    size_t current_ = 1;
    std::string current_path_;
    size_t counter_ = 0;
    size_t big_, big_at_;
    size_t spool_step_ = 0;  // 0 not begun, 1 var/spool, 2 the spool, 3.. its messages
};
