// The catalog file format as bytes: what the engine writes must be exactly
// the layout other readers of catalog files expect.
#include <gtest/gtest.h>

#include "catalog/dbfs.h"
#include "catalog_files.h"
#include "testsupport.h"

using namespace cattest;

namespace {

// A new catalog (key bytes 5, 6 slots, data size 4) holding the leaf
// etc/passwd with the data record 01 02 03 04, as it must be on disk.
const bytes ETC_PASSWD = {
    // header: magic, kb 5, n 6, ds 4, no user block, flags: name sums
    'Q', 'C', 'D', 'F', 5, 6, 4, 0, 0, 0x01, 0, 0, 0,
    // root at 13: node, child offsets 82 0 0 0 0 0, continuation 0, parent 0
    '0',
    82, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    // key bytes: "etc" and its NUL, then five empty slots
    'e', 't', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // name sums: 316 % 256 = 60
    60, 0, 0, 0, 0, 0,
    // etc at 82: node, empty rest, zero data, child 156, continuation 0, parent 13
    '0', 0, 0, 0, 0, 0,
    156, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 13, 0, 0, 0,
    'p', 'a', 's', 's', 'w', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    146, 0, 0, 0, 0, 0,
    // passwd at 156: leaf, rest "d", data 01 02 03 04, parent 82
    '1', 'd', 0, 1, 2, 3, 4, 82, 0, 0, 0,
};

class Format : public ::testing::Test {
protected:
    std::string dir = vorntest::make_temp_dir();
    std::string file = dir + "/cat";
    const char data[4] = {1, 2, 3, 4};
};

TEST_F(Format, NewCatalogIsHeaderAndRoot) {
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_close(h), 0);
    bytes want(ETC_PASSWD.begin(), ETC_PASSWD.begin() + 82);
    put32(want, 14, 0);                                   // no child yet
    for (size_t i = 13 + 1 + 32; i < 82; ++i) want[i] = 0;  // no key bytes, no sums
    bytes got = read_bytes(file);
    EXPECT_EQ(got, want) << diff(want, got);
}

TEST_F(Format, WorkedExampleByteForByte) {
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_put(h, "etc/passwd", data, 1), 0);
    uint32_t etc = 0, passwd = 0;
    EXPECT_EQ(dbfs_key_entry(h, "etc", etc), 0);
    EXPECT_EQ(dbfs_key_entry(h, "/etc//passwd/", passwd), 0);
    EXPECT_EQ(etc, 82u);
    EXPECT_EQ(passwd, 156u);
    ASSERT_EQ(dbfs_close(h), 0);
    bytes got = read_bytes(file);
    EXPECT_EQ(got, ETC_PASSWD) << diff(ETC_PASSWD, got);
}

TEST_F(Format, WorkedExampleFileReadsBack) {
    write_bytes(file, ETC_PASSWD);
    dbfs_handle h;
    ASSERT_EQ(dbfs_open(file, h), 0);
    char out[4] = {};
    ASSERT_EQ(dbfs_get(h, "etc/passwd", out), 0);
    EXPECT_EQ(std::string(out, 4), std::string(data, 4));
    std::string name;
    uint32_t parent = 0;
    ASSERT_EQ(dbfs_getentry(h, 156, nullptr, &parent, &name), 0);
    EXPECT_EQ(name, "passwd");
    EXPECT_EQ(parent, 82u);
    ASSERT_EQ(dbfs_close(h), 0);
    EXPECT_EQ(read_bytes(file), ETC_PASSWD);  // reading changes nothing
}

