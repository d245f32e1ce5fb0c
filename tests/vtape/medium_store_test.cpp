// The medium kept in its file in place: the file reads as a medium file
// after every change (a drive killed between saves loses nothing it
// wrote), media in other widths or damaged ones are taken as the drive
// always took them, and a view keeps the medium as of its opening.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "medium_store.h"

namespace vtape {
namespace {

const std::string path = "/tmp/store.medium";

// Binary mode keeps record bytes and newlines exactly as stored, so a view's bytes can be compared
// with the file's.
std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// The entries as the file shows them, without any save.
std::string on_disk() {
    // Goes through load_medium() and not through the store, so a correct index in memory cannot
    // hide a wrong file. The failure text differs from "", so an unreadable file is not taken for
    // a blank medium.
    medium_state m;
    if (!load_medium(path, m)) return "<unreadable>";
    std::string s;
    // A blank follows each entry, so an empty record still shows: "ab", a mark and an empty record
    // give "ab M " and one more blank.
    for (const auto& e : m.entries) s += e.file_mark ? "M " : e.data + " ";
    return s;
}

// Uses the same notation as on_disk(), so one expected text serves both the index and the file.
// read() appends to its output, hence a fresh string for each record.
std::string records(const medium_store& store) {
    std::string s;
    for (std::uint64_t i = 0; i < store.size(); ++i) {
        std::string data;
        if (store.file_mark(i)) s += "M ";
        else if (store.read(i, data)) s += data + " ";
        else s += "<error> ";
    }
    return s;
}

TEST(MediumStore, EveryChangeLeavesAReadableFileWithoutASave) {
    medium_store store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(on_disk(), "");
    ASSERT_TRUE(store.append("one", 3, 3));
    ASSERT_TRUE(store.append("aabbcc", 6, 2, 1));  // fixed blocks, then a mark
    EXPECT_EQ(on_disk(), "one aa bb cc M ");
    EXPECT_EQ(records(store), "one aa bb cc M ");
    // Three bytes of "one" plus six in the blocks; the file mark adds none.
    EXPECT_EQ(store.bytes(), 9u);

    // Saved, the tail follows the entries; the next write replaces it.
    medium_settings settings;
    // Three blocks, "one" and the mark make five entries, so 5 is the position behind the last.
    settings.position = 5;
    settings.records_read = 7;
    settings.commands = {"0a00", "1000"};
    ASSERT_TRUE(store.save(settings));
    medium_state m;
    ASSERT_TRUE(load_medium(path, m));
    EXPECT_EQ(m.position, 5u);
    EXPECT_EQ(m.records_read, 7u);
    EXPECT_EQ(m.commands, settings.commands);

    // Writing in the middle drops what follows, on disk at once.
    ASSERT_TRUE(store.truncate(2));
    ASSERT_TRUE(store.append("new", 3, 3));
    EXPECT_EQ(on_disk(), "one aa new ");
    // m still holds the commands of the load above, so the check that follows also needs
    // load_medium() to clear them.
    ASSERT_TRUE(load_medium(path, m));
    EXPECT_TRUE(m.commands.empty()) << "the old tail is gone with the change";
    EXPECT_EQ(store.bytes(), 8u);
    ASSERT_TRUE(store.truncate(0));
    // An empty text here means that the header still loads with a count of 0.
    EXPECT_EQ(on_disk(), "");
    EXPECT_EQ(store.bytes(), 0u);
}

TEST(MediumStore, TakesMediaItFindsAsTheDriveTookThem) {
    const struct {
        const char* name;
        std::string file;  // empty: no file at all
        std::string entries;
    } cases[] = {
        {"narrow numbers", "vorn-vtape medium 1\nposition 3\nblocksize 0\ncompression 1\nentries 3\n"
                           "R 2\nab\nM\nR 0\n\nreads 4\ncdb 00\n", "ab M  "},
        {"this layout", format_medium([] {
             medium_state m;
             // The newline inside the record shows that data has to be taken by its length, not up
             // to the end of a line.
             m.entries = {{false, "x\ny"}, {true, {}}};
             return m;
         }()), "x\ny M "},
        {"missing", "", ""},
        {"not a medium", "hello\n", ""},
        {"cut short", "vorn-vtape medium 1\nposition 0\nblocksize 0\ncompression 0\nentries 2\nR 5\nab", ""},
        {"wrong end of record", "vorn-vtape medium 1\nposition 0\nblocksize 0\ncompression 0\nentries 1\nR 1\nab\n", ""},
    };
    // In the last two cases length and data disagree: R 5 has two bytes behind it, and R 1 meets
    // "b" where the newline belongs. Nothing is salvaged from them; the medium starts blank.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        if (!c.file.empty()) write_file(path, c.file);
        medium_store store;
        ASSERT_TRUE(store.open(path));
        EXPECT_EQ(records(store), c.entries);
        EXPECT_EQ(on_disk(), c.entries) << "the file is in the layout kept in place";
        // The append shows that open() also found where the entries end: a wrong end would damage
        // the entries before it or leave a file that does not load.
        ASSERT_TRUE(store.append("z", 1, 1));
        EXPECT_EQ(on_disk(), c.entries + "z ");
    }
}

TEST(MediumStore, ReplacingTakesAnotherMediumOrNothing) {
    medium_store store;
    ::unlink(path.c_str());
    ASSERT_TRUE(store.open(path));
    ASSERT_TRUE(store.append("first", 5, 5, 1));
    medium_settings settings;
    ASSERT_TRUE(store.copy_to("/tmp/volume", settings));
    // Written after the copy was taken, so a successful replace must make this record disappear.
    ASSERT_TRUE(store.append("more", 4, 4));

    write_file("/tmp/damaged", "vorn-vtape medium 1\nposition 0\n");
    for (const char* source : {"/tmp/damaged", "/tmp/no-such-volume"}) {
        EXPECT_FALSE(store.replace(source)) << source;
        EXPECT_EQ(records(store), "first M more ") << source;
    }
    ASSERT_TRUE(store.replace("/tmp/volume"));
    EXPECT_EQ(records(store), "first M ");
    EXPECT_EQ(on_disk(), "first M ");
    ASSERT_TRUE(store.replace(""));
    EXPECT_EQ(records(store), "");
    EXPECT_EQ(on_disk(), "");
    struct stat st;
    // The rename in copy_to() keeps the mode of the temporary file, so this checks the mode that
    // file was given.
    ASSERT_EQ(stat("/tmp/volume", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(MediumStore, AViewKeepsTheMediumAsOfItsOpening) {
    medium_store store;
    ::unlink(path.c_str());
    ASSERT_TRUE(store.open(path));
    ASSERT_TRUE(store.append("kept", 4, 4));
    medium_settings settings;
    settings.records_read = 1;
    const std::uint64_t view = store.open_view(settings);
    ASSERT_NE(view, 0u);
    // Read after open_view(), because the file then also holds the settings the view was opened
    // with, records_read among them.
    const std::string expected = read_file(path);
    // The first change under the open view: from here on its bytes can no longer come from the
    // medium file.
    ASSERT_TRUE(store.truncate(0));
    ASSERT_TRUE(store.append("other", 5, 5));
    std::string whole, piece;
    // Adding piece whole and stepping by its size works only if read_view() replaces the contents
    // of piece. Seven bytes a time makes reads start in the middle of lines; 0 at the end stops
    // the loop.
    for (std::uint64_t at = 0; store.read_view(view, at, 7, piece) > 0; at += piece.size()) whole += piece;
    EXPECT_EQ(whole, expected);
    medium_state m;
    ASSERT_TRUE(parse_medium(whole, m));
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].data, "kept");
    EXPECT_EQ(m.records_read, 1u);
    store.close_view(view);
    // A closed view gives a negative result, not the 0 that means the end of the data.
    EXPECT_LT(store.read_view(view, 0, 7, piece), 0);
}

}  // namespace
}  // namespace vtape
