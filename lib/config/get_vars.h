// Shell-variable files: the variables of one file on one machine.
//
// A get_vars table holds name, value and flags of each variable, in the
// order they entered it. get_variables() reads the file by letting
// `/usr/bin/vorn.uci -newvars` (or -basecfg) evaluate it on the file's
// machine, without any shell running it. write_out_table() rewrites the
// file line by line: comments, other lines and their order survive; the
// first assignment of each variable is replaced, further ones and those of
// unset variables are commented out, a commented-out assignment of a
// variable not yet written is brought back, and new variables are appended.
//
// Written values are quoted by quote_value() so that vorn.uci reads back
// exactly the value written, for every value without a newline; `$(...)`
// and backquotes are data. Names are [A-Za-z_][A-Za-z0-9_]*.
#pragma once

#include <string>
#include <vector>

class get_vars {
public:
    // Flags of a variable.
    enum : int {
        FLAG_NEW = 4,         // set with MODE_NEW; cleared by every read
        FLAG_UNWRITTEN = 16,  // only during a rewrite
        FLAG_EXPLICIT = 32,   // set explicitly
        FLAG_DEFAULT = 64,    // a default value, not set explicitly since
    };
    // Mode bits of set_variable.
    enum : int {
        MODE_DEFAULT = 1,  // a default value: does not replace an explicit one
        MODE_DELETE = 2,   // remove the variable from the table
        MODE_NEW = 4,      // mark it new
        MODE_FLAGS = 8,    // the other bits are the flags to store as they are
    };
    // get_variable and get_entry hand out flags + FLAGS_GIVEN, a word that
    // set_variable takes back as a mode restoring exactly these flags.
    static constexpr int FLAGS_GIVEN = MODE_FLAGS;
    // Limits of the machine and file names (characters).
    static constexpr size_t MACHINE_MAX = 999;
    static constexpr size_t FILE_MAX = 999;

    get_vars() = default;
    virtual ~get_vars() = default;

    // 1 when the text is non-empty (and within its limit), else 0 and the
    // field is left unchanged. An empty machine means the local machine.
    int set_machine(const std::string& name);
    int set_file(const std::string& path);  // also selects -newvars
    void set_basecfg() { use_basecfg_ = true; }
    const std::string& get_machine() const { return machine_; }
    const std::string& get_file() const { return file_; }

    // Reads the file into the table, adding and replacing (the table is not
    // emptied: variables the file no longer assigns keep their values), and
    // clears FLAG_NEW everywhere. At most 63999 bytes of the utility's
    // output are read (a message says when there was more); a line cut at
    // that limit is not taken. Lines of the file that are not assignments
    // the utility can read are left out: the utility's messages naming
    // them (file and line number) and a summary go to standard error, and
    // every other assignment is read. Returns the number of variables, also
    // for a file that does not exist or holds such lines; -1 when vorn.uci
    // could not be started or the file exists but could not be read (a
    // message on standard error).
    int get_variables();

    // Sets (value nullptr: unsets) or, with MODE_DELETE, removes a variable.
    // Returns 0, or 1 when name is not a valid name or value holds a newline
    // (a message on standard error; the table is unchanged).
    int set_variable(const std::string& name, const char* value, int mode = 0);
    // The value (nullptr when unset or absent); flags_out gets the flags +
    // FLAGS_GIVEN, or 0 for a name not in the table. Valid until the
    // variable changes.
    const char* get_variable(const std::string& name, int* flags_out = nullptr) const;
    // 0, or 1 for a name not in the table.
    int set_flags(const std::string& name, int flags);
    // 0, or 1 (name and value nullptr) when index is out of range.
    int get_entry(int index, const char** name_out, const char** value_out, int* flags_out = nullptr) const;
    // For an index the caller knows to be valid; value nullptr when unset.
    const char* get_name_at(int index) const { return vars_[static_cast<size_t>(index)].name.c_str(); }
    const char* get_value_at(int index) const;
    int get_count() const { return static_cast<int>(vars_.size()); }

    // The value as written to a file: \ ` " $ escaped with a backslash, the
    // whole in double quotes when it holds white space, any of ( ) ; ' | * ?
    // [ ] & < > # ~ ! { } or an escaped character, so that a shell sourcing
    // the file takes every value as data. nullptr gives "\"\"", "" stays
    // empty.
    static std::string quote_value(const char* value);

    // Rewrites in_path (nullptr: the table's file) into out_path (nullptr:
    // in_path followed by ".tmp", which then replaces in_path by rename).
    // Returns 0, or 1 when the file could not be rewritten: the output could
    // not be opened, written or closed, the input exists but could not be
    // read, a value holds a newline, or the final move failed. A message on
    // standard error says which; in_path is then untouched.
    int write_out_table(const char* in_path = nullptr, const char* out_path = nullptr);

    // Boolean words: "TRUE", "ENABLE", "YES", "Y", "ON" in any letter case,
    // or exactly "1". Everything else, and nullptr, is false.
    static int is_true(const char* value);

    // [A-Za-z_][A-Za-z0-9_]*
    static bool is_valid_name(const std::string& name);

private:
    struct variable {
        std::string name;
        std::string value;
        bool has_value;
        int flags;
    };
    variable* find(const std::string& name);
    const variable* find(const std::string& name) const;
    const char* machine_or_local() const { return machine_.empty() ? nullptr : machine_.c_str(); }
    // Reads the whole input of a rewrite: false when it exists but cannot
    // be read; a missing input gives no lines.
    bool read_input(const std::string& path, std::string& content) const;
    bool file_exists(const std::string& path) const;
    std::string rewrite(const std::string& input);

    std::string machine_;
    std::string file_;
    std::vector<variable> vars_;
    bool use_basecfg_ = false;
};
