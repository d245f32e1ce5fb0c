/*
 * Checks the slots behind the string lists and the reading of names from files. A slot may be
 * empty: get() and count() pass over empty slots, while get_slot() and get_index() deal in real
 * positions. filelist fills such a list from lines of text and carries on after a problem, which
 * it reports in the error string.
 */
#include <gtest/gtest.h>

#include "list_texts.h"

#include "names/stringlist.h"
#include "testsupport.h"

namespace {


TEST(StringList, GetWalksNonEmptySlots) {
    verbatim_stringlist l;
    l.set_slot(0, "a");
    l.set_slot(1, nullptr);
    l.set_slot(2, "b");
    l.set_slot(3, "c");
    EXPECT_STREQ("a", l.get(0));
    EXPECT_STREQ("b", l.get(1));
    EXPECT_STREQ("c", l.get(2));
    EXPECT_EQ(nullptr, l.get(3));
    // Going back to the start and then jumping ahead must work after a walk has run off the end.
    EXPECT_STREQ("a", l.get(0));
    EXPECT_STREQ("c", l.get(2));
    // The second string, "b", sits in slot 2 because slot 1 is empty.
    EXPECT_EQ(2, l.get_index(1));
    EXPECT_EQ(3, l.count());
    l.set_slot(0, nullptr);
    EXPECT_EQ(2, l.count());
    EXPECT_STREQ("b", l.get(0));
}

TEST(StringList, AddSortAndWords) {
    verbatim_stringlist l;
    l.add("b");
    l.add(nullptr);
    l.set_slot(1, nullptr);
    l.set_slot(2, "a");
    // Sorting also closes the gaps, so empty slots end up behind the strings.
    l.sort();
    EXPECT_STREQ("a", l.get_slot(0));
    EXPECT_STREQ("b", l.get_slot(1));
    EXPECT_EQ(nullptr, l.get_slot(2));

    verbatim_stringlist w;
    // An escaped blank joins "two words" into one entry, and a doubled backslash stands for one.
    w.add_words("  one two\\ words\tthree\\\\ ");
    EXPECT_EQ((std::vector<std::string>{"one", "two words", "three\\"}), texts(w));
    verbatim_stringlist copy;
    w.copy_to(copy);
    EXPECT_EQ(texts(w), texts(copy));
    w.clear();
    EXPECT_EQ(0, w.count());
    EXPECT_EQ(2, w.capacity());
}

TEST(StringListDeathTest, MissingIndexIsInternalError) {
    verbatim_stringlist l;
    l.add("a");
    EXPECT_EXIT(l.get_index(1), ::testing::ExitedWithCode(44), "stringlist::get_index: ixerr: string missing");
}

TEST(FileList, ReadsLinesAndReportsProblems) {
    const std::string dir = vorntest::make_temp_dir();
    vorntest::write_file(dir + "/a.lst", "/etc/passwd\n\n/usr/bin\n/last-without-newline");
    vorntest::write_file(dir + "/long.lst", "/ok\n" + std::string(5000, 'x') + "\n/after\n");
    filelist l;
    std::string error;
    // Empty lines are skipped, and the last line counts without its newline.
    EXPECT_EQ(0, l.read_files((dir + "/a.lst").c_str(), &error));
    EXPECT_EQ((std::vector<std::string>{"/etc/passwd", "/usr/bin", "/last-without-newline"}), texts(l));

    filelist m;
    // Neither the missing file nor the overlong line stops the reading, so "/after" is still
    // found.
    EXPECT_EQ(1, m.read_files((dir + "/missing.lst " + dir + "/long.lst").c_str(), &error));
    EXPECT_EQ((std::vector<std::string>{"/ok", "/after"}), texts(m));
    EXPECT_NE(std::string::npos, error.find("cannot read '" + dir + "/missing.lst'")) << error;
    EXPECT_NE(std::string::npos, error.find("long.lst' line 2 is longer than 4999 characters")) << error;

    // A line of exactly 4999 characters is a name.
    vorntest::write_file(dir + "/edge.lst", std::string(4999, 'y') + "\n");
    filelist e;
    EXPECT_EQ(0, e.read_files((dir + "/edge.lst").c_str(), nullptr));
    EXPECT_EQ(1, e.count());
}

}  // namespace
