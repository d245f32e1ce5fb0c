// The list files: names relative to the archive's directory, one a line,
// wildcard names in a list of their own, names that cannot be listed left
// aside; files made afresh (mode 0600, never through a planted link) and
// removed with the operation.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "backup_fixture.h"
#include "base/base.h"
#include "filelist/filelist.h"
#include "names/namelist.h"

using namespace bkptest;
using namespace vorntest;

namespace {

const std::string LISTS = "/usr/lib/vorn/lists/";

// A null list counts as empty, and get returning null marks the end, so no separate count is
// needed.
std::vector<std::string> entries(stringlist* list) {
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && list->get(i) != nullptr; ++i) out.push_back(list->get(i));
    return out;
}

}  // namespace

TEST(FileLists, EachKindWritesItsFilesAndWordLists) {
    set_up_directories();
    const std::string here = get_local_host_name();
    struct kind_case {
        const char* name;
        int kind;
        std::vector<std::string> names;
        int result;
        const char* error;
        const char* include_text;  // nullptr: no include file
        const char* wild_text;     // nullptr: no wildcard file
        const char* exclude_text;  // nullptr: no exclude file
        std::vector<std::string> outside;
    } cases[] = {
        {"a backup's names", 0, {"/srv/data/a", "/srv/data/d/*.txt", "/srv/data/b c", "/srv/other"}, 0, "",
         "./a\n./b c\n", "./d/*.txt\n", nullptr, {"/srv/other"}},
        {"a listing's names, wildcards too", 1, {"/srv/data/a", "/srv/data/d/*.txt"}, 0, "", "./a\n./d/*.txt\n",
         nullptr, nullptr, {}},
        {"exclusions", 2, {"/srv/data/tmp"}, 0, "", nullptr, nullptr, "./tmp\n", {}},
        {"no exclusions", 2, {}, 1, "No Requested Files Found!", nullptr, nullptr, "", {}},
        {"no names to back up", 0, {"/elsewhere"}, 2, "No Requested Files Found!", "", "", nullptr, {"/elsewhere"}},
        {"a name with a line break", 1, {"/srv/data/one\ntwo", "/srv/data/ok"}, 0, "", "./ok\n", nullptr, nullptr,
         {"./one\ntwo (name holds a line break, skipped)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left from an earlier case would break the checks that a list file must not exist.
        sh("rm -f " + LISTS + "*.lst");
        unixlist names("/");
        for (const std::string& n : c.names) names.add(n.c_str());
        archive_label label = label_of(LABEL_MASTER, "N1");
        label.directory = "/srv/data";
        std::vector<std::string> registered[WORD_LISTS];
        {
            probe_bkp op;
            filelist_preparer lists(&names);
            // Starts with a stale text to show that ctl overwrites it, with an empty string on
            // success.
            std::string error = "old";
            // Asked before set_label: without a label there is no directory to make names relative
            // to, and ctl answers 2. The same preparer must still work once the label is set.
            EXPECT_EQ(lists.ctl(c.kind, op, &error), 2);
            EXPECT_EQ(error, "No Archive Label");
            lists.set_label(label);
            EXPECT_EQ(lists.ctl(c.kind, op, &error), c.result);
            EXPECT_EQ(error, c.error);
            // Holds the names left out: those not under the label's directory, and those with a
            // line break, which a list with one name a line would turn into two entries.
            EXPECT_EQ(entries(lists.get_outside()), c.outside);
            const struct {
                const char* file;
                const char* text;
                int list;
            } files[] = {{"include_files.lst", c.include_text, WORDS_INCLUDE_FILES},
                         {"include_wild.lst", c.wild_text, WORDS_INCLUDE_WILD},
                         {"exclude_files.lst", c.exclude_text, WORDS_EXCLUDE_FILES}};
            for (const auto& f : files) {
                const std::string path = LISTS + f.file;
                struct stat st;
                // A null text means that the file must not exist, an empty one that it exists
                // without content; the two are different outcomes.
                ASSERT_EQ(stat(path.c_str(), &st) == 0, f.text != nullptr) << f.file;
                if (f.text == nullptr) continue;
                EXPECT_EQ(read_file(path), f.text) << f.file;
                EXPECT_EQ(st.st_mode & 07777, 0600u) << f.file;
                // A file that was made but stayed empty is not handed to the archiver: /elsewhere
                // alone leaves both include files empty and both word lists without an entry. A
                // registered file carries the host name in front, as append_list expects with its
                // machine check.
                const std::vector<std::string> want =
                    *f.text != '\0' || (f.list == WORDS_INCLUDE_FILES && c.result == 0)
                        ? std::vector<std::string>{here + ":" + path}
                        : std::vector<std::string>{};
                EXPECT_EQ(op.get_words(f.list), want) << f.file;
            }
        }
        // The inner block has ended here, so the operation is destroyed and must have taken its
        // list files with it.
        EXPECT_EQ(sh("ls " + LISTS + "*.lst 2>/dev/null").out, "") << "the operation left its list files";
    }
}

TEST(FileLists, APlantedLinkIsReplacedNotFollowed) {
    set_up_directories();
    sh("echo keep > /tmp/victim && ln -sf /tmp/victim " + LISTS + "include_files.lst");
    unixlist names("/");
    names.add("/srv/data/a");
    archive_label label = label_of(LABEL_MASTER, "N1");
    label.directory = "/srv/data";
    probe_bkp op;
    filelist_preparer lists(&names);
    lists.set_label(label);
    // Also covers a caller that passes no error string.
    ASSERT_EQ(lists.ctl(1, op, nullptr), 0);
    // Had the link been followed, the list text would stand here instead of "keep".
    EXPECT_EQ(read_file("/tmp/victim"), "keep\n");
    EXPECT_EQ(read_file(LISTS + "include_files.lst"), "./a\n");
}
