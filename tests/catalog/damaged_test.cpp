// Damaged catalog files: every operation ends with a result, never with a
// crash, a hang or a read outside a buffer (the sanitizer build checks the
// last).
#include <gtest/gtest.h>

#include "catalog/dbfs.h"
#include "catalog_files.h"
#include "testsupport.h"

using namespace cattest;

namespace {

class Damaged : public ::testing::Test {
protected:
    std::string dir = vorntest::make_temp_dir();
    std::string file = dir + "/cat";
    bytes good;
    // etc at 82, etc/passwd at 156, then etc/group, tmp/..., a chain in tmp
    const std::vector<std::string> keys = {"etc/passwd", "etc/group", "tmp/a", "tmp/b", "tmp/c",
                                           "tmp/d",      "tmp/e",     "tmp/f", "tmp/g", "tmp/long-name-here"};

    void SetUp() override {
        dbfs_handle h;
        ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
        for (const auto& k : keys) ASSERT_EQ(dbfs_put(h, k, "DATA", 1), 0);
        ASSERT_EQ(dbfs_set_user_block(h, "user", 4), 0);
        ASSERT_EQ(dbfs_close(h), 0);
        good = read_bytes(file);
    }

    // Runs every reading and writing operation on the file; returns how
    // many of them reported a failure.
    int exercise(const bytes& content) {
        write_bytes(file, content);
        dbfs_handle h;
        if (dbfs_open(file, h) != 0) return 1;
        int failures = 0;
        char out[256];  // the data size byte may be damaged too
        for (const auto& k : keys) failures += dbfs_get(h, k, out) != 0;
        int steps = 0;
        failures += dbfs_walk_all(h, 0, [&](const std::string&, const uint8_t*, const dbfs_visit&) {
                        return ++steps > 1000 ? 1 : 0;  // a loop would show here
                    }) != 0;
        EXPECT_LE(steps, 100);
        for (uint32_t n : {13u, 82u, 156u, 170u, uint32_t(content.size()), 0xFFFFFFF0u})
            failures += dbfs_getentry(h, n, out, nullptr, nullptr) != 0;
        failures += dbfs_put(h, "tmp/new/leaf", "NEW!", 1) != 0;
        failures += dbfs_delete(h, "etc/group") != 0;
        dbfs_close(h);
        return failures;
    }
};

TEST_F(Damaged, EveryTruncation) {
    for (size_t len = 0; len < good.size(); ++len) {
        SCOPED_TRACE(len);
        exercise(bytes(good.begin(), good.begin() + long(len)));
    }
}

TEST_F(Damaged, EveryByteOverwritten) {
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(good[at] ^ 0x10)}) {
            SCOPED_TRACE(testing::Message() << at << "=" << int(v));
            bytes b = good;
            b[at] = v;
            exercise(b);
        }
    }
}

TEST_F(Damaged, NamedFaults) {
    const size_t root_table = 14, etc = 82, etc_table = etc + 1 + 1 + 4;
    struct {
        const char* what;
        std::function<void(bytes&)> damage;
        const char* key;  // a key that then cannot be read
    } cases[] = {
        {"child offset past the end", [&](bytes& b) { put32(b, etc_table, uint32_t(b.size() + 100)); }, "etc/passwd"},
        {"child offset before its directory", [&](bytes& b) { put32(b, etc_table, 20); }, "etc/passwd"},
        {"child is its own directory", [&](bytes& b) { put32(b, etc_table, uint32_t(etc)); }, "etc/passwd"},
        {"child points back at the root", [&](bytes& b) { put32(b, etc_table, 13); }, "etc/passwd"},
        {"child names another parent", [&](bytes& b) { put32(b, 156 + 1 + 2 + 4, 13); }, "etc/passwd"},
        {"bad cluster type", [&](bytes& b) { b[156] = 'x'; }, "etc/passwd"},
        {"name without terminator",
         [&](bytes& b) {
             // the last leaf's rest runs to the end of the file
             b.resize(b.size() - 4);
             size_t last = b.size() - (1 + 10 + 4 + 4);
             for (size_t i = last + 1; i < b.size(); ++i) b[i] = 'n';
             b[7] = 0;  // no user block
         },
         "tmp/long-name-here"},
        {"directory chain loops",
         [&](bytes& b) {
             uint32_t tmp = get32(b, root_table + 4);
             size_t tmp_table = tmp + 1 + 1 + 4;
             uint32_t cont = get32(b, tmp_table + 24);
             put32(b, cont + 1 + 24, tmp);  // the continuation leads back to the first cluster
         },
         "tmp/missing"},
        {"root is a leaf", [&](bytes& b) { b[13] = '1'; }, "etc/passwd"},
        {"user block longer than the file", [&](bytes& b) { b[7] = 0xFF; b[8] = 0xFF; }, "etc/passwd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes b = good;
        c.damage(b);
        write_bytes(file, b);
        dbfs_handle h;
        int r = dbfs_open(file, h);
        if (r == 0) {
            EXPECT_NE(dbfs_get(h, c.key, nullptr), 0);
            dbfs_close(h);
        } else {
            EXPECT_LT(r, 0);
        }
        exercise(b);
    }
}

TEST_F(Damaged, SlotTableTooLargeIsRefused) {
    bytes b = good;
    b[4] = 255;
    b[5] = 255;
    write_bytes(file, b);
    dbfs_handle h;
    EXPECT_EQ(dbfs_open(file, h), DBFS_DAMAGED);
}

}  // namespace
