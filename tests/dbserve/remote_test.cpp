// The remote catalog client against the real vorn.dbserve: one table of
// operations gives the same results on a local catalog, through a server on
// this machine, and through a server on test host beta over ssh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "base/base.h"
#include "catalog/database.h"
#include "catalog/rmt_database.h"
#include "testsupport.h"

namespace {

// Turns the return value of each catalog call into a line of text, so catalogs reached in
// different ways can be compared as whole strings. transcript fills a new catalog and logs every
// call, and after_reopen adds what must survive closing. run_table drives both through the
// factory, while the served case drives an rmt_database by hand with the same release and acquire
// between them. The other tests cover object sharing in the factory, servers that fail at
// different moments, and a catalog name full of shell characters. One test overwrites the program
// at this path and copies the real one back before it ends.
const std::string SERVER = "/usr/lib/vorn/bin/vorn.dbserve";

// Two digits per byte, high half first: "BBBB" is four times 0x42 and gives 42424242.
std::string hex(const uint8_t* p, size_t n) {
    std::ostringstream o;
    for (size_t i = 0; i < n; ++i) o << "0123456789abcdef"[p[i] >> 4] << "0123456789abcdef"[p[i] & 15];
    return o.str();
}

// Runs every operation on db and writes down what each returned.
std::string transcript(database& db) {
    std::ostringstream t;
    // Four bytes, the record size the catalogs are created with; get, the walks and get_entry all
    // share this buffer.
    uint8_t rec[4];
    auto put = [&](const std::string& k, const char* d, int leaf) { t << "put " << k << " " << db.put(k, d, leaf) << "\n"; };
    auto get = [&](const std::string& k) {
        // Cleared first, so a get that succeeds without filling the buffer shows zeros and not the
        // record of an earlier call.
        memset(rec, 0, 4);
        int r = db.get(k, rec);
        t << "get " << k << " " << r << " " << (r ? "" : hex(rec, 4)) << "\n";
    };
    // Logs the result of find, then each entry until next returns non-zero. The cursor is freed
    // even after a failed find, which is why the missing key still ends in "free 0".
    auto walk = [&](const std::string& k, int recursive) {
        db_cursor c = 0;
        t << "find " << k << " " << db.find(k, &c) << ":";
        while (db.next(c, recursive) == 0) {
            const char *name = nullptr, *path = nullptr;
            db.cursor_key(&name, c);
            // Copied before cursor_path runs, so the output does not depend on this pointer
            // outliving the next call.
            std::string n = name;
            db.cursor_path(&path, c);
            db.cursor_data(rec, c);
            t << " " << n << "=" << path << "=" << hex(rec, 4);
        }
        t << " free " << db.free_cursor(c) << "\n";
    };
    t << "size " << db.data_size() << "\n";
    put("a/b/c", "CCCC", 1);
    put("a/d", "DDDD", 1);
    // The extra slashes are part of the test: the walk of a later shows this record under b, so
    // the key names the same entry as a/b.
    put("/a//b/", "BBBB", 1);
    put("e", "EEEE", 0);
    // Nine children, f0 to f8. f3 is removed further down and f8 stays, and after_reopen asks for
    // both.
    for (int i = 0; i < 9; ++i) put("e/f" + std::to_string(i), "FFFF", 1);
    // The empty key is stored with 52 bytes, yet the expected line for reading it is "get  0
    // 00000000": success with a zero record.
    put("", "RRRR", 1);
    get("a/b/c");
    get("a/b");
    get("");
    get("a/x");
    get(std::string(4999, 'k'));
    // Paths are printed relative to the key the walk starts from, so a/b/c appears as /b/c.
    walk("a", 1);
    walk("a", 0);
    walk("e", 0);
    walk("a/b/c", 1);
    walk("missing", 1);
    t << "children " << db.has_children("a") << db.has_children("a/d") << db.has_children("x") << "\n";
    // Expected as 011: the first removal succeeds, while the repeated one and the unknown key
    // fail. The order matters, and C++ guarantees it for a chain of << since C++17.
    t << "remove " << db.remove("e/f3") << db.remove("e/f3") << db.remove("none") << "\n";
    walk("e", 1);
    // Entry 82 is a, with parent 13. Its record is zero because no put names a itself; it exists
    // only as the parent of other keys. 99999 must fail with 1.
    for (uint32_t n : {13u, 82u, 156u, 99999u}) {
        // Odd starting values, so a get_entry that reports success without filling its outputs
        // shows up in the text.
        uint32_t parent = 7;
        std::string name = "?";
        int r = db.get_entry(n, rec, &parent, &name);
        t << "entry " << n << " " << r << " " << (r ? "" : name + " " + std::to_string(parent) + " " + hex(rec, 4)) << "\n";
    }
    std::vector<uint8_t> block;
    t << "block " << db.get_user_block(block) << " " << block.size() << "\n";
    std::string label(3000, 'L');
    t << "set " << db.set_user_block(label.data(), label.size()) << "\n";
    // The last number is the result of compare, not a size: 0 means all 3000 bytes came back
    // unchanged.
    t << "block " << db.get_user_block(block) << " " << std::string(block.begin(), block.end()).compare(label) << "\n";
    return t.str();
}

// The same table again after a reopen, with what must have been kept.
std::string after_reopen(database& db) {
    std::ostringstream t;
    std::vector<uint8_t> block;
    t << "block " << db.get_user_block(block) << " " << block.size() << "\n";
    uint8_t rec[4];
    // Expected as 01: f8 is still there and the removal of f3 was kept.
    t << "get " << db.get("e/f8", rec) << db.get("e/f3", rec) << "\n";
    t << "put " << db.put("late/entry", "LLLL", 1) << "\n";
    return t.str();
}

class Remote : public ::testing::Test {
protected:
    void SetUp() override { init_base_config(); }

