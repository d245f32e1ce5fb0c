// The engine's bounded cache: whatever its size (DBFS_CACHE_SIZE), a
// catalog reads the same and its file holds the same bytes, and a walk
// knows every entry it stands on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <random>

#include "catalog/dbfs.h"
#include "catalog_files.h"
#include "testsupport.h"

using namespace cattest;

namespace {

// DBFS_CACHE_SIZE for the handles opened while it lives.
class cache_size {
public:
    explicit cache_size(const char* value) {
        if (value)
            setenv("DBFS_CACHE_SIZE", value, 1);
        else
            unsetenv("DBFS_CACHE_SIZE");
    }
    ~cache_size() { unsetenv("DBFS_CACHE_SIZE"); }
};

std::string record_of(size_t i) {
    std::string r = std::to_string(i);
    r.resize(8, '.');
    return r;
}

// Builds a catalog by a fixed sequence of puts (new keys and new data for
// old ones), removals and reopens: small directories, deep ones, and two
// directories of several hundred entries each, filled turn by turn.
// Returns the model of what the catalog must hold (key -> record).
std::map<std::string, std::string> build(const std::string& file) {
    std::mt19937 rng(4711);
    std::map<std::string, std::string> model;
    std::vector<std::string> keys;
    dbfs_handle h;
    EXPECT_EQ(dbfs_create(file, 5, 6, 8, h), 0);
    for (size_t i = 0; i < 3000; ++i) {
        std::string key;
        const unsigned kind = rng() % 10;
        if (kind < 4)
            key = "spool/" + std::string(i % 2 ? "in" : "out") + "/message-" + std::to_string(i) + ".eml";
        else if (kind < 7)
            key = "usr/share/d" + std::to_string(rng() % 40) + "/f" + std::to_string(rng() % 30);
        else if (kind < 8)
            key = "a/b/c/d/e/f/g/h/" + std::to_string(rng() % 20);
        else if (!keys.empty())
            key = keys[rng() % keys.size()];  // a new record for an old key
        else
            key = "first";
        const std::string rec = record_of(i);
        EXPECT_EQ(dbfs_put(h, key, rec.data(), 1), 0) << key;
        if (!model.count(key)) keys.push_back(key);
        model[key] = rec;
        if (i % 7 == 3 && !keys.empty()) {
            const size_t victim = rng() % keys.size();
            if (model.count(keys[victim])) {
                EXPECT_EQ(dbfs_delete(h, keys[victim]), 0) << keys[victim];
                model.erase(keys[victim]);
            }
        }
        if (i % 1000 == 999) {
            EXPECT_EQ(dbfs_close(h), 0);
            EXPECT_EQ(dbfs_open(file, h), 0);
        }
    }
    EXPECT_EQ(dbfs_close(h), 0);
    return model;
}

// The leaves of a catalog in walk order, with their records.
std::vector<std::string> leaves(const std::string& file) {
    std::vector<std::string> seen;
    dbfs_handle h;
    EXPECT_EQ(dbfs_open(file, h), 0);
    dbfs_walk_all(h, 0, [&](const std::string&, const uint8_t* data, const dbfs_visit& v) {
        const std::string record(reinterpret_cast<const char*>(data), 8);
        if (record != std::string(8, '\0')) seen.push_back(std::string(v.path) + "=" + record);
        return 0;
    });
    dbfs_close(h);
    return seen;
}

}  // namespace

TEST(EngineCache, AnyCacheSizeWritesTheSameFileAndReadsTheSame) {
    const std::string dir = vorntest::make_temp_dir();
    std::map<std::string, std::string> model;
    {
        cache_size c(nullptr);
        model = build(dir + "/reference");
    }
    const bytes reference = read_bytes(dir + "/reference");
    const std::vector<std::string> walked = leaves(dir + "/reference");
    EXPECT_EQ(walked.size(), model.size());
    // 1: every cluster but the one at hand leaves the cache; 7: the name
    // indexes of the two large directories do not fit together.
    for (const char* size : {"1", "\"7", "40"}) {
        SCOPED_TRACE(size);
        cache_size c(size);
        const std::string file = dir + "/cache" + size;
        EXPECT_EQ(build(file), model);
        const bytes got = read_bytes(file);
        EXPECT_EQ(got, reference) << diff(reference, got);
        EXPECT_EQ(leaves(file), walked);
        dbfs_handle h;
        ASSERT_EQ(dbfs_open(file, h), 0);
        for (const auto& [key, rec] : model) {
            char out[8];
            ASSERT_EQ(dbfs_get(h, key, out), 0) << key;
            EXPECT_EQ(std::string(out, 8), rec) << key;
        }
        EXPECT_EQ(dbfs_get(h, "spool/in/message-0.eml", nullptr), 1);  // written to "out"
        EXPECT_EQ(dbfs_get(h, "spool/in/nothing", nullptr), 1);
        dbfs_close(h);
    }
}

TEST(EngineCache, VisitInfoNamesEveryEntryTheWalkStandsOn) {
    const std::string file = vorntest::make_temp_dir() + "/cat";
    cache_size c("1");
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 8, h), 0);
    // Directories with records of their own, wide enough that their clusters
    // leave a cache of one while the walk is below them.
    for (int a = 0; a < 3; ++a) {
        const std::string da = "dir-" + std::to_string(a);
        ASSERT_EQ(dbfs_put(h, da, ("D" + std::to_string(a) + "......").data(), 0), 0);
        for (int b = 0; b < 8; ++b) {
            const std::string db = da + "/sub-" + std::to_string(b);
            ASSERT_EQ(dbfs_put(h, db, ("S" + std::to_string(a) + std::to_string(b) + ".....").data(), 0), 0);
            for (int f = 0; f < 9; ++f) ASSERT_EQ(dbfs_put(h, db + "/file" + std::to_string(f), "leafleaf", 1), 0);
        }
    }
    ASSERT_EQ(dbfs_close(h), 0);
    ASSERT_EQ(dbfs_open(file, h), 0);
    size_t checked = 0;
    dbfs_walk_key(h, "dir-1", 0, [&](const std::string& name, const uint8_t*, const dbfs_visit& v) {
        // Up from the entry's parent to the start entry "dir-1" (parent -1).
        std::string path = "/" + name;
        for (int at = v.parent; at != -1;) {
            std::string up;
            char data[8];
            dbfs_visit info;
            EXPECT_EQ(dbfs_visit_info(h, at, up, data, info), 0);
            EXPECT_EQ(info.index, at);
            if (info.parent == -1) {
                EXPECT_EQ(up, "dir-1");
                EXPECT_EQ(std::string(data, 8), "D1......");
            } else {
                path = "/" + up + path;
                EXPECT_EQ(std::string(data, 8), "S1" + up.substr(4) + ".....");
            }
            at = info.parent;
        }
        EXPECT_EQ(path, std::string(v.path));
        ++checked;
        return 0;
    });
    EXPECT_EQ(checked, 8u + 8u * 9u);
    std::string name;
    dbfs_visit info;
    EXPECT_EQ(dbfs_visit_info(h, 0, name, nullptr, info), 1) << "after the walk it stands on nothing";
    EXPECT_EQ(dbfs_visit_info(h, -1, name, nullptr, info), 1);
    EXPECT_EQ(dbfs_visit_info(h, 1000, name, nullptr, info), 1);
    dbfs_close(h);
}
