/*
 * Runs the parent-chain and link code of archive_database on catalogs made of two maps instead of
 * a file. scripted_catalog overrides get_entry, data_size and get, and the inherited entry_path,
 * read_link and follow_links draw on these. Tests fill the maps first, including with cycles that
 * would keep a careless walk going for ever.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "archcat/archive_database.h"
#include "names/key_pattern.h"

namespace {

// Entries of a catalog as get_entry reports them, and the records of keys;
// enough of a catalog to walk parent chains and links without a file.
class scripted_catalog : public archive_database {
  public:
    struct entry {
        uint32_t parent;
        std::string name;
    };
    // Keyed by entry number. A top entry has parent 0 and an empty name; 0 itself is not stored.
    std::map<uint32_t, entry> entries;
    std::map<std::string, std::vector<uint8_t>> records;

    // Either output may be null and is then skipped; data_out is left untouched. An unknown number
    // gives 1.
    int get_entry(uint32_t number, void* data_out, uint32_t* parent, std::string* name) override {
        auto e = entries.find(number);
        if (e == entries.end())
            return 1;
        if (parent)
            *parent = e->second.parent;
        if (name)
            *name = e->second.name;
        return 0;
    }
    // Must equal the length of the records that link() and file() build, since get() copies a
    // record whole into the caller's buffer.
    int data_size() override { return 24; }
    int get(const std::string& key, void* data_out) override {
        auto r = records.find(key);
        if (r == records.end())
            return 1;
        std::memcpy(data_out, r->second.data(), r->second.size());
        return 0;
    }
    // The link stores its target's entry number, not a path. Just one byte of it is kept, at
    // offset 19, so targets must stay below 256.
    void link(const std::string& key, uint32_t target) {
        std::vector<uint8_t> rec(24, 0);
        rec[0] = 1;
        rec[9] = 0xff;
        rec[10] = 0xa1;  // mode 0xa1ff: a symbolic link
        rec[19] = uint8_t(target);
        records[key] = rec;
    }
    void file(const std::string& key) {
        std::vector<uint8_t> rec(24, 0);
        rec[0] = 1;
        rec[10] = 0x81;  // a regular file
        records[key] = rec;
    }
};

TEST(ArchiveLinks, EntryPathFromTheTop) {
    scripted_catalog c;
    c.entries = {{13, {0, ""}}, {82, {13, "etc"}}, {156, {82, "passwd"}}};
    std::string path;
    // The result is the path's length with both outer slashes: 1 + 3 + 1 + 6 + 1 = 12.
    EXPECT_EQ(12, c.entry_path(156, path));
    EXPECT_EQ("/etc/passwd/", path);
    EXPECT_EQ(1, c.entry_path(0, path));
    EXPECT_EQ("/", path);
}

TEST(ArchiveLinks, ParentChainCycleStops) {
    scripted_catalog c;
    c.entries = {{20, {30, "a"}}, {30, {40, "b"}}, {40, {20, "c"}}};
    // Filled beforehand to show that a failed walk clears the path instead of leaving old text.
    std::string path = "stale";
    EXPECT_EQ(-1, c.entry_path(20, path));
    EXPECT_EQ("", path);
    c.entries = {{20, {20, "self"}}};
    EXPECT_EQ(-1, c.entry_path(20, path));
}

TEST(ArchiveLinks, OverLongChainStops) {
    scripted_catalog c;
    c.entries[1] = {0, ""};
    // No cycle here: entry 299 lies 298 steps below the top, and its full path would take 1 + 298
    // * 4 = 1193 characters.
    for (uint32_t i = 2; i < 300; i++)
        c.entries[i] = {i - 1, "dir"};
    std::string path;
    EXPECT_EQ(-1, c.entry_path(299, path));
}

TEST(ArchiveLinks, ReadLinkAndFollowLinks) {
    scripted_catalog c;
    c.entries = {{13, {0, ""}}, {82, {13, "usr"}}, {90, {82, "share"}}};
    c.link("/lib", 90);  // /lib -> /usr/share
    c.file("/usr/share/x");
    std::string target;
    // 1 means a link and 0 a record that is none. The target comes back without the closing slash
    // that entry_path gives.
    EXPECT_EQ(1, c.read_link("/lib", &target));
    EXPECT_EQ("/usr/share", target);
    EXPECT_EQ(0, c.read_link("/usr/share/x", &target));
    key_vorn vorn;
    // With 0 the links passed on the way are listed before the final key; with 1 the final key
    // comes alone.
    EXPECT_EQ((std::vector<std::string>{"/lib", "/usr/share/x"}), c.follow_links(vorn, "/lib/x", 0));
    EXPECT_EQ((std::vector<std::string>{"/usr/share/x"}), c.follow_links(vorn, "/lib/x", 1));
}

TEST(ArchiveLinks, LoopOfLinksEnds) {
    scripted_catalog c;
    c.entries = {{13, {0, ""}}, {20, {13, "a"}}, {30, {13, "b"}}};
    c.link("/a", 30);  // /a -> /b
    c.link("/b", 20);  // /b -> /a
    key_vorn vorn;
    std::vector<std::string> r = c.follow_links(vorn, "/a/x", 1);
    // Which key comes out of the loop is left open; what counts is that the call returns, with one
    // result.
    ASSERT_EQ(1u, r.size());
}

}  // namespace
