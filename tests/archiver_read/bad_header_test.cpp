// Headers whose fields hold values no real file has: listing and restore
// go on past them, show what they hold and never crash or loop.
#include <sys/stat.h>
#include <unistd.h>

#include "crafted_archive.h"
#include "read_fixture.h"
#include "tree_snapshot.h"

namespace read_test {
namespace {

using vorntest::read_file;
using vorntest::run_result;
using vorntest::write_file;

// The 12 bytes of a time field in the base-256 form (two's complement).
std::string base256_time(long long value) {
    // Layout: byte 0 marks the binary form and carries the sign, bytes 1 to 3 extend the sign, and
    // bytes 4 to 11 hold the 64-bit value with the highest byte first. So 1 becomes 0x80, ten zero
    // bytes and 0x01, while -1 becomes twelve bytes of 0xff.
    std::string field(12, '\0');
    // Converted to unsigned first, which keeps the two's complement bits and makes the right
    // shifts below well defined for negative times.
    unsigned long long v = static_cast<unsigned long long>(value);
    for (int i = 11; i >= 4; --i) {
        field[i] = static_cast<char>(v & 0xff);
        v >>= 8;
    }
    char fill = value < 0 ? static_cast<char>(0xff) : '\0';
    for (int i = 1; i < 4; ++i) field[i] = fill;
    field[0] = value < 0 ? static_cast<char>(0xff) : static_cast<char>(0x80);
    return field;
}

// Sets just the name and data; the remaining fields keep the defaults of crafted_member.
crafted_member file(const std::string& name, const std::string& data) {
    crafted_member m;
    m.name = name;
    m.data = data;
    return m;
}

class BadHeader : public ReadTree {};

TEST_F(BadHeader, TimesOutsideTheCalendarAreShownAsNumbers) {
    struct time_case {
        const char* what;
        long long seconds;
    };
    // The smallest value is written as a subtraction because its magnitude does not fit in a long
    // long literal. The two year cases are the first second of year 10000 and of year 1 in UTC,
    // just beyond a four-digit year and at the low end of the calendar.
    const std::vector<time_case> cases = {
        {"largest base-256 time", 9223372036854775807LL},
        {"smallest base-256 time", -9223372036854775807LL - 1},
        {"year 10000", 253402300800LL},
        {"year 1", -62135596800LL},
    };
    for (const time_case& c : cases) {
        SCOPED_TRACE(c.what);
        crafted_member odd = file("odd_time", "odd\n");
        odd.raw_mtime = base256_time(c.seconds);
        write_file("times.vorn", craft_archive({odd, file("after", "after\n")}));
        const std::string number = std::to_string(c.seconds);
        run_result r = vorn({"tvf", "times.vorn"});
        EXPECT_EQ(r.status, 0) << r.out;
        std::string::size_type line = r.out.find("odd_time, 1 blocks \n");
        ASSERT_NE(line, std::string::npos) << r.out;
        // Searches backwards from the file name, since the time stands before it on the line. The
        // blanks around the number keep it from matching inside a longer one.
        EXPECT_NE(r.out.rfind(" " + number + " ", line), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("after, 1 blocks \n"), std::string::npos) << r.out;

        // The directory is made anew for each case; otherwise files left by the previous pass
        // could satisfy the checks below.
        must("rm -rf out && mkdir out");
        r = vorn({"xvf", "times.vorn", "-zWHERE=out"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_file("out/odd_time"), "odd\n");
        EXPECT_EQ(read_file("out/after"), "after\n");
    }
}

TEST_F(BadHeader, ControlCharactersOfNamesAreShownEscapedAndKeptOnDisk) {
    struct name_case {
        std::string name, shown;
    };
    // Control characters are expected as a backslash and three octal digits: 0x1b is 033, newline
    // 012, DEL 177. The UTF-8 bytes of the last name lie above 0x7f and must pass unchanged. Take
    // care when adding names: a \x escape swallows all hex digits that follow it, so the next
    // character must not be one.
    const std::vector<name_case> cases = {
        {"esc\x1b[2Jclear", "esc\\033[2Jclear"},
        {"line\nbreak", "line\\012break"},
        {"tab\tcr\rdel\x7f", "tab\\011cr\\015del\\177"},
        {"bell\a", "bell\\007"},
        {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
    };
    std::vector<crafted_member> members;
    for (const name_case& c : cases) members.push_back(file(c.name, "x"));
    crafted_member link;
    link.name = "link";
    link.type = '2';
    // 0120777 is the symbolic link file type with all permission bits set, matching type '2'.
    link.mode = 0120777;
    link.link = "to\x1b]0;title\a";
    members.push_back(link);
    write_file("names.vorn", craft_archive(members));
    must("mkdir out");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"tvf", "names.vorn"}, std::vector<std::string>{"xvf", "names.vorn", "-zWHERE=out"}}) {
        SCOPED_TRACE(words[0]);
        run_result r = vorn(words);
        EXPECT_EQ(r.status, 0) << r.out;
        for (const name_case& c : cases) EXPECT_NE(r.out.find(c.shown + ", 1 blocks "), std::string::npos) << c.shown;
        EXPECT_NE(r.out.find("Symbolic link to ===> to\\033]0;title\\007"), std::string::npos) << r.out;
        // Looks at the whole output, so a raw escape or DEL is caught in lines that the searches
        // above do not cover. Newlines are left out because the output itself contains them.
        EXPECT_EQ(r.out.find_first_of("\x1b\x7f"), std::string::npos) << r.out;
    }
    // Escaping concerns display alone: the restored files must carry the original bytes in their
    // names.
    for (const name_case& c : cases) EXPECT_EQ(read_file("out/" + c.name), "x") << c.shown;

    // Names met on disk while backing up are shown the same way.
    write_file("disk\x1b[1mname", "y");
    run_result r = vorn({"cvf", "disk.vorn", "disk\x1b[1mname"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("a disk\\033[1mname, 1 blocks"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
}

// Moves on by one character after a match, so overlapping occurrences count too: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(BadHeader, AtTheEndOfInputTheVolumeQuestionIsAskedOnce) {
    crafted_member huge = file("huge", "short");
    // The header announces 1 TiB while five bytes follow, so the reader runs out of archive inside
    // the member and has to ask for another volume.
    huge.declared_size = 1ULL << 40;
    write_file("size.vorn", craft_archive({huge}));
    write_file("small", "data\n");
    must("mkdir out");
    struct eof_case {
        const char* what;
        std::vector<std::string> words;
    };
    // Writes to /dev/full fail with "no space left", which the archiver treats like a volume that
    // is full, so the writing side meets the same question.
    const std::vector<eof_case> cases = {
        {"listing a member larger than the archive", {"tf", "size.vorn"}},
        {"restoring it", {"xf", "size.vorn", "-zWHERE=out"}},
        {"writing to a device that is always full", {"cf", "/dev/full", "small"}},
    };
    for (const eof_case& c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = vorn(c.words, "");
        // An exact count matters here: a prompt repeated after input has ended would still pass a
        // plain search for the text.
        EXPECT_EQ(count_of(r.out, "INSERT VOLUME"), 1u) << r.out;
        EXPECT_NE(r.out.find("VOLUME 2 NOT LOADED"), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 2) << r.out;
    }
}

}  // namespace
}  // namespace read_test
