// A member the restore takes but cannot restore is never a silent loss:
// the summary counts it as not restored and the run ends with 15.
#include <sys/mount.h>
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

crafted_member member(char type, const std::string& name, const std::string& data_or_link = "") {
    crafted_member m;
    m.name = name;
    m.type = type;
    if (type == '1' || type == '2')
        m.link = data_or_link;
    else
        m.data = data_or_link;
    m.mode = type == '5' ? 040755 : type == '2' ? 0120777 : type == '6' ? 010644 : 0100644;
    return m;
}

class LostMembers : public ReadTree {};

TEST_F(LostMembers, EveryMemberThatCouldNotBeRestoredIsCountedAndFailsTheRun) {
    struct lost_case {
        const char* what;
        std::vector<crafted_member> members;
        const char* before;     // shell line run in the test directory first
        int not_restored;
    };
    const std::vector<lost_case> cases = {
        {"read-only target",
         {member('\0', "a", "data\n"), member('5', "d"), member('2', "s", "a"), member('\0', "d/b", "more\n")},
         "mount -t tmpfs -o ro tmpfs out", 4},
        {"hard link to a name not restored", {member('\0', "a", "x"), member('1', "hl", "missing")}, "", 1},
        {"parent that is a regular file", {member('\0', "a", "x"), member('\0', "a/b", "y")}, "", 1},
        {"FIFO over a directory that is not empty", {member('6', "d"), member('\0', "after", "x")},
         "mkdir -p out/d/x", 1},
    };
    for (const lost_case& c : cases) {
        SCOPED_TRACE(c.what);
        umount("out");
        must("rm -rf out && mkdir out");
        if (*c.before) must(c.before);
        write_file("lost.vorn", craft_archive(c.members));
        run_result r = vorn({"xvf", "lost.vorn", "-zWHERE=out"});
        umount("out");
        EXPECT_EQ(r.status, 15) << r.out;
        const std::string count = std::to_string(c.not_restored);
        EXPECT_NE(r.out.find("\nWARNING: " + count + (c.not_restored == 1 ? " file" : " files") + " NOT restored!\a\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("FILES successfully restored"), std::string::npos) << r.out;
    }
}

// Names in dir, one per line, sorted ("" when empty).
std::string entries(const std::string& dir) { return vorntest::sh("ls -A " + dir).out; }

TEST_F(LostMembers, AnInterruptedRestoreLeavesNoPartialFileUnderTheName) {
    const std::string big = pseudo_random(2 << 20, 3);
    write_file("big.vorn", craft_archive({member('\0', "big", big), member('\0', "after", "x")}));
    must("mkdir out && mkfifo feed");
    // Killed while the member's data is still coming: nothing can clean up.
    run_result r = vorntest::sh(
        "/usr/lib/vorn/bin/vorn xf feed -zWHERE=out >log 2>&1 & pid=$!\n"
        "exec 3>feed\n"
        "head -c 200000 big.vorn >&3\n"
        "i=0; while [ -z \"$(ls -A out)\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
        "kill -9 $pid; wait $pid; exec 3>&-\n");
    EXPECT_EQ(access("out/big", F_OK), -1) << entries("out");
    r = vorn({"xNf", "big.vorn", "-zWHERE=out"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(read_file("out/big") == big) << "out/big holds " << read_file("out/big").size() << " bytes";

    // Ended by the archive running out inside the member: the exit removes
    // what was written.
    must("rm -rf out && mkdir out");
    write_file("cut.vorn", read_file("big.vorn").substr(0, 30 * 512 * 4));
    r = vorn({"xf", "cut.vorn", "-zWHERE=out"}, "n\nn\nn\n");
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_EQ(entries("out"), "") << r.out;
}

}  // namespace
}  // namespace read_test
