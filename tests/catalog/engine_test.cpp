// The engine's operations on keys, user blocks and handles, checked against
// a plain model of the tree across closes and reopens.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "catalog/dbfs.h"
#include "catalog_files.h"
#include "testsupport.h"

using namespace cattest;

namespace {

class Engine : public ::testing::Test {
protected:
    std::string dir = vorntest::make_temp_dir();
    std::string file = dir + "/cat";

    std::vector<std::string> walk(dbfs_handle& h, const std::string& key = "") {
        std::vector<std::string> seen;
        dbfs_walk_key(h, key, 0, [&](const std::string&, const uint8_t* data, const dbfs_visit& v) {
            const std::string path(v.path);
            seen.push_back(path + "=" + std::string(reinterpret_cast<const char*>(data), 4));
            return 0;
        });
        return seen;
    }
};

TEST_F(Engine, PutGetWalkRemoveAgainstModel) {
    // Paths of a small file system, in an order that is not sorted, with
    // a directory big enough for many continuations.
    std::mt19937 rng(7);
    std::map<std::string, std::string> model;  // key -> record of leaves
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) keys.push_back("usr/share/doc/pkg" + std::to_string(rng() % 1000) + "/README");
    for (int i = 0; i < 200; ++i) keys.push_back("var/spool/f" + std::to_string(i));
    for (int i = 0; i < 50; ++i) keys.push_back("a/b/c/d/e/f/g/" + std::to_string(i % 7) + "/x" + std::to_string(i));
    std::shuffle(keys.begin(), keys.end(), rng);

    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string rec = record(char('A' + i % 26));
        ASSERT_EQ(dbfs_put(h, keys[i], rec.data(), 1), 0);
        model[keys[i]] = rec;
        if (i % 97 == 0) {  // reopen now and then: the file alone must carry everything
            ASSERT_EQ(dbfs_close(h), 0);
            ASSERT_EQ(dbfs_open(file, h), 0);
        }
    }
    int removed = 0;
    for (auto it = model.begin(); it != model.end();) {
        if (++removed % 3 == 0) {
            ASSERT_EQ(dbfs_delete(h, it->first), 0) << it->first;
            it = model.erase(it);
        } else {
            ++it;
        }
    }
    ASSERT_EQ(dbfs_close(h), 0);
    ASSERT_EQ(dbfs_open(file, h), 0);
    for (const auto& [key, rec] : model) {
        char out[4];
        ASSERT_EQ(dbfs_get(h, key, out), 0) << key;
        EXPECT_EQ(std::string(out, 4), rec) << key;
    }
    // Every leaf of the model shows up in the walk, in creation order below each directory.
    size_t leaves = 0;
    dbfs_walk_all(h, 0, [&](const std::string& name, const uint8_t* data, const dbfs_visit& v) {
        const std::string path(v.path);
        auto it = model.find(path.substr(1));
        if (it != model.end()) {
            ++leaves;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 4), it->second);
            EXPECT_EQ(path.substr(path.rfind('/') + 1), name);
        }
        return 0;
    });
    EXPECT_EQ(leaves, model.size());
    EXPECT_EQ(dbfs_get(h, "var/spool/nothere", nullptr), 1);
    EXPECT_EQ(dbfs_get(h, "var/spool/f1/below-a-leaf", nullptr), 1);
    dbfs_close(h);
}

TEST_F(Engine, SharedDirectoriesAreMadeOnceAndKeepTheirLeafFlag) {
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_put(h, "a/b/c", "cccc", 1), 0);
    ASSERT_EQ(dbfs_close(h), 0);
    size_t size_after_first = read_bytes(file).size();
    ASSERT_EQ(dbfs_open(file, h), 0);
    ASSERT_EQ(dbfs_put(h, "a/b/d", "dddd", 1), 0);
    ASSERT_EQ(dbfs_put(h, "a/b", "BBBB", 1), 0);  // existing node: data replaced, still a node
    ASSERT_EQ(dbfs_put(h, "", "rrrr", 1), 0);     // the root keeps no data
    ASSERT_EQ(dbfs_close(h), 0);
    EXPECT_EQ(read_bytes(file).size(), size_after_first + 10);  // only the leaf d was added
    ASSERT_EQ(dbfs_open(file, h), 0);
    EXPECT_EQ(walk(h), (std::vector<std::string>{std::string("/a=") + std::string(4, '\0'), "/a/b=BBBB",
                                                 "/a/b/c=cccc", "/a/b/d=dddd"}));
    char out[4] = {1, 1, 1, 1};
    ASSERT_EQ(dbfs_get(h, "", out), 0);
    EXPECT_EQ(std::string(out, 4), std::string(4, '\0'));
    dbfs_close(h);
}

