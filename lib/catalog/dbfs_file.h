// Reading and writing one catalog file: bounded positioned reads through a
// block cache, in-place rewrites, buffered appends at the end, and the five
// descriptor slots the process shares among all its catalogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class dbfs_file {
public:
    explicit dbfs_file(const std::string& name);
    ~dbfs_file();
    dbfs_file(const dbfs_file&) = delete;
    dbfs_file& operator=(const dbfs_file&) = delete;

    const std::string& name() const { return name_; }

    // Takes a descriptor slot (nested calls count); false when the file
    // cannot be opened. Every I/O call below must run between acquire and
    // release.
    bool acquire();
    void release();
    // Gives up the descriptor and the slot (the handle ends, or the file
    // was replaced under its name); the next acquire opens the file anew.
    void detach();
    // Forgets every cached block and the size (after the file was replaced).
    bool reload();

    // The size of the file including appends not yet written.
    uint64_t size() const { return disk_size_ + pending_.size(); }
    // Exactly len bytes at off; false when they are not all inside the file.
    bool read(uint64_t off, void* out, size_t len);
    // Up to max bytes at off (fewer at the end of the file).
    size_t read_upto(uint64_t off, void* out, size_t max);
    bool write_at(uint64_t off, const void* data, size_t len);
    // Appends at the end; returns the offset, or UINT64_MAX on failure.
    uint64_t append(const void* data, size_t len);
    // Writes out buffered appends; false when a write failed.
    bool flush();
    bool failed() const { return failed_; }

private:
    struct block {
        uint64_t number = UINT64_MAX;
        size_t valid = 0;
        std::vector<uint8_t> bytes;
    };
    block* load_block(uint64_t number);
    void patch_blocks(uint64_t off, const uint8_t* data, size_t len);

    std::string name_;
    int fd_ = -1;
    int acquired_ = 0;
    uint64_t stamp_ = 0;
    uint64_t disk_size_ = 0;
    bool size_known_ = false;
    bool failed_ = false;
    std::vector<uint8_t> pending_;
    std::vector<block> blocks_;
    friend struct dbfs_slots;
};
