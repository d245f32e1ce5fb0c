/*
 * Selects keys by name or wildcard from a small catalog and compares them with the expected names.
 * For each test the fixture stores its keys in a new catalog file, closes it and opens it again as
 * a database, which keysel walks with the key_vorn matcher. Results are sorted first where the
 * order of the walk is not part of the expectation. The later tests reach the same catalog through
 * unixlist and keylist, which also report the names that led to nothing.
 */
#include <gtest/gtest.h>

#include "list_texts.h"

#include <algorithm>

#include "catalog/database.h"
#include "catalog/dbfs.h"
#include "names/keysel.h"
#include "names/namelist.h"
#include "testsupport.h"

namespace {

using names = std::vector<std::string>;

names sorted(names v) {
    std::sort(v.begin(), v.end());
    return v;
}


// A real catalog file holding the given keys (leaves unless a key below
// them is listed too).
class KeySelection : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = vorntest::make_temp_dir() + "/catalog";
        dbfs_handle h;
        ASSERT_EQ(0, dbfs_create(path_, 5, 6, 4, h));
        const char data[4] = {1, 2, 3, 4};
        // The key "/etc/a*b" holds a real star, and "/etc/axb" is there to tell an escaped star,
        // which finds one key, from a wildcard, which finds both.
        for (const char* key : {"/etc/passwd", "/etc/group", "/etc/pam/login", "/etc/pam/su", "/etc/a*b", "/etc/axb",
                                "/usr/bin/ls", "/usr/bin/cat"})
            ASSERT_EQ(0, dbfs_put(h, key, data, 1));
        ASSERT_EQ(0, dbfs_close(h));
        db_ = database::get_database(path_, 0, 0);
        ASSERT_NE(nullptr, db_);
    }
    // gtest calls this even when an assertion in SetUp() failed, so db_ may still be null.
    void TearDown() override {
        if (db_)
            db_->release();
    }
    names select(keysel& sel, const char* name, int prefix = 0) {
        EXPECT_EQ(0, sel.select(name, prefix));
        names out;
        for (int i = 0; i < sel.count(); i++)
            out.push_back(sel.get(i));
        return sorted(out);
    }
    std::string path_;
    database* db_ = nullptr;
    key_vorn vorn_;
};

TEST_F(KeySelection, WildcardAndDirectoryWalks) {
    struct walk_case {
        const char* name;
        int prefix;
        names keys;
    };
    // A trailing slash lists the level below and goes no deeper: "/etc/" gives "/etc/pam" but not
    // "/etc/pam/login". A name that finds nothing is no error, as select() expects 0 from each
    // call.
    const walk_case cases[] = {
        {"/etc/pa*", 0, {"/etc/pam", "/etc/passwd"}},
        {"/etc/", 0, {"/etc/a*b", "/etc/axb", "/etc/group", "/etc/pam", "/etc/passwd"}},
        {"/nosuch/x", 0, {}},
        {"/etc/passwd", 0, {"/etc/passwd"}},
        {"/*/bin/?s", 0, {"/usr/bin/ls"}},
        {"/etc/pam/", 0, {"/etc/pam/login", "/etc/pam/su"}},
        {"/etc/a\\*b", 0, {"/etc/a*b"}},
        {"/etc/a*b", 0, {"/etc/a*b", "/etc/axb"}},
        {"/etc/gr", 1, {"/etc/group"}},
        {"/usr/bin/", 0, {"/usr/bin/cat", "/usr/bin/ls"}},
        {"usr/bin/cat", 0, {"/usr/bin/cat"}},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        keysel fresh(&vorn_, db_);
        EXPECT_EQ(c.keys, select(fresh, c.name, c.prefix));
    }
}