TEST_F(Engine, UserBlockSurvivesReopenAndAppend) {
    const std::string label = "label block\n" + std::string(3000, 'L');
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_put(h, "x/1", "1111", 1), 0);
    ASSERT_EQ(dbfs_set_user_block(h, label.data(), label.size()), 0);
    ASSERT_EQ(dbfs_close(h), 0);

    // Entries appended without setting the block again: it must stay readable.
    ASSERT_EQ(dbfs_open(file, h), 0);
    ASSERT_EQ(dbfs_user_block_length(h), label.size());
    ASSERT_EQ(dbfs_put(h, "x/2", "2222", 1), 0);
    ASSERT_EQ(dbfs_close(h), 0);

    ASSERT_EQ(dbfs_open(file, h), 0);
    std::string got(dbfs_user_block_length(h), '\0');
    ASSERT_EQ(dbfs_get_user_block(h, got.data(), got.size()), label.size());
    EXPECT_EQ(got, label);
    EXPECT_EQ(walk(h), (std::vector<std::string>{std::string("/x=") + std::string(4, '\0'), "/x/1=1111", "/x/2=2222"}));
    ASSERT_EQ(dbfs_set_user_block(h, nullptr, 0), 0);
    ASSERT_EQ(dbfs_close(h), 0);
    ASSERT_EQ(dbfs_open(file, h), 0);
    EXPECT_EQ(dbfs_user_block_length(h), 0u);
    EXPECT_EQ(dbfs_set_user_block(h, got.data(), 65536), 1);  // wider than the header's length field
    dbfs_close(h);
}

TEST_F(Engine, CloseWithoutUserBlockChangeLeavesHeaderLength) {
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_set_user_block(h, "ub", 2), 0);
    ASSERT_EQ(dbfs_close(h), 0);
    bytes before = read_bytes(file);
    ASSERT_EQ(dbfs_open(file, h), 0);
    char out[4];
    EXPECT_EQ(dbfs_get(h, "nothing", out), 1);
    ASSERT_EQ(dbfs_close(h), 0);
    EXPECT_EQ(read_bytes(file), before);
}

TEST_F(Engine, MoreCatalogsThanDescriptorSlots) {
    std::vector<std::unique_ptr<dbfs_handle>> handles;
    for (int i = 0; i < 8; ++i) {
        handles.push_back(std::make_unique<dbfs_handle>());
        ASSERT_EQ(dbfs_create(dir + "/c" + std::to_string(i), 5, 6, 4, *handles.back()), 0);
    }
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(dbfs_put(*handles[i], "k/" + std::to_string(round), record(char('0' + i)).data(), 1), 0);
    for (auto& h : handles) ASSERT_EQ(dbfs_close(*h), 0);
    for (int i = 0; i < 8; ++i) {
        dbfs_handle h;
        ASSERT_EQ(dbfs_open(dir + "/c" + std::to_string(i), h), 0);
        char out[4];
        ASSERT_EQ(dbfs_get(h, "k/2", out), 0);
        EXPECT_EQ(out[0], '0' + i);
    }
}

