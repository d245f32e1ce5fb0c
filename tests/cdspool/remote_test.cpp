// The spooler on test host beta, driven from this machine: every call is
// forwarded to beta, where the pipe, the spooler and the recorder are.
#include <unistd.h>

#include "base/shellquote.h"
#include "spool_fixture.h"

using namespace spooltest;
using vorntest::on_host;

namespace {

TEST(SpoolRemote, WriteACdOnBeta) {
    init_base_config();
    vorntest::start_host("beta");
    writer w;
    w.machine = "beta";
    w.wcmd = "xorrecord dev=stdio:/tmp/cd.img -waiti -";
    save(w);
    ASSERT_EQ(on_host("beta", "head -c 1200000 /dev/urandom > /tmp/stream").status, 0);

    answer a = spool("-N beta:cd0 beta:/tmp/spool 3 0");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a["CDS_PIPE"], "beta:/tmp/spool");
    EXPECT_EQ(on_host("beta", "test -p /tmp/spool && test -s /tmp/spool.dat").status, 0);
    EXPECT_EQ(access("/tmp/spool", F_OK), -1);  // nothing of it here

    a = spool("-e beta:/tmp/spool");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(on_host("beta", "cat /tmp/stream > /tmp/spool").status, 0);
    a = spool("-w beta:/tmp/spool");
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a["CDS_TOTRECV"], "1171");  // the totals come back through the forwarding
    EXPECT_EQ(a["CDS_MESSAGE"], "");
    a = spool("-t beta:/tmp/spool");
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(on_host("beta", "cmp -n 1200000 /tmp/stream /tmp/cd.img").status, 0);
    EXPECT_NE(on_host("beta", "ls /tmp/spool /tmp/spool.dat /tmp/spool.lck").status, 0);

    // A recorder fault on beta comes back with its code.
    w.wcmd = "head -c 70000 >/dev/null; exit 3";
    save(w);
    ASSERT_EQ(spool("-N beta:cd0 beta:/tmp/spool 3 0").status, 0);
    ASSERT_EQ(spool("-e beta:/tmp/spool").status, 0);
    on_host("beta", "cat /tmp/stream > /tmp/spool");
    a = spool("-w beta:/tmp/spool");
    EXPECT_EQ(a.status, 3);
    EXPECT_EQ(a["CDS_MESSAGE"], "Recording Program Reported Error 3 While Writing");
    EXPECT_EQ(spool("-t beta:/tmp/spool").status, 0);

    // The arguments reach beta's spooler as they were written: the pipe
    // gets exactly this name.
    const std::string odd = "beta:/tmp/sp ool $(touch ran) `touch ran2`';x";
    a = spool("-N beta:cd0 " + shell_quote(odd) + " 3 0");
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a["CDS_PIPE"], odd);
    EXPECT_EQ(on_host("beta", "test -p " + shell_quote(odd.substr(5))).status, 0);
    EXPECT_EQ(spool("-t " + shell_quote(odd)).status, 0);
    // A failed creation there is its failure here.
    a = spool("-N beta:cd0 beta:/tmp/no/such/dir/p 3 0");
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a["CDS_PIPE"], "(none)");
}

}  // namespace
