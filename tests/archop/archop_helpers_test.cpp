// The helpers the operation classes share: kept logs, the date text, the
// summary messages, where lists go, the changer of the primary resource and
// ejecting the media.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "archop_fixture.h"
#include "base/base.h"
#include "resource/resource.h"
#include "test_operation.h"

using namespace optest;
using namespace vorntest;

// Calls the shared helpers of an operation through test_operation, whose domain and summary may
// both be null, and checks the return value with the path, text or file each call leaves. The
// changer test goes through perform instead, because the refusal has to show in the result and the
// summary as well as in go() not running. The tests work on real paths under /usr/lib/vorn and
// /etc/vorntest. Tape resources are recorded through vorn.resmgr first and looked up afterwards.
TEST(KeptLogs, AreNamedAfterTheVolumesOfTheirPass) {
    const std::string dir = make_temp_dir();
    const std::string log = dir + "/verify_full.log";
    test_operation op(nullptr, nullptr, OP_KIND_VERIFY);
    write_file(log, "pass over volumes 1 and 2\n");
    // volume_count_ is the last volume of the pass and the argument of keep_log the first: 1 with
    // 2 gives the ending ".1-2", while 3 with 3 below gives just ".3".
    op.volume_count_ = 2;
    EXPECT_EQ(op.keep_log(1, log), 0);
    EXPECT_EQ(read_file(log + ".1-2"), "pass over volumes 1 and 2\n");
    EXPECT_NE(access(log.c_str(), F_OK), 0);

    write_file(log, "pass over volume 3\n");
    // A log already kept under the target name must give way to the new one.
    write_file(log + ".3", "an older log\n");
    op.volume_count_ = 3;
    EXPECT_EQ(op.keep_log(3, log), 0);
    EXPECT_EQ(read_file(log + ".3"), "pass over volume 3\n");

    // An empty path means there is no log to keep and counts as success; a named log that does not
    // exist gives 34 and an error text.
    EXPECT_EQ(op.keep_log(4, ""), 0);
    EXPECT_EQ(op.keep_log(4, dir + "/missing.log"), 34);
    EXPECT_STREQ(op.get_error().get_message(), "Couldn't Rename Logfiles!\n");
}

TEST(DateText, TwoOrFourDigitYears) {
    struct tm when = {};
    // struct tm counts years from 1900 and months from 0, so 98 and 2 mean March 1998. With
    // tm_isdst at -1 mktime works out daylight saving itself, and 14:22 comes back in whatever
    // zone the test runs.
    when.tm_year = 98;
    when.tm_mon = 2;
    when.tm_mday = 1;
    when.tm_hour = 14;
    when.tm_min = 22;
    when.tm_isdst = -1;
    const time_t t = mktime(&when);
    test_operation op(nullptr, nullptr, OP_KIND_BACKUP);
    EXPECT_EQ(op.date_text(t), "03/01/98-14:22 ");
    op.set_reference_time(t, 1);
    EXPECT_EQ(op.date_text(t), "03/01/1998-14:22 ");
}

TEST(SummaryMessages, TenThenANoteThenNothing) {
    vorn_summary summary;
    test_operation op(nullptr, &summary, OP_KIND_BACKUP);
    std::string expected;
    // The newline ending a message is dropped before the detail follows in parentheses. The first
    // detail has 600 characters and is cut to 490; an empty one adds no parentheses.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(op.add_message(("vorn: cannot open file" + std::to_string(i) + "\n").c_str(),
                                 i == 1 ? std::string(600, 'x').c_str() : ""),
                  0);
        expected += "vorn: cannot open file" + std::to_string(i);
        if (i == 1) expected += " (" + std::string(490, 'x') + ")";
        expected += "\n";
    }
    // The eleventh message still returns 0, but the note goes in instead of its text. From the
    // twelfth on the call returns 1 and the entry stays as it is.
    EXPECT_EQ(op.add_message("eleventh", nullptr), 0);
    EXPECT_EQ(op.add_message("twelfth", nullptr), 1);
    EXPECT_EQ(op.add_message("thirteenth", nullptr), 1);
    EXPECT_EQ(details(summary), expected + "(More Messages Follow)\n");

    test_operation alone(nullptr, nullptr, OP_KIND_BACKUP);
    EXPECT_EQ(alone.add_message("no summary", nullptr), 1);
}

