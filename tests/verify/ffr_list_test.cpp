// The block list of a fast restore, from catalog entries: each member's
// range covers its header and its data in whole 512-byte blocks, ranges
// that touch become one, a member added twice changes nothing, entries
// that are no archived member are passed over, and a large file's size
// comes from its own record.
#include <gtest/gtest.h>

#include "archcat/archive_database.h"
#include "archcat/catalog_entry.h"
#include "base/base.h"
#include "catalog/database.h"
#include "filelist/ffr_list.h"
#include "label/label.h"
#include "testsupport.h"

namespace {

constexpr long BLOCK_SIZE = 10240;
const std::string CATALOG = "/tmp/ffr_catalog";

struct member {
    std::string key;
    uint8_t flags;
    long block, offset;
    unsigned mode;
    uint32_t size;
};

// An archive catalog of the members (below the base /Ntest/sys), with a
// large file of 5 GiB + 100 bytes under "big" when asked.
database* make_catalog(const std::vector<member>& members, bool with_large_record) {
    using namespace catalog_entry;
    vorntest::sh("rm -f " + CATALOG);
    database* db = database::get_database(get_local_host_name() + ":" + CATALOG, 1, RECORD_SIZE);
    EXPECT_NE(db, nullptr);
    archive_label label;
    label.version = 3;
    label.kind = LABEL_MASTER;
    label.catalog_id = "Ntest";
    label.system_name = "sys";
    uint8_t block[LABEL_RECORD_SIZE];
    encode_label_record(block, sizeof block, label);
    db->set_user_block(block, sizeof block);
    for (const member& m : members) {
        uint8_t record[RECORD_SIZE] = {};
        record[FLAGS] = m.flags;
        put32(record, BLOCK, static_cast<uint32_t>(m.block));
        put32(record, OFFSET, static_cast<uint32_t>(m.offset));
        put16(record, MODE, m.mode);
        put32(record, SIZE, m.size);
        record[LARGE_KEY] = 0x10;
        record[LARGE_KEY + 1] = 0x11;
        db->put("/Ntest/sys/" + m.key, record, 1);
    }
    if (with_large_record) {
        uint8_t large[RECORD_SIZE] = {};
        put32(large, OFFSET, 5);
        put32(large, BLOCK, 100);
        db->put(large_key(0x10, 0x11), large, 1);
    }
    db->release();
    return archive_database::open_path(get_local_host_name() + ":" + CATALOG);
}

std::string ranges_of(const ffr_restore_list& list) {
    std::string text;
    for (const ffr_range& r : list.ranges())
        text += std::to_string(r.start.block) + ":" + std::to_string(r.start.offset) + "-" +
                std::to_string(r.end.block) + ":" + std::to_string(r.end.offset) + " ";
    return text;
}

}  // namespace

TEST(FfrList, RangesOfMembers) {
    const std::vector<member> members{
        {"small", 1, 0, 0, 0100644, 100},
        {"empty", 1, 0, 1024, 0100644, 0},
        {"exact", 1, 3, 0, 0100644, 512},
        {"across", 1, 4, 9728, 0100644, 1000},
        {"link", 1, 7, 512, 0120777, 4096},  // a symbolic link keeps no data
        {"fifo", 1, 8, 0, 0010644, 77},
        {"parent", 0, 0, 0, 040755, 0},
        {"big", 1, 9, 0, 0100644, catalog_entry::LARGE_SIZE},
    };
    database* catalog = make_catalog(members, true);
    ASSERT_NE(catalog, nullptr);
    const struct {
        std::vector<std::string> keys;
        int result;  // of the last key
        std::string ranges;
    } cases[] = {
        {{"small", "empty"}, 0, "0:0-0:1536 "},
        {{"empty", "small"}, 0, "0:0-0:1536 "},
        {{"small", "small"}, 0, "0:0-0:1024 "},
        {{"exact"}, 0, "3:0-3:1024 "},
        {{"across"}, 0, "4:9728-5:1024 "},
        {{"link", "fifo"}, 0, "7:512-7:1024 8:0-8:512 "},
        {{"exact", "small", "across"}, 0, "0:0-0:1024 3:0-3:1024 4:9728-5:1024 "},
        {{"parent"}, 2, ""},
        {{"no such member"}, 1, ""},
        // 5 GiB + 100 bytes: 524,288 blocks of 10,240 bytes, then 100 rounded up plus the header.
        {{"big"}, 0, "9:0-524297:1024 "},
    };
    for (const auto& c : cases) {
        std::string keys;
        for (const std::string& k : c.keys) keys += k + " ";
        SCOPED_TRACE(keys);
        ffr_restore_list list;
        int result = -1;
        for (const std::string& k : c.keys) result = add_member(catalog, list, "/" + k, BLOCK_SIZE);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ranges_of(list), c.ranges);
    }
    catalog->release();
}

TEST(FfrList, ALargeFileWithoutItsSizeRecordIsNoRange) {
    database* catalog = make_catalog({{"big", 1, 9, 0, 0100644, catalog_entry::LARGE_SIZE}}, false);
    ASSERT_NE(catalog, nullptr);
    ffr_restore_list list;
    EXPECT_EQ(add_member(catalog, list, "/big", BLOCK_SIZE), 3);
    EXPECT_EQ(list.count(), 0);
    catalog->release();
}

TEST(FfrList, TheFileText) {
    ffr_restore_list list;
    list.add({{5, 0}, {6, 512}});
    list.add({{0, 512}, {0, 1024}});
    list.add({{6, 512}, {7, 0}});
    EXPECT_EQ(list.text(BLOCK_SIZE), "10240 2\n0 512 0 1024\n5 0 7 0\n");
}
