/*
 * Checks how lists of names change from one form to another. unixlist makes names absolute against
 * its root, to_tapelist() rewrites them relative to the archive's directory, and to_unixlist()
 * turns them back. Names that do not lie below that directory are kept in separate lists and not
 * dropped. A refused conversion returns null and puts the reason in the error string.
 */
#include <gtest/gtest.h>

#include "list_texts.h"

#include "names/namelist.h"

namespace {


using names = std::vector<std::string>;

TEST(UnixList, NamesAreMadeAbsoluteAgainstTheRoot) {
    unixlist l("/home");
    l.add("x");
    l.add("./y/../z");
    l.add("/etc/passwd");
    l.add("a//b/");
    EXPECT_EQ((names{"/home/x", "/home/z", "/etc/passwd", "/home/a/b"}), texts(l));
    unixlist rootless(nullptr);
    rootless.add("rel");
    EXPECT_EQ((names{"/rel"}), texts(rootless));
}

TEST(UnixList, ToTapeListFillsInsideOutsideAndAbove) {
    unixlist l("/");
    l.add("/usr/local/bin");
    l.add("/usr");
    l.add("/opt/x");
    l.add("/usr/local");
    archive_label label;
    label.directory = "/usr/local";
    std::string error = "unset";
    namelist* tape = l.to_tapelist(&label, &error);
    ASSERT_NE(nullptr, tape);
    EXPECT_EQ("", error);
    EXPECT_EQ(namelist::TAPE_LIST, tape->get_kind());
    // "/usr/local/bin" becomes "./bin" and "/usr/local" becomes ".". "/usr" lies above the
    // archive's directory, so it asks for the whole archive: it adds a "." of its own and is also
    // noted in the list of names above. Equal entries are not merged.
    EXPECT_EQ((names{"./bin", ".", "."}), texts(*tape));
    EXPECT_EQ((names{"/usr"}), texts(*tape->get_above()));
    EXPECT_EQ((names{"/opt/x"}), texts(*tape->get_outside()));
}

TEST(UnixList, ToTapeListAgainstTheRootDirectory) {
    unixlist l("/");
    l.add("/etc/passwd");
    archive_label label;
    namelist* tape = l.to_tapelist(&label, nullptr);
    ASSERT_NE(nullptr, tape);
    EXPECT_EQ((names{"./etc/passwd"}), texts(*tape));
}

// "/usr/localx" begins with the same letters as "/usr/local" but is another component, so it goes
// outside. The component "lo*" matches "local", which leaves "./man".
TEST(UnixList, RelativizeComparesWholeComponents) {
    tapelist l("/", nullptr);
    l.add("/usr/localx/bin");
    l.add("/usr/local/bin/ls");
    l.add("/usr/lo*/man");
    l.relativize("/usr/local/");
    EXPECT_EQ((names{"./bin/ls", "./man"}), texts(l));
    EXPECT_EQ((names{"/usr/localx/bin"}), texts(*l.get_outside()));
}

TEST(UnixList, ExpertModeAndMissingRootAreRefused) {
    unixlist l("/");
    l.add("/etc");
    archive_label expert;
    expert.expert_mode = 1;
    std::string error;
    EXPECT_EQ(nullptr, l.to_tapelist(&expert, &error));
    EXPECT_EQ("Unixlist Given, Expert-Mode Archive", error);
    unixlist rootless(nullptr);
    rootless.add("/etc");
    archive_label label;
    EXPECT_EQ(nullptr, rootless.to_tapelist(&label, &error));
    EXPECT_EQ("No root/working directory specified", error);
}

TEST(UnixList, CommonPrefix) {
    struct prefix_case {
        names list;
        const char* cpfx;
        const char* prefix;
    };
    // get_cpfx() gives the components shared by all names and stops before a wildcard.
    // get_prefix() gives a directory: for "/etc/passwd" alone it is "/etc", one level up. An empty
    // list gives "/" for both.
    const prefix_case cases[] = {
        {{"/usr/lib/a.c", "/usr/lib/b.c"}, "/usr/lib", "/usr/lib"},
        {{"/usr/lib/*.c", "/usr/bin/x"}, "/usr", "/usr"},
        {{"/etc/passwd"}, "/etc/passwd", "/etc"},
        {{"/etc"}, "/etc", "/"},
        {{"/usr", "/usr/lib"}, "/usr", "/usr"},
        {{"/a", "/b"}, "/", "/"},
        {{}, "/", "/"},
    };
    for (const prefix_case& c : cases) {
        unixlist l("/");
        for (const std::string& n : c.list)
            l.add(n.c_str());
        EXPECT_STREQ(c.cpfx, l.get_cpfx("/")) << c.list.size();
        EXPECT_STREQ(c.prefix, l.get_prefix()) << c.list.size();
    }
}

TEST(TapeList, BackToAbsoluteNames) {
    archive_label label;
    label.directory = "/usr/local";
    tapelist t(&label);
    t.add("./bin/ls");
    t.add(".");
    EXPECT_STREQ("/usr/local", t.get_prefix());
    namelist* u = t.to_unixlist(nullptr);
    ASSERT_NE(nullptr, u);
    EXPECT_EQ((names{"/usr/local/bin/ls", "/usr/local"}), texts(*u));
    // Without a root there is no prefix to report, but the base still falls back to "/".
    tapelist rootless(nullptr, nullptr);
    EXPECT_EQ(nullptr, rootless.get_prefix());
    EXPECT_STREQ("/", rootless.get_base());
}

TEST(TapeList, ValidateRefusesNamesLeavingTheArchiveDirectory) {
    tapelist ok("/", nullptr);
    ok.add("./etc/passwd");
    ok.add(".");
    EXPECT_EQ(0, ok.validate());
    tapelist bad("/", nullptr);
    // One step down into etc and two steps up end above the archive's directory.
    bad.add("./etc/../../x");
    EXPECT_EQ(1, bad.validate());
}

// A slash at the end survives here, while unixlist::add() drops it.
TEST(NameList, CollapseSlashes) {
    std::string s = "//a///b/";
    namelist::collapse_slashes(s);
    EXPECT_EQ("/a/b/", s);
}

}  // namespace
