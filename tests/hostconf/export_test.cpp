// vorn.cfgmgr: its command line, and what an export archives; the list and
// error files are fresh files of its own, and the archive's name reaches
// the archiver as one word whatever it holds, on export and on import.
#include <algorithm>

#include "hostconf_fixture.h"

namespace {

using hostconf_test::ends_with;
using hostconf_test::put_record;

// Runs the installed tool as a separate process and judges it by exit status, error output and the
// files it leaves. Archives are checked by listing them with the archiver and cutting the names
// out of the listing, so the tests see what was really stored rather than what the tool reports.
// Status 1 stands for a wrong command line and 2 for an export that failed on the way. After both
// kinds of outcome the tests also look for temporary files in /tmp.
const char CFGMGR[] = "/usr/lib/vorn/bin/vorn.cfgmgr";

class Export : public ::testing::Test {
protected:
    void SetUp() override { hostconf_test::set_up_machine(); }
    static vorntest::run_result cfgmgr(std::vector<std::string> words)
    {
        // The words stay a list and are never joined into one command line here, so an archive
        // name with blanks or quotes is still a single argument. The parameter is a copy because
        // the program's path is put in front.
        words.insert(words.begin(), CFGMGR);
        return vorntest::run(words);
    }
    // The names the archive holds, from its listing ("<mode> <owner> <size>
    // <date> <name>, <n> blocks ...").
    static std::vector<std::string> archived(const std::string& archive)
    {
        const std::string listing = vorntest::run({"/usr/lib/vorn/bin/vorn", "tvbf", "2", archive}).out;
        std::vector<std::string> names;
        size_t at = 0;
        while (at < listing.size()) {
            size_t end = listing.find('\n', at);
            // A last line without a newline ends at the end of the text; at then moves past the
            // size and the loop stops.
            end = end == std::string::npos ? listing.size() : end;
            const std::string line = listing.substr(at, end - at);
            // The name begins at the first " /", so only absolute names are found. It ends at the
            // last ", " before " blocks", which keeps a comma inside a name: from "... /etc/a, b,
            // 1 blocks" comes "/etc/a, b". Lines without these marks are skipped.
            const size_t name = line.find(" /");
            const size_t blocks = line.rfind(" blocks");
            const size_t comma = blocks == std::string::npos ? std::string::npos : line.rfind(", ", blocks);
            if (name != std::string::npos && comma != std::string::npos && comma > name)
                names.push_back(line.substr(name + 1, comma - name - 1));
            at = end + 1;
        }
        return names;
    }
    static bool lists(const std::vector<std::string>& names, const std::string& name)
    {
        // Exactly one, so a name archived twice fails just like a missing one.
        return std::count(names.begin(), names.end(), name) == 1;
    }
    static std::string shown(const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += name + "\n";
        return text;
    }
    // Temporary files of the tool left in /tmp.
    static std::string left_over()
    {
        // A pattern that matches nothing makes ls complain on the discarded error output, so an
        // empty result means no file of the three kinds is left.
        return vorntest::sh("ls -d /tmp/vorn.cfgmgrlist* /tmp/cfgfile.err* /tmp/vorn.cfgimport* 2>/dev/null").out;
    }
};

TEST_F(Export, CommandLinesWithoutArchiveAreUsageErrors)
{
    const std::string usage = "Usage: vorn.cfgmgr import config_archive\n"
                              "       vorn.cfgmgr export [-devices] [-fqhn] [-F filelist] config_archive\n"
                              "       (default export will export only pconfigs)\n";
    // Options alone do not count as an archive, -F needs a file name after it, and the command
    // word must be in lower case.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"import"}, {"export"}, {"export", "-devices"}, {"export", "-fqhn", "-devices"},
        {"export", "-F"}, {"export", "-devices", "-F"}, {"archive", "/tmp/x.vorn"}, {"EXPORT", "/tmp/x.vorn"},
    };
    for (const auto& words : cases) {
        const vorntest::run_result r = cfgmgr(words);
        EXPECT_EQ(r.status, 1) << words.size();
        EXPECT_EQ(r.err, usage);
        EXPECT_EQ(vorntest::sh("ls /tmp/x.vorn 2>/dev/null").out, "");
    }
}

