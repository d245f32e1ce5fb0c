// Configuration records on this machine: saved, reloaded by another
// process, changed, backed up and restored, renamed, destroyed and listed.
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "base/base.h"
#include "config/pcid_mgr.h"
#include "config/pconfig.h"
#include "record_fixture.h"

using namespace vorntest;
using namespace records_test;

namespace {

// Any failure of stat counts as missing. stat follows links, so a link whose target is gone gives
// false as well.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The lines of text in sorted order: directory scans give no order.
std::set<std::string> lines_of(const std::string& text)
{
    // A set drops repeated lines, so a record listed twice shows up in the tool's "count=N" line
    // and not in the lines themselves.
    std::set<std::string> lines;
    size_t start = 0;
    // Text after the last newline is left out: "a\nb" gives just {"a"}.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(text.substr(start, end - start));
    return lines;
}

}  // namespace

TEST_F(LocalRecords, IdsSplitIntoMachineGroupAndName)
{
    // Machine and group are folded to lower case while the name keeps its case, so
    // "Mach:VJOB/Daily" and "mach:vjob/Daily" name the same record.
    pconfig full("Mach:VJOB/Daily");
    EXPECT_STREQ(full.get_machine(), "mach");
    EXPECT_STREQ(full.get_value(pconfig::KEY_GROUP), "vjob");
    EXPECT_STREQ(full.get_value(pconfig::KEY_NAME), "Daily");
    // The argument is the machine the id is to be read on. The prefix is dropped when that is the
    // record's own machine and kept for another one.
    EXPECT_STREQ(full.get_id("mach"), "vjob/Daily");
    EXPECT_STREQ(full.get_id("alpha"), "mach:vjob/Daily");

    // With no machine in the id the local host is filled in, and with no group the id has no
    // slash.
    pconfig bare("Daily");
    EXPECT_EQ(std::string(bare.get_machine()), get_local_host_name());
    EXPECT_STREQ(bare.get_value(pconfig::KEY_GROUP), "");
    EXPECT_EQ(std::string(bare.get_id()), get_local_host_name() + ":Daily");
    // The second argument supplies the group for an id that has none, and it is folded to lower
    // case too.
    EXPECT_EQ(pconfig::expand_id("Daily", "VJob"), get_local_host_name() + ":vjob/Daily");
}