// How names are split between the parent's key bytes and the child's rest.
TEST_F(Format, NameSplitAtKeyBytes) {
    struct {
        std::string name;
        bytes key;         // the 5 key bytes in the parent's slot
        std::string rest;  // stored with the child
    } cases[] = {
        {"abcde", {'a', 'b', 'c', 'd', 'e'}, ""},
        {"abcdefg", {'a', 'b', 'c', 'd', 'e'}, "fg"},
        {"ab", {'a', 'b', 0, 0, 0}, ""},
        {"abcd", {'a', 'b', 'c', 'd', 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbfs_handle h;
        ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
        ASSERT_EQ(dbfs_put(h, c.name, data, 1), 0);
        ASSERT_EQ(dbfs_close(h), 0);
        bytes b = read_bytes(file);
        EXPECT_EQ(bytes(b.begin() + 14 + 32, b.begin() + 14 + 37), c.key);
        ASSERT_EQ(b.size(), 82 + 1 + c.rest.size() + 1 + 4 + 4);
        EXPECT_EQ(std::string(b.begin() + 83, b.begin() + 83 + long(c.rest.size())), c.rest);
        ASSERT_EQ(dbfs_open(file, h), 0);
        dbfs_cursor cur;
        ASSERT_EQ(dbfs_walk_start(h, "", cur), 0);
        ASSERT_EQ(dbfs_walk_next(h, cur, false), 0);
        EXPECT_EQ(cur.name, c.name);
        EXPECT_EQ(dbfs_get(h, c.name, nullptr), 0);
        dbfs_close(h);
    }
}

TEST_F(Format, SeventhChildLandsInContinuation) {
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_put(h, "top/d", data, 0), 0);  // top at 82, d at 156
    for (int i = 1; i <= 7; ++i) ASSERT_EQ(dbfs_put(h, "top/d/f" + std::to_string(i), data, 1), 0);
    uint32_t d = 0, seventh = 0, sixth = 0;
    ASSERT_EQ(dbfs_key_entry(h, "top/d", d), 0);
    ASSERT_EQ(dbfs_key_entry(h, "top/d/f6", sixth), 0);
    ASSERT_EQ(dbfs_key_entry(h, "top/d/f7", seventh), 0);
    ASSERT_EQ(dbfs_close(h), 0);
    bytes b = read_bytes(file);
    const size_t leaf = 1 + 1 + 4 + 4, cont_size = 1 + 68;
    EXPECT_EQ(d, 156u);
    // The continuation is appended right after the sixth child, then the seventh.
    uint32_t cont = sixth + leaf;
    EXPECT_EQ(seventh, cont + cont_size);
    EXPECT_EQ(b.size(), seventh + leaf);
    const size_t d_table = d + 1 + 1 + 4;
    EXPECT_EQ(get32(b, d_table + 24), cont);               // d's continuation offset
    EXPECT_EQ(b[cont], '0');
    EXPECT_EQ(get32(b, cont + 1 + 28), get32(b, d_table + 28));  // same parent field as d
    EXPECT_EQ(get32(b, cont + 1 + 28), 82u);
    EXPECT_EQ(get32(b, cont + 1), seventh);                // slot 0 of the continuation
    EXPECT_EQ(get32(b, seventh + 1 + 1 + 4), d);           // the child names d's first cluster
}

TEST_F(Format, RemovalMarksAndSlotReuse) {
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_put(h, "dir/longname", data, 1), 0);
    uint32_t old_entry = 0;
    ASSERT_EQ(dbfs_key_entry(h, "dir/longname", old_entry), 0);
    ASSERT_EQ(dbfs_delete(h, "dir/longname"), 0);
    EXPECT_EQ(dbfs_get(h, "dir/longname", nullptr), 1);
    EXPECT_EQ(dbfs_delete(h, "dir/longname"), 1);
    EXPECT_EQ(dbfs_getentry(h, old_entry, nullptr, nullptr, nullptr), 1);  // an error, not an exit
    ASSERT_EQ(dbfs_close(h), 0);
    bytes b = read_bytes(file);
    const size_t dir_table = 82 + 1 + 1 + 4;
    EXPECT_EQ(get32(b, dir_table), 0xFFFFFFFFu);
    EXPECT_EQ(b[dir_table + 32], 0xFF);     // first key byte
    EXPECT_EQ(b[old_entry + 1], 0xFF);      // first byte of the rest "name"
    size_t before = b.size();

    ASSERT_EQ(dbfs_open(file, h), 0);
    ASSERT_EQ(dbfs_put(h, "dir/new", data, 1), 0);
    uint32_t fresh = 0;
    ASSERT_EQ(dbfs_key_entry(h, "dir/new", fresh), 0);
    EXPECT_EQ(fresh, before);  // appended at the end, into the removed slot
    EXPECT_EQ(dbfs_get(h, "dir/longname", nullptr), 1);
    ASSERT_EQ(dbfs_close(h), 0);
    b = read_bytes(file);
    EXPECT_EQ(get32(b, dir_table), fresh);
}

TEST_F(Format, OldCatalogWithoutNameSumsAndOtherGeometry) {
    // kb 2, n 3, ds 1, no name sums: root table 4*3+8+2*3 = 26 bytes.
    bytes b = {'Q', 'C', 'D', 'F', 2, 3, 1, 0, 0, 0x00, 0, 0, 0, '0'};
    bytes root(26, 0);
    b.insert(b.end(), root.begin(), root.end());
    write_bytes(file, b);
    dbfs_handle h;
    ASSERT_EQ(dbfs_open(file, h), 0);
    char one = 7;
    for (const char* k : {"x/aa", "x/bbb", "x/c", "x/dddd", "yy"}) ASSERT_EQ(dbfs_put(h, k, &one, 1), 0) << k;
    ASSERT_EQ(dbfs_close(h), 0);
    ASSERT_EQ(dbfs_open(file, h), 0);
    std::vector<std::string> seen;
    dbfs_walk_all(h, 0, [&](const std::string&, const uint8_t*, const dbfs_visit& v) {
        const std::string path(v.path);
        seen.push_back(path);
        return 0;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"/x", "/x/aa", "/x/bbb", "/x/c", "/x/dddd", "/yy"}));
    char got = 0;
    EXPECT_EQ(dbfs_get(h, "x/dddd", &got), 0);
    EXPECT_EQ(got, 7);
    dbfs_close(h);
    EXPECT_EQ(read_bytes(file)[9], 0x00);  // flags are kept
}

}  // namespace
