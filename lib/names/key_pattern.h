// Key patterns: the pattern space a list of names lives in. key_vorn is the
// wildcard space of file and archive names ('*', '?', backslash escape);
// key_literal the literal space of catalog keys, where nothing is special.
//
// Ranges are [start, stop); a null stop means up to the terminating NUL.
// Pointers handed back (rest, mismatch) point into the subject given.
#pragma once

#include <string>

// Longest key or walked path; longer names are reported, never selected.
constexpr size_t KEY_PATH_MAX = 4999;

class key_pattern {
public:
    explicit key_pattern(int wildcard_flag) : wildcard_flag_(wildcard_flag) {}
    virtual ~key_pattern() = default;
    int get_wildcard_flag() const { return wildcard_flag_; }

    // 1 when the text holds no special character.
    virtual int is_literal(const char* start, const char* stop) const = 0;
    // 0 with the unescaped text in out (out may be null to only test); 1
    // when the text holds an unescaped wildcard or ends in a lone backslash.
    virtual int to_literal(const char* start, const char* stop, std::string* out) const = 0;
    // The escaped form of a literal text.
    virtual std::string from_literal(const std::string& text) const = 0;
    // 1 when the pattern matches the subject; in prefix mode the pattern may
    // match a leading part, rest then pointing at what follows (null when
    // nothing does).
    virtual int match(const char* subject, const char* subject_stop, const char* pattern, const char* pattern_stop,
                      int prefix, const char** rest) const = 0;
    // 0 when text is a well-formed pattern; else 1 and a message.
    virtual int check(const std::string& text, std::string* error) const = 0;

    // Component-wise comparisons of '/'-separated paths.
    int match_path(const char* subject, const char* pattern, const char* pattern_stop, int prefix, const char** rest,
                   int directory_mode) const;
    int match_prefix(const char* subject, const char* pattern, const char* pattern_stop, int prefix,
                     const char** mismatch, int* pattern_done) const;
    // The normalised absolute form of name: relative names are taken from
    // directory (a literal path); "." and ".." resolved, wildcard components
    // kept; with slash a '/' ends the result. 0, or 1 when the result is
    // longer than KEY_PATH_MAX (out is filled all the same).
    int to_absolute(std::string& out, const char* name, const char* directory, int slash) const;

private:
    int wildcard_flag_;
};

class key_vorn : public key_pattern {
public:
    key_vorn() : key_pattern(1) {}
    int is_literal(const char* start, const char* stop) const override;
    int to_literal(const char* start, const char* stop, std::string* out) const override;
    std::string from_literal(const std::string& text) const override;
    int match(const char* subject, const char* subject_stop, const char* pattern, const char* pattern_stop, int prefix,
              const char** rest) const override;
    int check(const std::string& text, std::string* error) const override;
};

class key_literal : public key_pattern {
public:
    key_literal() : key_pattern(0) {}
    int is_literal(const char* start, const char* stop) const override { return 1; }
    int to_literal(const char* start, const char* stop, std::string* out) const override;
    std::string from_literal(const std::string& text) const override { return text; }
    int match(const char* subject, const char* subject_stop, const char* pattern, const char* pattern_stop, int prefix,
              const char** rest) const override;
    int check(const std::string& text, std::string* error) const override { return 0; }
};