    // Opens name (creating it), runs the table, reopens and checks again.
    std::string run_table(const std::string& name) {
        database* db = database::get_database(name, 1, 4);
        if (!db) return "no database";
        std::string t = transcript(*db);
        db->release();
        // The object can still be asked after its last release. The factory keeps it and hands out
        // the same pointer on the next request, as the check below shows.
        EXPECT_EQ(db->reference_count(), 0);
        database* again = database::get_database(name, 0, 0);
        EXPECT_EQ(again, db);
        if (!again) return t + "no reopen";
        t += after_reopen(*again);
        again->release();
        return t;
    }
};

TEST_F(Remote, SameResultsLocallyThroughServerAndOnBeta) {
    // The local transcript is the reference for the other two. Its main lines are checked against
    // fixed text first, since three equal transcripts could all be equally wrong.
    std::string local = run_table(vorntest::make_temp_dir() + "/local.cat");
    // What the table must give, wherever the catalog is.
    for (const char* line : {"find a 0: b=/b=42424242 c=/b/c=43434343 d=/d=44444444 free 0\n",  // recursive
                             "find a 0: b=/b=42424242 d=/d=44444444 free 0\n",  // not recursive
                             "find a/b/c 0: free 0\n", "find missing 1: free 0\n", "children 100\n",
                             "remove 011\n", "entry 82 0 a 13 00000000\n", "entry 99999 1 \n",
                             "get  0 00000000\n", "block 0 0\n", "block 0 3000\n", "get 01\n"})
        EXPECT_NE(local.find(line), std::string::npos) << line << local;

    // Set up directly and not through the factory, which treats localhost:path and the plain path
    // as one object.
    rmt_database here;
    std::string path = vorntest::make_temp_dir() + "/served.cat";
    here.set_identity("localhost", path, 1, 4);
    ASSERT_EQ(here.acquire(), 0);
    std::string served = transcript(here);
    here.release();
    ASSERT_EQ(here.acquire(), 0);
    served += after_reopen(here);
    here.release();
    EXPECT_EQ(served, local);

    vorntest::start_host("beta");
    ASSERT_EQ(vorntest::on_host("beta", "mkdir -p /tmp/cats").status, 0);
    std::string beta = run_table("beta:/tmp/cats/beta.cat");
    EXPECT_EQ(beta, local);
    // The catalog is a file on beta, not here.
    EXPECT_EQ(vorntest::on_host("beta", "test -s /tmp/cats/beta.cat").status, 0);
    EXPECT_EQ(access("/tmp/cats/beta.cat", F_OK), -1);
}

TEST_F(Remote, FactorySharesObjectsByMachineAndName) {
    std::string path = vorntest::make_temp_dir() + "/shared.cat";
    database* a = database::get_database(path, 1, 4);
    ASSERT_NE(a, nullptr);
    // The create flag is 0 here, so this works only because the catalog already exists.
    database* b = database::get_database("localhost:" + path, 0, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->reference_count(), 2);
    a->release();
    b->release();
    EXPECT_EQ(a->reference_count(), 0);
    // The machine's own name leads to the same object too, even after its count has dropped to
    // zero.
    EXPECT_EQ(database::get_database(get_local_host_name() + ":" + path, 0, 0), a);
    a->release();
    EXPECT_EQ(database::get_database(path + ".missing", 0, 0), nullptr);
    // The exit happens in a child process of the test, so the objects of this process are not
    // affected.
    EXPECT_EXIT(database::get_database("localhost:archive(/x)", 1, 4), ::testing::ExitedWithCode(44),
                "database::get_database: ixerr: archdb && cf");
}

TEST_F(Remote, ServerThatDoesNotGreetOrBreaksOff) {
    // Must come before the first write to SERVER, because the real program is copied back from
    // here.
    vorntest::sh("cp " + SERVER + " /tmp/real-dbserve");
    std::string path = vorntest::make_temp_dir() + "/cat";
    rmt_database db;
    db.set_identity("localhost", path, 1, 4);

    // Sends X where the client expects the escape character as greeting. acquire must fail and
    // leave no reference behind.
    vorntest::write_file(SERVER, "#!/bin/sh\nprintf 'X'\n", 0755);
    EXPECT_EQ(db.acquire(), 1);
    EXPECT_EQ(db.reference_count(), 0);

    // Greets, opens, then goes away: every request fails, close still works.
    vorntest::write_file(SERVER, "#!/bin/sh\nprintf '\\033'\nhead -c 1 >/dev/null\nprintf '\\000\\004\\000\\000\\000'\n", 0755);
    // Greeting and opening reply are enough for acquire to succeed, although the script ends right
    // after them.
    ASSERT_EQ(db.acquire(), 0);
    EXPECT_NE(db.put("a", "AAAA", 1), 0);
    uint8_t rec[4];
    EXPECT_NE(db.get("a", rec), 0);
    std::vector<uint8_t> block;
    EXPECT_NE(db.get_user_block(block), 0);
    db.release();

    // A server that cannot open its catalog answers status 1.
    vorntest::sh("cp /tmp/real-dbserve " + SERVER);
    rmt_database missing;
    missing.set_identity("localhost", path + ".none", 0, 0);
    EXPECT_EQ(missing.acquire(), 1);

    // The next first reference starts a fresh, real server.
    db.set_identity("localhost", path, 1, 4);
    // The same object that lost its server works again, so a broken connection must not outlast
    // the last release.
    ASSERT_EQ(db.acquire(), 0);
    EXPECT_EQ(db.put("a", "AAAA", 1), 0);
    EXPECT_EQ(db.get("a", rec), 0);
    db.release();
}

TEST_F(Remote, CatalogNameReachesTheServerAsOneWord) {
    std::string dir = vorntest::make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);  // the server runs here too
    // Each form of shell expansion would leave its own file: $( ) makes ran, backquotes make ran2,
    // and the single quote followed by a semicolon makes ran3.
    std::string odd = "cat $(touch ran) \"`touch ran2`\" ';touch ran3'";
    rmt_database db;
    db.set_identity("localhost", odd, 1, 4);
    EXPECT_EQ(db.acquire(), 0);
    db.release();
    // The file must carry the name exactly as given, with quotes and blanks intact.
    EXPECT_EQ(access(odd.c_str(), F_OK), 0);
    for (const char* f : {"ran", "ran2", "ran3"}) EXPECT_EQ(access(f, F_OK), -1) << f;
}

}  // namespace
