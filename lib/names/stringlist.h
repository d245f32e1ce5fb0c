// String lists: growable arrays of owned texts with empty slots, the base of
// the name lists. An ascending walk with get() costs one step per call.
#pragma once

#include <optional>
#include <string>
#include <vector>

class stringlist {
public:
    stringlist();
    virtual ~stringlist();
    stringlist(const stringlist&) = delete;
    stringlist& operator=(const stringlist&) = delete;

    // Stores text (null empties the slot); subclasses decide its form.
    virtual int store(int slot, const char* text) = 0;

    int count();
    // The n-th non-empty text (0-based), or null past the end.
    const char* get(int n);
    // The slot of the n-th non-empty text; ixerr (exit 44) when missing.
    int get_index(int n);
    int add(const char* text);
    int get_free_slot();
    const char* get_slot(int i) const;
    void set_slot(int i, const char* text);
    void clear();
    void copy_to(stringlist& target) const;
    void sort();
    // Adds the words of text (split at white space; a backslash makes the
    // next character part of the word).
    void add_words(const char* text);
    int capacity() const { return int(slots_.size()); }

protected:
    void reset_caches();

private:
    std::vector<std::optional<std::string>> slots_;
    int count_cache_ = -1;
    int last_index_ = -1;
    int last_slot_ = -1;
};

// Keeps every text as given.
class verbatim_stringlist : public stringlist {
public:
    int store(int slot, const char* text) override;
};

// Names read from list files on one machine.
class filelist : public verbatim_stringlist {
public:
    explicit filelist(const char* machine = nullptr);
    // Reads the files named in file_names (white-space separated, at most
    // 4999 characters): every non-empty line is a name. 0, or 1 when a file
    // cannot be read or holds a line longer than FILELIST_LINE_MAX (that
    // line is not taken; the reason goes to error when given, else to
    // standard error).
    int read_files(const char* file_names, std::string* error = nullptr);
    const std::string& machine() const { return machine_; }

private:
    std::string machine_;
};

constexpr size_t FILELIST_LINE_MAX = 4999;