TEST_F(Engine, OpenFailures) {
    struct {
        const char* what;
        bytes content;
        int result;
    } cases[] = {
        {"empty", {}, DBFS_SHORT_HEADER},
        {"three bytes", {'Q', 'C', 'D'}, DBFS_SHORT_HEADER},
        {"other magic", {'Q', 'C', 'D', 'G', 5, 6, 4, 0, 0, 1, 0, 0, 0}, DBFS_NOT_CATALOG},
        {"unfinished", {'Q', 'C', 'D', 'F', 'D', 'a', 't', 'a', 'b', 'a', 's', 'e', ' ', 'N', 'o', 't', 0}, DBFS_UNFINISHED},
        {"header only", {'Q', 'C', 'D', 'F', 5, 6, 4, 0, 0, 1, 0, 0, 0}, DBFS_DAMAGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(file, c.content);
        dbfs_handle h;
        EXPECT_EQ(dbfs_open(file, h), c.result);
        EXPECT_FALSE(h.is_open());
    }
    dbfs_handle h;
    EXPECT_EQ(dbfs_open(dir + "/missing", h), DBFS_NOT_OPENED);
    EXPECT_EQ(dbfs_create(dir + "/no/such/dir/cat", 5, 6, 4, h), DBFS_NOT_OPENED);
}

TEST_F(Engine, KeysAtTheLengthLimit) {
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
    std::string longest(4999, 'n');
    ASSERT_EQ(dbfs_put(h, longest, "LLLL", 1), 0);
    EXPECT_NE(dbfs_put(h, longest + "n", "LLLL", 1), 0);
    EXPECT_EQ(dbfs_get(h, longest + "n", nullptr), 1);
    ASSERT_EQ(dbfs_close(h), 0);
    ASSERT_EQ(dbfs_open(file, h), 0);
    char out[4];
    ASSERT_EQ(dbfs_get(h, longest, out), 0);
    EXPECT_EQ(walk(h), (std::vector<std::string>{"/" + longest + "=LLLL"}));
    dbfs_close(h);
}

TEST(EngineExit, RemovingTheRootEndsTheProcess) {
    std::string file = vorntest::make_temp_dir() + "/cat";
    EXPECT_EXIT(
        {
            dbfs_handle h;
            dbfs_create(file, 5, 6, 4, h);
            dbfs_delete(h, "/");
        },
        ::testing::ExitedWithCode(44), "dbfs_delete\\(\\): ixerr: !c->parc!");
}

}  // namespace

namespace {

// A walk goes on correctly while the catalog is searched and changed
// elsewhere between its steps (nothing it stands on is reused under it).
TEST_F(Engine, WalkSurvivesChangesBetweenSteps) {
    // With the default cache, and with one where every cluster the walk stands
    // on leaves the cache between its steps.
    for (const char* cache : {"20000", "1"}) {
        SCOPED_TRACE(cache);
        setenv("DBFS_CACHE_SIZE", cache, 1);
        dbfs_handle h;
        ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(dbfs_put(h, "walked/d" + std::to_string(i % 4) + "/f" + std::to_string(i), "WWWW", 1), 0);
        }
        ASSERT_EQ(dbfs_close(h), 0);
        ASSERT_EQ(dbfs_open(file, h), 0);
        dbfs_cursor c;
        ASSERT_EQ(dbfs_walk_start(h, "walked", c), 0);
        std::vector<std::string> seen;
        int step = 0;
        while (dbfs_walk_next(h, c, false) == 0) {
            seen.push_back(c.path);
            for (int j = 0; j < 50; ++j)
                ASSERT_EQ(dbfs_put(h, "other/x" + std::to_string(step) + "/y" + std::to_string(j), "OOOO", 1), 0);
            dbfs_get(h, "other/x0/y1", nullptr);
            if (step == 3) {
                ASSERT_EQ(dbfs_delete(h, "walked/d1/f5"), 0);  // not reached yet: passed over
            }
            ++step;
        }
        std::vector<std::string> expected;
        for (int d = 0; d < 4; ++d) {
            expected.push_back("/d" + std::to_string(d));
            for (int i = d; i < 40; i += 4)
                if (!(d == 1 && i == 5)) expected.push_back("/d" + std::to_string(d) + "/f" + std::to_string(i));
        }
        EXPECT_EQ(seen, expected);
        dbfs_close(h);
    }
    unsetenv("DBFS_CACHE_SIZE");
}

}  // namespace

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory needs an unlimited address space
// Running out of memory ends the process with a failure status, never 0.
// noexcept: as in a program, where nothing catches the exception. The
// cache is bounded: only a bound larger than the memory lets it run out,
// with directories, which stay in the cache.
void fill_until_memory_runs_out(const std::string& file) noexcept {
    setenv("DBFS_CACHE_SIZE", "100000000", 1);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = 256u << 20;
    setrlimit(RLIMIT_AS, &limit);
    dbfs_handle h;
    dbfs_create(file, 5, 6, 255, h);
    std::string rec(255, 'm');
    for (long i = 0;; ++i) dbfs_put(h, "big/dir/" + std::to_string(i), rec.data(), 0);
}

bool failure_status(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

TEST(EngineExit, MemoryExhaustionIsAFailure) {
    std::string file = vorntest::make_temp_dir() + "/cat";
    EXPECT_EXIT(fill_until_memory_runs_out(file), failure_status, "");
}
#endif

}  // namespace
