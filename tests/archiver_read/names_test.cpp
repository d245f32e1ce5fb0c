// The name transforms of the restore key words and the DOS text
// conversion, over tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "restore_files.h"
#include "restore_names.h"

namespace {

TEST(RestoreNames, Trimming) {
    // A limit of 8 cuts "alphabetical" to "alphabet", while 3 and 0 both leave the 14 letters a to
    // n. Empty components vanish, but a leading slash stays.
    struct { const char* in; int n; const char* out; } cases[] = {
        {"/alphabetical/b", 8, "/alphabet/b"},
        {"abcdefghijklmnopqrstuvwxyz/x", 3, "abcdefghijklmn/x"},
        {"abcdefghijklmnopqrstuvwxyz/x", 0, "abcdefghijklmn/x"},
        {"a//b/", 8, "a/b"},
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        vorn::trim_components(name, c.n);
        EXPECT_EQ(name, c.out) << c.in << " " << c.n;
    }
}

// The tilde stands for the directory of the old name, with or without a slash after it; an old
// name without a directory gives ".".
TEST(RestoreNames, TildeAtTheRenamePrompt) {
    struct { const char* old_name; const char* typed; const char* out; } cases[] = {
        {"usr/tmp/old", "~/new", "usr/tmp/new"},
        {"usr/tmp/old", "~new", "usr/tmp/new"},
        {"old", "~/new", "./new"},
        {"usr/tmp/old", "plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(vorn::expand_tilde(c.old_name, c.typed), c.out) << c.typed;
}

TEST(RestoreNames, RootDriveDosBaseAndSuffix) {
    std::string n = "//etc/x";
    vorn::strip_root(n);
    EXPECT_EQ(n, "etc/x");
    n = "C:\\DOS\\Sub\\File!Z";
    vorn::strip_drive(n);
    // Directories are lowercased, the last component keeps its case, and "!" becomes ".", which
    // gives strip_z_suffix its ".Z" to remove.
    vorn::dos_name(n, true);
    EXPECT_EQ(n, "/dos/sub/File.Z");
    vorn::strip_z_suffix(n);
    vorn::base_name(n);
    EXPECT_EQ(n, "File");
    std::string dir;
    EXPECT_FALSE(vorn::dir_part("plain", dir));
    EXPECT_TRUE(vorn::dir_part("a/b/c", dir));
    EXPECT_EQ(dir, "a/b");
}

TEST(DosText, CarriageReturnsBeforeLineFeedsAndCtrlZ) {
    // The literal is split because "d" is a hex digit and would otherwise join the escape before
    // it.
    struct { std::string in, out; } cases[] = {
        {"a\r\nb\rc\x1a" "d", "a\nb\rc"},
        {"x\r", "x"},
        {"\r\r\n", "\r\n"},
    };
    for (const auto& c : cases) {
        vorn::dos_converter conv;
        std::string out;
        // One byte at a time: the state carries across pieces.
        for (char ch : c.in)
            if (!conv.convert(&ch, 1, out)) break;
        // No later byte can settle a carriage return that ends the input: "x\r" must still come
        // out as "x".
        conv.finish(out);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