TEST(ListFiles, GoIntoTheJobDirectoryOrTheCatalogDirectory) {
    test_operation op(nullptr, nullptr, OP_KIND_BACKUP);
    op.set_catalog_prefix("restores");
    EXPECT_EQ(op.catalog_path("include_files.lst", false), "/usr/lib/vorn/lists/restores/include_files.lst");
    op.set_catalog_prefix(nullptr);
    EXPECT_EQ(op.catalog_path("include_files.lst", false), "/usr/lib/vorn/lists/include_files.lst");

    register_test_makers();
    sh("mkdir -p /usr/lib/vorn/lists");
    vdomain* d = domain_on(get_local_host_name(), "Home", {});
    vjob* job = vjob::get_vjob((get_local_host_name() + ":vjob/Nightly").c_str());
    job->set_vdomain(d);
    job->set_value(vjob::KEY_OPERATION, "BACKUP");
    std::unique_ptr<archop> made(archop::make(job, nullptr));
    ASSERT_TRUE(made);
    // No prefix was set here: the job's name, Nightly, became the directory. It exists afterwards
    // although the test made only its parent.
    EXPECT_EQ(made->catalog_path("backup_master.log", false), "/usr/lib/vorn/lists/Nightly/backup_master.log");
    struct stat st;
    EXPECT_EQ(stat("/usr/lib/vorn/lists/Nightly", &st), 0);
}

namespace {

// vorn.resmgr writes the record in a process of its own, so the resource is recached here to show
// the new settings. A failed update throws before the lookup.
resource* tape_resource(const std::string& name, const std::vector<std::string>& settings) {
    std::vector<std::string> argv{BIN + "vorn.resmgr", "-update", "tape", name};
    argv.insert(argv.end(), settings.begin(), settings.end());
    run_result r = run(argv);
    if (r.status != 0) throw std::runtime_error(r.err);
    resource* res = resource::get_resource("tape!" + name);
    res->recache_resource();
    return res;
}

}  // namespace

TEST(Changer, OnlyAPrimaryResourceWithAChangerServes) {
    const std::string host = get_local_host_name();
    run({BIN + "vorn.resmgr", "-update", "changer", "c1"});
    resource* lone = tape_resource("lone", {});
    resource* served = tape_resource("served", {"-assoc", host + ":c1", "dt0"});
    struct changer_case {
        resource* primary;
        resource* overflow;
        int result;
        const char* detail;
    } cases[] = {
        {served, lone, 55, "Changer Config Problem: : Overflow Resource Not Allowed\n"},
        {lone, nullptr, 55, "Changer Config Problem: : Primary Resource Has No Changer\n"},
        {served, nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        vorn_summary summary;
        test_operation op(nullptr, &summary, OP_KIND_BACKUP);
        op.set_use_changer();
        ASSERT_EQ(op.set_resource(c.primary, 0), 0);
        if (c.overflow) {
            ASSERT_EQ(op.set_resource(c.overflow, 1), 0);
        }
        EXPECT_EQ(op.perform(nullptr), c.result);
        EXPECT_EQ(details(summary), std::string(c.detail) + "Exit Status Is " + std::to_string(c.result) + "\n");
        // slots gets an entry when go() runs, so its size tells a refused run from one that went
        // ahead.
        EXPECT_EQ(op.slots.size(), c.result == 0 ? 1u : 0u);
    }
    vorn_summary summary;
    test_operation none(nullptr, &summary, OP_KIND_BACKUP);
    none.set_use_changer();
    EXPECT_EQ(none.perform(nullptr), 55);
    EXPECT_EQ(details(summary), "Changer Config Problem: : Primary Resource Not Specified\nExit Status Is 55\n");
}

TEST(Eject, UnloadsTheMediaOfBothSlots) {
    sh("mkdir -p /etc/vorntest/devices");
    write_file("/etc/vorntest/devices/e0", "VT_MEDIA=1\n");
    write_file("/etc/vorntest/devices/e1", "VT_MEDIA=1\n");
    test_operation op(nullptr, nullptr, OP_KIND_VERIFY);
    ASSERT_EQ(op.set_resource(tape_resource("e0", {}), 0), 0);
    ASSERT_EQ(op.set_resource(tape_resource("e1", {}), 1), 0);
    op.em();
    // The first drive is checked by the words logged for it, the second by its media flag going
    // from 1 to 0.
    EXPECT_EQ(read_file("/etc/vorntest/devices/e0.log"), "-U e0\n");
    EXPECT_EQ(read_file("/etc/vorntest/devices/e1"), "VT_MEDIA=0\n");
}