TEST_F(Export, ArchiveHoldsRecordsMachineNameAndWhatTheDomainsName)
{
    // The file given to -F is itself a list: /tmp/more contains "/etc/vorn/extra", and it is extra
    // that must turn up in the archive. raw.gone is deliberately not created, though both domains
    // name it.
    ASSERT_EQ(vorntest::sh("mkdir -p /etc/vorn /usr/lib/vorn/config && cd /etc/vorn && "
                           "echo /home > incl.a && echo /srv > incl.b && echo /tmp > excl && : > virtual && "
                           "echo exit 0 > dom.sh && echo /etc/vorn/extra > /tmp/more && : > extra && "
                           "echo tape0 > /usr/lib/vorn/config/devices.def && "
                           "echo alpha.vorntest > /usr/lib/vorn/config/vorn.fqhn")
                  .status,
              0);
    // The tab separates two filelists in one value, and both must be archived. incl.a is named
    // again by the next domain, which makes it the test for duplicates.
    put_record("vdomain/home", "VDOM_INCL_F=\"/etc/vorn/incl.a\t/etc/vorn/incl.b\"\nVDOM_EXCL_F=/etc/vorn/excl\n"
                               "VDOM_VIRTUAL_LIST=/etc/vorn/virtual\nVDOM_RAW_LIST=/etc/vorn/raw.gone\n");
    put_record("vdomain/srv", "VDOM_INCL_F=/etc/vorn/incl.a\nVDOM_DOMAIN_SCRIPT=/etc/vorn/dom.sh\n"
                              "VDOM_RAW_LIST=/etc/vorn/raw.gone\n");
    put_record("vjob/weekly", "VJOB_VDOMAIN=vdomain/home\n");

    // The first word that is no option is the archive; the two words after it must not disturb the
    // export.
    const vorntest::run_result r =
        cfgmgr({"export", "-F", "/tmp/more", "-fqhn", "-devices", "/tmp/conf.vorn", "never", "read"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ends_with(r.err, "Configuration archive written successfully to /tmp/conf.vorn!\n")) << r.err;
    const std::string host = get_local_host_name();
    // The exporting machine's name travels in the archive, so an import can tell which name to
    // replace.
    EXPECT_EQ(vorntest::read_file("/usr/lib/vorn/tmp/config.oldmach"), host + "\n");
    const std::vector<std::string> names = archived("/tmp/conf.vorn");
    for (const char* name :
         {"/usr/lib/vorn/system/pconfig", "/usr/lib/vorn/pconfig/vjob/weekly", "/usr/lib/vorn/pconfig/vdomain/home",
          "/usr/lib/vorn/tmp/config.oldmach", "/usr/lib/vorn/config/devices.def", "/usr/lib/vorn/config/vorn.fqhn",
          "/etc/vorn/incl.a", "/etc/vorn/incl.b", "/etc/vorn/excl", "/etc/vorn/virtual", "/etc/vorn/dom.sh",
          "/etc/vorn/extra"})
        EXPECT_TRUE(lists(names, name)) << name << "\n" << shown(names);
    // A file two domains name is archived once (lists() counts); one that
    // is missing is named once and left out.
    EXPECT_EQ(std::count(names.begin(), names.end(), "/etc/vorn/raw.gone"), 0) << shown(names);
    const std::string missing = "notice: '/etc/vorn/raw.gone' does not exist, not archived\n";
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    // The first and the last occurrence are at the same place, so the notice appears once although
    // two domains name the file.
    EXPECT_EQ(r.err.find(missing), r.err.rfind(missing)) << r.err;
    // The elements are spelled out as std::string because a braced list in a range-for needs one
    // common type, and the third element is a concatenation.
    for (const std::string& line : {std::string("Creating configuration archive in '/tmp/conf.vorn'\n"),
                                    std::string("notice: scanning all backup domains\n"),
                                    "notice: scanning '" + host + ":vdomain/home'\n",
                                    std::string("notice: done scanning backup domains\n")})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    EXPECT_EQ(left_over(), "");
}

TEST_F(Export, WithoutDomainsOnlyTheRecordsAndTheMachineName)
{
    put_record("vjob/weekly", "VJOB_VERIFY=NONE\n");
    const vorntest::run_result r = cfgmgr({"export", "/tmp/conf.vorn"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = archived("/tmp/conf.vorn");
    // rfind with position 0 tests for a prefix. Every name has to pass, so anything beyond the
    // records and the machine name fails here.
    for (const std::string& name : names)
        EXPECT_TRUE(name.rfind("/usr/lib/vorn/system/pconfig", 0) == 0 || name.rfind("/usr/lib/vorn/pconfig", 0) == 0 ||
                    name == "/usr/lib/vorn/tmp/config.oldmach")
            << name;
    EXPECT_TRUE(lists(names, "/usr/lib/vorn/pconfig/vjob/weekly")) << shown(names);
    EXPECT_TRUE(lists(names, "/usr/lib/vorn/tmp/config.oldmach")) << shown(names);
}

// The command line itself is correct, so the status is 2 and not the 1 of a usage error. The
// export must stop before it makes an archive and still remove its list file.
TEST_F(Export, UnreadableFilelistEndsWithStatusTwoAndLeavesNoListFile)
{
    const vorntest::run_result r = cfgmgr({"export", "-F", "/tmp/no such list", "/tmp/conf.vorn"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("error: cannot open '/tmp/no such list'\n"), std::string::npos) << r.err;
    EXPECT_EQ(vorntest::read_file("/tmp/conf.vorn"), "");
    EXPECT_EQ(left_over(), "");
}

TEST_F(Export, ArchiveNameIsOneWordOfEveryCommandLine)
{
    ASSERT_EQ(vorntest::sh("mkdir -p '/tmp/out dir'").status, 0);
    // Relative names: what a shell ran would make them in this directory.
    for (const std::string& archive : {std::string("/tmp/out dir/it's $(touch pwned); `touch pwned`.vorn"),
                                       std::string("/tmp/out dir/-zWHERE=x \"a\" >pwned|touch pwned&"),
                                       std::string("/tmp/out dir/\xc3\xa9t\xc3\xa9\t*?.vorn")}) {
        const vorntest::run_result r = cfgmgr({"export", archive});
        EXPECT_EQ(r.status, 0) << archive << "\n" << r.err;
        EXPECT_TRUE(lists(archived(archive), "/usr/lib/vorn/tmp/config.oldmach")) << archive;
        const vorntest::run_result in = cfgmgr({"import", archive});
        EXPECT_EQ(in.status, 0) << archive << "\n" << in.err;
        // One entry means that the archive was made under exactly the given name, with nothing
        // beside it, and that the import added nothing. Removing the archive below keeps the count
        // valid for the next name.
        EXPECT_EQ(vorntest::sh("ls -A '/tmp/out dir' | wc -l").out, "1\n") << archive;
        ASSERT_EQ(vorntest::run({"rm", archive}).status, 0);
        EXPECT_EQ(vorntest::sh("ls pwned 2>/dev/null").out, "");
    }
}

TEST_F(Export, FailureNamesAFreshErrorFileAndWritesThroughNoPlantedLink)
{
    // Names a user could have planted for root to write through.
    ASSERT_EQ(vorntest::sh("ln -s /tmp/victim /tmp/cfgfile.err && ln -s /tmp/victim /tmp/vorn.cfgmgrlist").status, 0);
    const vorntest::run_result r = cfgmgr({"export", "/tmp/no such dir/conf.vorn"});
    EXPECT_EQ(r.status, 2);
    // Both links point to a file that does not exist, so a write through either would create it.
    EXPECT_EQ(vorntest::sh("ls /tmp/victim 2>/dev/null").out, "");
    const std::string head = "An error has occurred making the config archive!\nPlease check ";
    const size_t at = r.err.find(head);
    ASSERT_NE(at, std::string::npos) << r.err;
    const size_t end = r.err.find(" for details!\n", at);
    ASSERT_NE(end, std::string::npos) << r.err;
    const std::string errors = r.err.substr(at + head.size(), end - at - head.size());
    EXPECT_EQ(errors.rfind("/tmp/cfgfile.err.", 0), 0u) << errors;
    // Without -L, stat describes the name itself, so a symbolic link would not show as a regular
    // file.
    EXPECT_EQ(vorntest::run({"stat", "-c", "%F %a %U", errors}).out, "regular file 600 root\n");
    EXPECT_NE(vorntest::read_file(errors).find("/tmp/no such dir/conf.vorn"), std::string::npos)
        << vorntest::read_file(errors);
    // left_over() would not do here: its patterns also match the two links and the error file that
    // is meant to stay. The dot in this pattern leaves out the link and finds only the tool's own
    // list files.
    EXPECT_EQ(vorntest::sh("ls /tmp/vorn.cfgmgrlist.* 2>/dev/null").out, "");
}

}  // namespace
