// Damaged catalog files: every operation ends with an error or with what
// the intact entries hold, never with a crash, a hang, a read outside a
// buffer (the sanitizer build checks that) or an entry read wrong.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "catalog/dbfs.h"
#include "catalog_files.h"
#include "testsupport.h"

using namespace cattest;

namespace {

// Byte ranges [first, end) of a file.
using ranges = std::vector<std::pair<size_t, size_t>>;

// The clusters each entry of a good file stands on: every cluster of every
// directory chain on the way to it, up to the one that lists it, and its
// own. A damaged byte outside them cannot change what the entry reads as.
// (The file's geometry is that of SetUp: 5 key bytes, 6 slots, 4 data
// bytes, name sums.)
class entry_spans {
public:
    explicit entry_spans(const bytes& file) : b(file) { walk(13, false, {}, ""); }
    std::map<std::string, ranges> of;  // by path ("/tmp/a")
    std::map<std::string, uint32_t> number;

private:
    static constexpr size_t TABLE = 68, DATA = 4;
    const bytes& b;

    // The size of the cluster at off, its rest, whether it is a leaf.
    size_t cluster(size_t off, bool named, std::string* rest, bool* leaf) const {
        size_t at = off + 1;
        if (named) {
            while (b.at(at) != 0) rest->push_back(char(b[at++]));
            at += 1 + DATA;
        }
        *leaf = b.at(off) == '1';
        return at - off + (*leaf ? 4 : TABLE);
    }

    void walk(size_t first, bool named, ranges on_the_way, const std::string& path) {
        for (size_t c = first; c != 0;) {
            std::string unused;
            bool leaf = false;
            const size_t size = cluster(c, named && c == first, &unused, &leaf);
            on_the_way.push_back({c, c + size});
            const size_t table = c + size - TABLE;
            for (int i = 0; i < 6; ++i) {
                const uint32_t child = get32(b, table + 4 * i);
                if (child == 0 || child == 0xFFFFFFFF) continue;
                std::string name;
                for (int k = 0; k < 5 && b[table + 32 + 5 * i + k]; ++k) name += char(b[table + 32 + 5 * i + k]);
                std::string rest;
                bool child_leaf = false;
                const size_t child_size = cluster(child, true, &rest, &child_leaf);
                const std::string child_path = path + "/" + name + rest;
                number[child_path] = child;
                if (child_leaf) {
                    ranges r = on_the_way;
                    r.push_back({child, child + child_size});
                    of[child_path] = r;
                } else {
                    ranges r = on_the_way;
                    r.push_back({child, child + child_size});
                    of[child_path] = r;
                    walk(child, true, on_the_way, child_path);
                }
            }
            c = get32(b, table + 24);
        }
    }
};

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

    // What a damaged file may read as: every operation ends with an error
    // or with exactly what the good file gives, for each entry whose bytes
    // are intact (intact(path) says which). An entry cut off by a truncation
    // (cut) never reads as anything but an error. Then changes are tried;
    // they must end, whatever they give.
    void exercise(const bytes& content, const std::function<bool(const std::string&)>& intact, bool cut = false) {
        write_bytes(file, content);
        dbfs_handle h;
        if (dbfs_open(file, h) != 0) return;
        const entry_spans spans(good);
        char out[256];  // the data size byte may be damaged too
        const std::string zeros(4, '\0');
        auto expected = [&](const std::string& path) { return path.find('/', 1) == std::string::npos ? zeros : "DATA"; };
        for (const auto& k : keys) {
            SCOPED_TRACE(k);
            const int r = dbfs_get(h, k, out);
            if (r == 0 && intact("/" + k)) {
                EXPECT_EQ(std::string(out, 4), "DATA");
            }
            if (cut && !intact("/" + k)) {
                EXPECT_NE(r, 0) << "a cut entry read as good";
            }
        }
        int steps = 0;
        std::set<std::string> walked;
        const int walk = dbfs_walk_all(h, 0, [&](const std::string& name, const uint8_t* data, const dbfs_visit& v) {
            const std::string path(v.path);
            if (spans.of.count(path) && intact(path)) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 4), expected(path)) << path;
                EXPECT_EQ(path.substr(path.rfind('/') + 1), name);
                walked.insert(path);
            }
            if (cut && spans.of.count(path) && !intact(path)) ADD_FAILURE() << "a cut entry walked: " << path;
            return ++steps > 1000 ? 1 : 0;  // a loop would show here
        });
        EXPECT_LE(steps, 100);
        if (walk == 0) {
            for (const auto& [path, r] : spans.of)
                if (intact(path)) {
                    EXPECT_TRUE(walked.count(path)) << "a complete walk passed over " << path;
                }
        }
        for (const auto& [path, n] : spans.number) {
            std::string name;
            uint32_t parent = 0;
            const int r = dbfs_getentry(h, n, out, &parent, &name);
            if (r == 0 && intact(path)) {
                EXPECT_EQ(name, path.substr(path.rfind('/') + 1)) << path;
                EXPECT_EQ(std::string(out, 4), expected(path)) << path;
            }
            if (cut && !intact(path)) {
                EXPECT_NE(r, 0) << "a cut entry read by number: " << path;
            }
        }
        for (uint32_t n : {170u, uint32_t(content.size()), 0xFFFFFFF0u}) dbfs_getentry(h, n, out, nullptr, nullptr);
        dbfs_put(h, "tmp/new/leaf", "NEW!", 1);
        dbfs_delete(h, "etc/group");
        dbfs_close(h);
    }

    // An entry is intact when none of its bytes is damaged; header bytes
    // concern every entry.
    static std::function<bool(const std::string&)> intact_unless(const entry_spans& spans, size_t from, size_t to) {
        return [&spans, from, to](const std::string& path) {
            if (from < 13) return false;
            for (const auto& [first, end] : spans.of.at(path))
                if (first < to && from < end) return false;
            return true;
        };
    }
};

TEST_F(Damaged, EveryTruncation) {
    const entry_spans spans(good);
    for (size_t len = 0; len < good.size(); ++len) {
        SCOPED_TRACE(len);
        exercise(bytes(good.begin(), good.begin() + long(len)), intact_unless(spans, len, SIZE_MAX), true);
    }
}

TEST_F(Damaged, EveryByteOverwritten) {
    const entry_spans spans(good);
    ASSERT_EQ(spans.of.size(), keys.size() + 2) << "every entry of the fixture is found";
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(good[at] ^ 0x10)}) {
            if (v == good[at]) continue;
            SCOPED_TRACE(testing::Message() << at << "=" << int(v));
            bytes b = good;
            b[at] = v;
            exercise(b, intact_unless(spans, at, at + 1));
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
        exercise(b, [](const std::string&) { return false; });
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
