// Archive catalogs: the catalog of one archive, presented with keys
// relative to the archived system. The catalog file (on whichever machine
// holds it) is opened as an inner database; its user block holds the
// archive's label, and its names lie below the base directory
// "/<catalog name>/<system name>" of that label.
//
// Names of archive catalogs: "%s:archive(%s)" (machine, catalog file path
// on that machine). database::get_database makes one object per request;
// objects are reused through the process-wide list of opened archive
// catalogs, by the catalog id of their label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/database.h"
#include "label/label.h"

class key_pattern;

// Lets database::get_database make archive catalogs. Done on its own at the
// start of every program linked with archive catalogs; calling it again
// changes nothing.
void register_archive_catalogs();

class archive_database : public database {
public:
    archive_database();
    ~archive_database() override;

    int open(const std::string& name) override;
    // Archive catalogs are never created through this class: ixerr, exit 44.
    int create(const std::string& name, int data_size) override;
    int close() override;
    int put(const std::string& key, const void* data, int leaf) override;
    int get(const std::string& key, void* data_out) override;
    // Takes the inner catalog's own key, not prefixed.
    int remove(const std::string& key) override;
    int set_user_block(const void* buffer, size_t length) override;
    int get_user_block(std::vector<uint8_t>& block) override;
    int find(const std::string& key, db_cursor* cursor) override;
    int cursor_key(const char** name, db_cursor cursor) override;
    int cursor_path(const char** path, db_cursor cursor) override;
    int cursor_data(void* data_out, db_cursor cursor) override;
    int next(db_cursor cursor, int recursive) override;
    int free_cursor(db_cursor cursor) override;
    int data_size() override;
    int get_entry(uint32_t number, void* data_out, uint32_t* parent, std::string* name) override;

    // The data record of key in the archive's raw-device tree.
    virtual int get_rawdev(const std::string& key, void* data_out);
    // The label from the catalog's user block (cleared when there is none
    // or it is not a label): 0, or 1 when the block cannot be read.
    virtual int read_label(archive_label* label);

    // "<base>/<key>" (the key itself while the base is empty).
    const std::string& map_key(const std::string& key);
    const std::string& raw_key(const std::string& key);
    int get_direct(const std::string& key, void* data_out);
    // The catalog of label: on the local host, else (unless LOCAL_DB_ONLY)
    // on machine, the resource's machine and the label's system, in that
    // order. Null when no candidate has it.
    static database* open_for_label(const archive_label& label, const char* machine);
    static database* open_path(const std::string& machine_and_path);
    // 1 when key's entry is a symbolic link; target (without the base
    // directory and a trailing '/') when asked for.
    int read_link(const std::string& key, std::string* target);
    // The path of an entry number, ending in '/'; its length, or -1 when
    // the parent chain is broken, loops or grows beyond ENTRY_PATH_MAX.
    int entry_path(uint32_t number, std::string& path);
    // The link target of an entry record, or "" (also on a broken chain).
    std::string link_target(const uint8_t* record);
    // Resolves the symbolic links along path as the catalog records them:
    // the link prefixes passed (unless keep) and last the resolved path.
    // Stops after FOLLOW_LINKS_MAX links (a loop of links).
    std::vector<std::string> follow_links(const key_pattern& pattern, const std::string& path, int keep);

    const std::string& get_catalog_id() const { return catalog_id_; }
    const std::string& get_base() const { return base_; }
    database* get_inner() const { return inner_; }

    static constexpr size_t ENTRY_PATH_MAX = 499;
    static constexpr int FOLLOW_LINKS_MAX = 40;

private:
    void open_label();

    database* inner_ = nullptr;
    bool has_base_ = false;
    std::string base_;
    std::string mapped_key_;
    std::string catalog_id_;
    archive_database* next_opened_ = nullptr;
    bool listed_ = false;
};