TEST_F(LocalRecords, SavedRecordIsReadByAnotherProcessAndChanged)
{
    pconfig* record = pconfig::get_pconfig("alpha:vjob/Daily");
    // The value holds two command substitutions. They have to pass through saving, loading and
    // showing as plain text, and /tmp/ran would appear if a shell ever expanded the first one.
    ASSERT_EQ(record->set_value("VJOB_DESC", "nightly $(touch /tmp/ran) `id`"), 0);
    ASSERT_EQ(record->set_value("VJOB_TYPE", "0"), 0);
    ASSERT_EQ(record->save(), 0);
    const std::string file = user_file("vjob/Daily");
    const std::string text = read_file(file);
    EXPECT_NE(text.find("VJOB_TYPE=0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("PCONFIG_MACH"), std::string::npos) << "the machine is never written";
    EXPECT_TRUE(record->is_persistent());

    run_result shown = record_tool("alpha:vjob/Daily show");
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("VJOB_DESC=nightly $(touch /tmp/ran) `id`\n"), std::string::npos) << shown.out;
    // The file has no machine line, as checked above, so the other process takes the machine from
    // the id it was asked for.
    EXPECT_NE(shown.out.find("PCONFIG_MACH=alpha\n"), std::string::npos);
    EXPECT_NE(shown.out.find("PCONFIG_GROUP=vjob\n"), std::string::npos);
    EXPECT_FALSE(exists("/tmp/ran")) << "a value was run";

    // The operations run in the order given within one process, so the closing save writes both
    // changes.
    run_result changed = record_tool("alpha:vjob/Daily set VJOB_TYPE 2 unset VJOB_DESC save");
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(changed.out.find("save=0"), std::string::npos);
    // The file was changed by another process, and this object still holds the values it had
    // before. Without the refresh the next check would see the old type 0.
    record->refresh();
    EXPECT_STREQ(record->get_value("VJOB_TYPE"), "2");
    EXPECT_NE(read_file(file).find("#VJOB_DESC="), std::string::npos) << "an unset value is commented out";
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, MachineLineOfTheFileIsCommentedOutAndIgnored)
{
    write_file(user_file("vjob/Moved"), "PCONFIG_MACH=elsewhere\nA=1\n");
    pconfig* record = pconfig::get_pconfig("alpha:vjob/Moved");
    EXPECT_STREQ(record->get_machine(), "alpha");
    ASSERT_EQ(record->save(), 0);
    // The foreign machine line stays in its place behind a '#', and A=1 is kept as it was. The
    // keys the file lacked, group and name, are appended with a blank line before each.
    EXPECT_EQ(read_file(user_file("vjob/Moved")), "#PCONFIG_MACH=elsewhere\nA=1\n\nPCONFIG_GROUP=vjob\n\nPCONFIG_NAME=Moved\n");
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, BackupsRestoreExactlyTheirMoment)
{
    pconfig record("alpha:vjob/Daily");
    for (int slot = 0; slot < pconfig::BACKUPS; ++slot) {
        // Each slot gets a different state: SLOT holds its number, and ONLY_IN_2 exists just while
        // slot 2 is being backed up.
        record.set_value("SLOT", std::to_string(slot).c_str());
        record.set_value("DEFAULTED", "d", get_vars::MODE_DEFAULT);
        if (slot == 2)
            record.set_value("ONLY_IN_2", "x");
        ASSERT_EQ(record.backup(slot), 0);
        // This runs after the backup, so slot 2 keeps the value while the record and the later
        // backups do not have it.
        record.set_value("ONLY_IN_2", nullptr, get_vars::MODE_DELETE);
    }
    // Three kinds of change after the last backup: a value added, a default overwritten and a
    // value deleted. Each restore has to undo all of them.
    record.set_value("LATER", "y");
    record.set_value("DEFAULTED", "explicit");
    record.set_value("SLOT", nullptr, get_vars::MODE_DELETE);

    // Going down from slot 2 to slot 1 shows that a restore also removes values the backup does
    // not hold. Merely laying the backup over the record would leave ONLY_IN_2 behind.
    for (int slot = pconfig::BACKUPS - 1; slot >= 0; --slot) {
        ASSERT_EQ(record.restore(slot), 0);
        EXPECT_STREQ(record.get_value("SLOT"), std::to_string(slot).c_str()) << "slot " << slot;
        EXPECT_EQ(record.get_value("LATER"), nullptr) << "slot " << slot;
        EXPECT_EQ(record.get_value("ONLY_IN_2") != nullptr, slot == 2) << "slot " << slot;
        // Starting from 0 means the expected flags can come from the call alone. The text "d" by
        // itself would not show that the value is a default again.
        int flags = 0;
        EXPECT_STREQ(record.variables().get_variable("DEFAULTED", &flags), "d");
        EXPECT_EQ(flags, get_vars::FLAG_DEFAULT + get_vars::FLAGS_GIVEN) << "flags come back too";
        EXPECT_STREQ(record.get_value(pconfig::KEY_NAME), "Daily");
    }
}

TEST_F(LocalRecords, RestoreOfAMissingBackupIsAnInternalError)
{
    pconfig record("alpha:vjob/Daily");
    // The statement runs in a child process, so the exit with 44 does not end the tests. The text
    // is a regular expression matched against the child's stderr, which is why the question mark
    // is escaped.
    EXPECT_EXIT(record.restore(3), ::testing::ExitedWithCode(44), "pconfig::restore: no 3 backup\\?");
}

TEST_F(LocalRecords, RenameWritesTheNewFileFromTheOldAndThenRemovesIt)
{
    // Besides an assignment the file has a comment, an indented note and a line that is no
    // assignment. A rename has to carry all four lines over unchanged.
    write_file(user_file("vjob/Daily"), "# the nightly job\nVJOB_TYPE=0\n  # indented note\nnot an assignment\n");
    pconfig* record = pconfig::get_pconfig("alpha:vjob/Daily");
    // This changes the record in memory; the file is moved by the save that follows.
    ASSERT_EQ(record->set_value(pconfig::KEY_NAME, "Weekly"), 0);
    ASSERT_EQ(record->save(), 0);
    EXPECT_FALSE(exists(user_file("vjob/Daily"))) << "the old file is gone";
    const std::string moved = read_file(user_file("vjob/Weekly"));
    // A position of 0 means the new file begins with the old text byte for byte, with new lines
    // allowed only after it.
    EXPECT_EQ(moved.find("# the nightly job\nVJOB_TYPE=0\n  # indented note\nnot an assignment\n"), 0u) << moved;
    EXPECT_NE(moved.find("PCONFIG_NAME=Weekly"), std::string::npos);

    run_result listed = record_tool("-list alpha:vjob");
    // The tool has a registry of its own, so it finds the record through the files. A leftover old
    // file would make this count=2.
    EXPECT_EQ(listed.out, "count=1\nalpha:vjob/Weekly alpha:" + user_file("vjob/Weekly") + " 0\n");
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, FailedRenameKeepsTheOldFile)
{
    const std::string original = "# keep\nVJOB_TYPE=1\n";
    write_file(user_file("vjob/Daily"), original);
    pconfig* record = pconfig::get_pconfig("alpha:vjob/Daily");
    // The new file's copy cannot be written where a directory stands.
    ASSERT_EQ(mkdir(user_file("vjob/Weekly.tmp").c_str(), 0755), 0);
    ASSERT_EQ(record->set_value(pconfig::KEY_NAME, "Weekly"), 0);
    // The failing save may print a message. Capturing and dropping it keeps the test output
    // readable.
    testing::internal::CaptureStderr();
    EXPECT_EQ(record->save(), 1);
    testing::internal::GetCapturedStderr();
    // The old file has to outlive a failed save, since at this point it is the only stored copy of
    // the record.
    EXPECT_EQ(read_file(user_file("vjob/Daily")), original);
    EXPECT_FALSE(exists(user_file("vjob/Weekly")));

    // Once the way is clear, the next save moves it after all.
    ASSERT_EQ(rmdir(user_file("vjob/Weekly.tmp").c_str()), 0);
    // No value is set again before this save, so the record must still know that its stored text
    // is in vjob/Daily. The new file starts with that text, comment included.
    ASSERT_EQ(record->save(), 0);
    EXPECT_FALSE(exists(user_file("vjob/Daily")));
    EXPECT_EQ(read_file(user_file("vjob/Weekly")).find(original), 0u);
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, CopyAsFileMovesTheRecordToItsNewId)
{
    write_file(user_file("vjob/Daily"), "# note\nA=1\n");
    pconfig* record = pconfig::get_pconfig("alpha:vjob/Daily");
    ASSERT_EQ(mkdir(user_file("vdom").c_str(), 0755), 0);
    // Despite its name this leaves no copy behind: the old file goes, and the object itself takes
    // the new id.
    ASSERT_EQ(the_pcid_mgr().copy_as_file(record, "alpha:vdom/Home"), 0);
    EXPECT_FALSE(exists(user_file("vjob/Daily")));
    EXPECT_EQ(read_file(user_file("vdom/Home")).find("# note\nA=1\n"), 0u);
    EXPECT_STREQ(record->get_id(), "alpha:vdom/Home");
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, OnlyDestroyRemovesTheFile)
{
    pconfig* record = pconfig::get_pconfig("alpha:vjob/Daily");
    record->set_value("A", "1");
    ASSERT_EQ(record->save(), 0);
    delete record;
    EXPECT_TRUE(exists(user_file("vjob/Daily"))) << "deleting the object keeps the record";

    // The deleted object must be gone from the registry by now, or this call would hand out a
    // dangling pointer. Value A can then come from the file alone.
    pconfig* again = pconfig::get_pconfig("alpha:vjob/Daily");
    EXPECT_STREQ(again->get_value("A"), "1") << "a new object is loaded from the file";
    ASSERT_EQ(again->destroy(), 0);
    EXPECT_FALSE(exists(user_file("vjob/Daily")));
    // The count covers loaded records as well as stored ones, so it stays 1 without a file.
    EXPECT_EQ(the_pcid_mgr().count_group("alpha:vjob"), 1) << "still listed while loaded";
    EXPECT_EQ(again->destroy(), 1) << "nothing stored any more";
    ASSERT_EQ(again->save(), 0) << "a destroyed record may be saved again";
    EXPECT_TRUE(exists(user_file("vjob/Daily")));
    pconfig::free_pconfig(again);

    // Made with a group but no id and never saved, so there is no file to remove and destroy
    // reports 1.
    pconfig unsaved(nullptr, "vjob");
    EXPECT_EQ(unsaved.destroy(), 1);
}

TEST_F(LocalRecords, GroupsAreListedFromBothDirectoriesTheUserOneWinning)
{
    // Shared is in both directories, Base in the system one and Mine in the user one. Shared
    // counts once, which gives 3 and not 4.
    write_file(sys_file("vjob/Shared"), "FROM=system\n");
    write_file(user_file("vjob/Shared"), "FROM=user\n");
    write_file(sys_file("vjob/Base"), "FROM=system\n");
    write_file(user_file("vjob/Mine"), "FROM=user\n");
    // None of the next three entries may be listed: a record of another group, a subdirectory, and
    // a ".tmp" file such as a save uses for its unfinished copy.
    ASSERT_EQ(sh(std::string("mkdir -p ") + USER_DIR + "/vdom && echo A=1 > " + USER_DIR + "/vdom/Other").status, 0);
    ASSERT_EQ(mkdir(user_file("vjob/subgroup").c_str(), 0755), 0);
    write_file(user_file("vjob/Half.tmp"), "A=1\n");

    run_result listed = record_tool("-list alpha:vjob");
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The last field is 1 for a record from the system directory and 0 for one from the user
    // directory.
    const std::set<std::string> expected = {"count=3", "alpha:vjob/Base alpha:" + sys_file("vjob/Base") + " 1",
                                            "alpha:vjob/Shared alpha:" + user_file("vjob/Shared") + " 0",
                                            "alpha:vjob/Mine alpha:" + user_file("vjob/Mine") + " 0"};
    EXPECT_EQ(lines_of(listed.out), expected) << listed.out;
    EXPECT_NE(record_tool("alpha:vjob/Shared show").out.find("FROM=user\n"), std::string::npos);

    // A new system record goes to the system directory.
    pconfig* system_record = pconfig::get_pconfig("alpha:vjob/Sys");
    // The mark has to be set before the save, which picks the directory by it.
    system_record->set_system(1);
    ASSERT_EQ(system_record->save(), 0);
    EXPECT_TRUE(exists(sys_file("vjob/Sys")));
    // Sys is both loaded and stored but counts once: Base, Shared, Mine and Sys.
    EXPECT_EQ(the_pcid_mgr().count_group("alpha:vjob"), 4);
    pconfig::free_pconfig(system_record);
}

TEST_F(LocalRecords, UsesAndNewRecords)
{
    pconfig* first = pconfig::get_pconfig("alpha:vjob/Daily");
    pconfig* second = pconfig::get_pconfig("alpha:vjob/Daily");
    EXPECT_EQ(first, second) << "one shared object per id";
    // Saving makes this a stored record, which the registry keeps even when its uses fall to 0.
    ASSERT_EQ(first->save(), 0);
    pconfig::free_pconfig(second);
    pconfig::free_pconfig(first);
    // This lookup takes a use of its own, which the next line gives back. The count is then 0
    // again, and one more release is an internal error.
    EXPECT_EQ(the_pcid_mgr().get_pconfig("alpha:vjob/Daily"), first) << "a stored record stays loaded";
    pconfig::free_pconfig(first);
    EXPECT_EXIT(pconfig::free_pconfig(first), ::testing::ExitedWithCode(44), "nuse < 0");

    // A null id and an empty one each make a new record with a name of its own, so the two do not
    // share an object.
    pconfig* a = pconfig::get_pconfig(nullptr);
    pconfig* b = pconfig::get_pconfig("");
    EXPECT_TRUE(a->is_unnamed());
    EXPECT_STRNE(a->get_value(pconfig::KEY_NAME), b->get_value(pconfig::KEY_NAME));
    // The result tells whether the registry knew the record: 0 the first time, 1 once it has been
    // forgotten.
    EXPECT_EQ(the_pcid_mgr().free_pconfig(a), 0);
    EXPECT_EQ(the_pcid_mgr().free_pconfig(a), 1) << "a new record given back to 0 uses is forgotten";
    // A null name turns the record back into an unnamed one. It needs a real name before it can be
    // saved as vjob/Fresh.
    EXPECT_EQ(b->set_value(pconfig::KEY_NAME, nullptr), 0);
    EXPECT_TRUE(b->is_unnamed());
    b->set_value(pconfig::KEY_GROUP, "vjob");
    b->set_value(pconfig::KEY_NAME, "Fresh");
    EXPECT_FALSE(b->is_unnamed());
    ASSERT_EQ(b->save(), 0);
    EXPECT_TRUE(exists(user_file("vjob/Fresh")));
    // Forgetting a record does not destroy the object, so it is still deleted here.
    delete a;
    delete b;
}