// One keysel serves all the calls, unlike the walks above that get a fresh one per row. Whatever
// it keeps from the last selection must not change the result when a name is repeated, goes deeper
// or moves to another directory.
TEST_F(KeySelection, ExtendingNamesContinueTheWalk) {
    keysel sel(&vorn_, db_);
    EXPECT_EQ((names{"/etc"}), select(sel, "/etc"));
    EXPECT_EQ((names{"/etc/passwd"}), select(sel, "/etc/passwd"));
    EXPECT_EQ((names{"/etc/passwd"}), select(sel, "/etc/passwd"));
    EXPECT_EQ((names{"/etc/pam"}), select(sel, "/etc/pam"));
    // After a directory listing, a name below it narrows the result.
    EXPECT_EQ((names{"/etc/pam/login", "/etc/pam/su"}), select(sel, "/etc/pam/"));
    EXPECT_EQ((names{"/etc/pam/su"}), select(sel, "/etc/pam/su"));
    EXPECT_EQ((names{"/usr/bin/ls"}), select(sel, "/usr/bin/ls"));
}

TEST_F(KeySelection, DirectoryAndCompletion) {
    keysel sel(&vorn_, db_);
    sel.set_directory("/etc");
    EXPECT_EQ((names{"/etc/pam"}), select(sel, "pa?"));
    std::string completed;
    // Completion succeeds when the selection is a directory and appends the slash. After "passwd",
    // a leaf, it returns 0.
    EXPECT_EQ(1, sel.complete_directory(&completed));
    EXPECT_EQ("/etc/pam/", completed);
    EXPECT_EQ((names{"/etc/passwd"}), select(sel, "passwd"));
    EXPECT_EQ(0, sel.complete_directory(&completed));
}

TEST_F(KeySelection, UnixListToKeyList) {
    unixlist l("/");
    l.add("/etc/pa*");
    l.add("/nosuch");
    l.add("/usr/bin/");  // a unix list keeps no trailing '/': the directory itself
    verbatim_stringlist not_found;
    // A preset text shows that a conversion without problems clears the error string.
    std::string error = "unset";
    namelist* keys = l.to_keylist(db_, &error, &not_found);
    ASSERT_NE(nullptr, keys);
    EXPECT_EQ("", error);
    EXPECT_EQ(namelist::KEY_LIST, keys->get_kind());
    EXPECT_EQ(sorted({"/etc/pam", "/etc/passwd", "/usr/bin"}), sorted(texts(*keys)));
    EXPECT_EQ((names{"/nosuch"}), texts(not_found));
    EXPECT_STREQ("/", keys->get_prefix());
    // Keys back to a tape list: escaped for the wildcard space.
    keylist literal(db_);
    literal.add("/etc/a*b");
    archive_label label;
    // A star in a key is an ordinary character, but a tape list holds patterns, so it has to be
    // escaped on the way.
    namelist* tape = literal.to_tapelist(&label, nullptr);
    ASSERT_NE(nullptr, tape);
    EXPECT_EQ((names{"./etc/a\\*b"}), texts(*tape));
    EXPECT_STREQ("/etc", literal.get_prefix());
}

TEST_F(KeySelection, MalformedAndOverLongNamesAreReported) {
    unixlist l("/");
    l.add("/etc/pass\\");
    l.add(("/" + std::string(KEY_PATH_MAX + 5, 'z')).c_str());
    l.add("/etc/group");
    keylist keys(db_);
    verbatim_stringlist not_found;
    std::string error;
    // The return value 1 reports the two bad names without stopping the walk: "/etc/group" is
    // still selected, and both complaints end up in the one error string.
    EXPECT_EQ(1, l.select_keys(&keys, db_, &not_found, &error));
    EXPECT_EQ((names{"/etc/group"}), texts(keys));
    EXPECT_EQ(2, not_found.count());
    EXPECT_NE(std::string::npos, error.find("pattern ends in a backslash: '/etc/pass\\'")) << error;
    EXPECT_NE(std::string::npos, error.find("name longer than 4999 characters")) << error;
}

}  // namespace
