// The factory: the operation word chooses the class; the job, its sequence
// and its domain are loaded into the operation, in that order.
#include <gtest/gtest.h>

#include "archop_fixture.h"
#include <sys/stat.h>
#include <unistd.h>

#include "base/base.h"
#include "test_operation.h"

using namespace optest;
using namespace vorntest;

namespace {

// Links domain, sequence and job so that the factory can reach all three from the job alone. A
// null operation leaves the key untouched rather than clearing it.
vjob* job_for(const char* operation) {
    vdomain* d = domain_on(get_local_host_name(), "Home", {{"PCONFIG_DESC", "The home directories"}});
    vsequence* s = vsequence::get_vsequence((get_local_host_name() + ":vsequence/Weekly").c_str());
    s->set_vdomain(d);
    vjob* job = vjob::get_vjob((get_local_host_name() + ":vjob/Daily").c_str());
    job->set_vsequence(s);
    if (operation != nullptr) job->set_value(vjob::KEY_OPERATION, operation);
    return job;
}

}  // namespace

// VERIFY and LISTING share one kind, while the match is case-sensitive: "backup" yields a null
// pointer, as do the empty and the unset word.
TEST(Factory, TheOperationWordChoosesTheClass) {
    register_test_makers();
    const struct {
        const char* word;
        int kind;  // 0: nothing made
    } cases[] = {{"BACKUP", OP_KIND_BACKUP}, {"VERIFY", OP_KIND_VERIFY}, {"LISTING", OP_KIND_VERIFY},
                 {"RESTORE", OP_KIND_RESTORE}, {"backup", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        vjob* job = job_for(c.word);
        // Each row names the same job, and job_for skips the key for null, so the unset case has
        // to clear it explicitly.
        if (c.word == nullptr) job->set_value(vjob::KEY_OPERATION, nullptr);
        vorn_summary summary;
        std::unique_ptr<archop> op(archop::make(job, &summary));
        EXPECT_EQ(op ? op->get_op_kind() : 0, c.kind) << (c.word ? c.word : "(unset)");
    }
}

// The flags are spelled "yes", "YES" and "on" on purpose: each must load as 1. The media list must
// keep its uneven spacing, since it is compared as text.
TEST(Factory, LoadsJobSequenceAndDomain) {
    register_test_makers();
    vjob* job = job_for("BACKUP");
    job->set_value("VJOB_USE_CHANGER", "yes");
    job->set_value("VJOB_MEDIALIST", "3, 4 ,5");
    job->set_value(vjob::KEY_EXPECT_VOLS, "2");
    job->set_value(vjob::KEY_MEDIA_LOADED, "YES");
    job->set_value("VJOB_CATDISABLE", "on");
    vorn_summary summary;
    std::unique_ptr<archop> made(archop::make(job, &summary));
    ASSERT_TRUE(made);
    // The cast holds because the makers registered above build test_operation objects, which
    // record the order of the load calls in slots.
    auto* op = static_cast<test_operation*>(made.get());
    EXPECT_EQ(op->slots, (std::vector<std::string>{"load_job", "load_sequence", "load_domain"}));
    const std::string host = get_local_host_name();
    EXPECT_EQ(op->job_id_, host + ":Daily");
    EXPECT_EQ(op->sequence_id_, host + ":Weekly");
    EXPECT_EQ(op->domain_id_, host + ":Home");
    EXPECT_EQ(op->domain_desc_, "The home directories");
    EXPECT_EQ(op->domain_name_, "Home");
    EXPECT_EQ(op->use_changer_, 1);
    EXPECT_EQ(op->media_list_, "3, 4 ,5");
    EXPECT_EQ(op->expected_volumes_, 2);
    EXPECT_EQ(op->media_loaded_, 1);
    EXPECT_EQ(op->catalog_disabled_, 1);
    EXPECT_STREQ(op->get_machine(), host.c_str());
    EXPECT_EQ(summary.get_machine(), host);
    // The summary passed to make is filled as well: its machine and the operation kind of its
    // first entry come from the job.
    EXPECT_EQ(summary.get_entry(0).operation, OP_KIND_BACKUP);
}

// This maker replaces the BACKUP one with an operation whose load reports 1, and make must then
// return null instead of a half-loaded object. Tests needing the usual makers register them again
// first.
TEST(Factory, AFailingLoadMakesNothing) {
    archop::set_maker(archop::MAKE_BACKUP, [](vdomain* d, vorn_summary* s) -> archop* {
        auto* op = new test_operation(d, s, OP_KIND_BACKUP);
        op->load_result = 1;
        return op;
    });
    vorn_summary summary;
    EXPECT_EQ(archop::make(job_for("BACKUP"), &summary), nullptr);
}

TEST(Factory, VolumePipesComeAndGoWithTheOperation) {
    std::string read_pipe, write_pipe;
    // The directory must exist before the constructor runs, because creating a FIFO does not
    // create its parent directories.
    sh("mkdir -p /usr/lib/vorn/system/pipes");
    {
        // The inner block ends the operation's life before the last two checks, so the paths are
        // copied out first. They contain the process id: process 4321 gets 4321.r, and two
        // operations alive in one process would share that name.
        test_operation op(nullptr, nullptr, OP_KIND_BACKUP);
        read_pipe = op.rpipe_path_;
        write_pipe = op.wpipe_path_;
        EXPECT_EQ(read_pipe, "/usr/lib/vorn/system/pipes/" + std::to_string(getpid()) + ".r");
        struct stat st;
        ASSERT_EQ(stat(read_pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(stat(write_pipe.c_str(), &st), 0);
    }
    // A nonzero result from access means the name is gone, so the destructor has to unlink both
    // pipes.
    EXPECT_NE(access(read_pipe.c_str(), F_OK), 0);
    EXPECT_NE(access(write_pipe.c_str(), F_OK), 0);
}
