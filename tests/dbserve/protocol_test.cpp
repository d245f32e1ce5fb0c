// vorn.dbserve's byte protocol, request and reply bytes written out.
#include <gtest/gtest.h>
#include <unistd.h>

#include "catalog/dbfs.h"
#include "testsupport.h"

using vorntest::run;

namespace {

const std::string SERVER = "/usr/lib/vorn/bin/vorn.dbserve";
// The server reports its own errors here, not in the reply stream. The exact comparisons below
// need the file to hold the message of the latest run alone.
const std::string ERRORS = "/usr/lib/vorn/system/tmp/dbserve.err";

// Wire items, written the long way so that the test does not share the
// code it checks.
std::string byte(int b) { return std::string(1, char(b)); }
// Four bytes, lowest first: 156 is 9C 00 00 00 and -5 is FB FF FF FF. The cast to unsigned keeps
// the shifts well defined for the negative lengths that the tests send.
std::string lng(int32_t v) {
    uint32_t u = uint32_t(v);
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
}
// The length counts the closing NUL, so "etc" travels as 4, the three letters and a zero byte, and
// an empty string has length 1.
std::string str(const std::string& s) { return lng(int32_t(s.size() + 1)) + s + std::string(1, '\0'); }

class Protocol : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so dir must stay above cat.
    // Googletest builds a new fixture object for each test, which gives each its own directory.
    std::string dir = vorntest::make_temp_dir();
    std::string cat = dir + "/cat";
    void SetUp() override { vorntest::sh("mkdir -p /usr/lib/vorn/system/tmp"); }
};

TEST_F(Protocol, PipelinedRequestsCostFewSystemCalls) {
    // A thousand puts sent at once: signal handling is set once, and the
    // replies go out together when no request is waiting, not one by one.
    const int count = 1000;
    // The client opens with 28. The server answers 27, a status byte and, when the catalog is
    // open, the record width, here the 4 from the command line.
    std::string in = byte(28), want = byte(27) + byte(0) + lng(4);
    // A record is sent without a length, since both sides know the width from the handshake:
    // "DATA" is exactly 4 bytes. A put is answered with a single status byte.
    for (int i = 0; i < count; ++i) {
        in += byte(16) + str("dir/f" + std::to_string(i)) + "DATA" + byte(1);
        want += byte(0);
    }
    in += byte(29);
    const std::string log = dir + "/calls";
    // The server itself, not the commands its start-up runs.
    auto r = run({"strace", "-qq", "-e", "trace=write,rt_sigaction", "-o", log, SERVER, "-create", "4", cat},
                 in);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
    const std::string calls = vorntest::read_file(log);
    auto occurrences = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = calls.find(what); at != std::string::npos; at = calls.find(what, at + 1)) ++n;
        return n;
    };
    // Work repeated for each request would show up about a thousand times, so these loose limits
    // catch it while leaving room for start-up and for replies flushed in several pieces.
    EXPECT_LT(occurrences("rt_sigaction("), 10u) << calls.substr(0, 2000);
    EXPECT_LT(occurrences("write("), 50u) << calls.substr(0, 2000);
}

TEST_F(Protocol, GoldenConversation) {
    // The whole conversation is sent in one piece. Items carry no separators, so one byte too many
    // or too few in a request shifts the meaning of all that follows. The get after the closing 29
    // must stay unanswered.
    const std::string in = byte(28) +
                           byte(16) + str("etc/passwd") + "ABCD" + byte(1) +  // put
                           byte(17) + str("etc/passwd") +                     // get
                           byte(17) + str("nope") +                           // get, missing
                           byte(27) + byte(28) + byte(31) +                   // ignored
                           byte(21) + str("etc") +                            // find
                           byte(25) + lng(1) + byte(1) +                      // next
                           byte(22) + lng(1) +                                // cursor_key
                           byte(23) + lng(1) +                                // cursor_path
                           byte(24) + lng(1) +                                // cursor_data
                           byte(25) + lng(1) + byte(1) +                      // next: end
                           byte(26) + lng(1) +                                // free_cursor
                           byte(19) + lng(3) + "abc" +                        // set_user_block
                           byte(20) +                                         // get_user_block
                           byte(19) + lng(0) +                                // empty block
                           byte(20) +                                         //
                           byte(30) + lng(156) + byte(1) +                    // get_entry with data
                           byte(30) + lng(156) + byte(0) +                    // without
                           byte(18) + str("/") +                              // the root: refused
                           byte(18) + str("etc/passwd") +                     // remove
                           byte(30) + lng(156) + byte(0) +                    // removed entry
                           byte(29) + byte(17) + str("never read");
    // Results come before their status byte. The missing key still sends a full record, here the
    // bytes left from the get before it, and only the 1 tells that it failed. The three ignored
    // bytes add nothing. After the removal entry 156 answers with 0, an empty name and status 1.
    const std::string want = byte(27) + byte(0) + lng(4) +
                             byte(0) +
                             "ABCD" + byte(0) +
                             "ABCD" + byte(1) +
                             lng(1) + byte(0) +
                             byte(0) +
                             str("passwd") + byte(0) +
                             str("/passwd") + byte(0) +
                             "ABCD" + byte(0) +
                             byte(1) +
                             byte(0) +
                             byte(0) +
                             lng(3) + "abc" + byte(0) +
                             byte(0) +
                             lng(0) + byte(0) +
                             "ABCD" + lng(82) + str("passwd") + byte(0) +
                             lng(82) + str("passwd") + byte(0) +
                             byte(1) +
                             byte(0) +
                             lng(0) + str("") + byte(1);
    auto r = run({SERVER, "-create", "4", cat}, in);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want);
    // The catalog is opened again directly to prove that the changes reached the disk: the leaf is
    // gone, but the directory etc, which the put created on the way, remains.
    dbfs_handle h;
    ASSERT_EQ(dbfs_open(cat, h), 0);
    EXPECT_EQ(dbfs_get(h, "etc/passwd", nullptr), 1);
    EXPECT_EQ(dbfs_get(h, "etc", nullptr), 0);
}

TEST_F(Protocol, HandshakeAndCommandLineFailures) {
    // The server sends its 27 before it reads the client's first byte, so even a refused client
    // sees that much. Status and width follow only after a proper 28.
    auto r = run({SERVER, "-create", "4", cat}, byte(29));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, byte(27));
    EXPECT_EQ(vorntest::read_file(ERRORS), "proto error: bad CSTART\n");

    r = run({SERVER, "-create", "4", cat}, "");
    EXPECT_EQ(r.status, 2);

    // Command line errors end the server with status 1 before any protocol byte is sent.
    r = run({SERVER}, byte(28));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(vorntest::read_file(ERRORS), "usage: " + SERVER + " dbname\n");
    EXPECT_EQ(run({SERVER, "-make", "4", cat}, byte(28)).status, 1);

    // A catalog that cannot be opened is reported inside the protocol, as status 1 without a
    // width, so the exit status is still 0.
    r = run({SERVER, dir + "/missing"}, byte(28) + byte(29));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, byte(27) + byte(1));

    r = run({SERVER, "-create", "512", cat}, byte(28) + byte(29));  // wider than a record can be
    EXPECT_EQ(r.out, byte(27) + byte(1));
}

// A request cut short or out of bounds closes the database without calling
// the operation (nor any request after it), and the server ends with status 0.
TEST_F(Protocol, BrokenRequests) {
    // A well-formed get placed after the broken request. Were it answered, a 4-byte record and a
    // status byte would follow the handshake, and the output comparison would fail.
    const std::string later = byte(17) + str("etc/passwd");
    // The cases that end early promise more than they send: length 11 for "etc/passwd" and its
    // NUL, but only 6 bytes follow. The others are complete and carry the later get, as their
    // lengths are what is wrong, or a final byte that is not NUL.
    struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"end of input inside a key", byte(16) + lng(11) + "etc/pa"},
        {"end of input inside a record", byte(16) + str("etc/passwd") + "AB"},
        {"end of input before the leaf flag", byte(16) + str("etc/passwd") + "ABCD"},
        {"end of input inside a user block", byte(19) + lng(10) + "abc"},
        {"negative key length", byte(16) + lng(-5) + "etc/passwd" + "ABCD" + byte(1) + later},
        {"zero key length", byte(16) + lng(0) + "ABCD" + byte(1) + later},
        {"key longer than the server's buffer", byte(16) + lng(20000) + std::string(20000, 'k') + "ABCD" + byte(1) + later},
        {"key without its NUL", byte(16) + lng(3) + "etc" + "ABCD" + byte(1) + later},
        {"negative user block length", byte(19) + lng(-1) + later},
        {"user block longer than a catalog holds", byte(19) + lng(70000) + std::string(70000, 'u') + later},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = run({SERVER, "-create", "4", cat}, byte(28) + c.request);
        EXPECT_EQ(r.status, 0);
        // The handshake is the entire output: a broken request does not even get an error status.
        EXPECT_EQ(r.out, byte(27) + byte(0) + lng(4));
        dbfs_handle h;
        ASSERT_EQ(dbfs_open(cat, h), 0);
        // A put would have stored this key and a user block request would have left a length above
        // 0, so these two checks cover both kinds of request in the list.
        EXPECT_EQ(dbfs_get(h, "etc/passwd", nullptr), 1);
        EXPECT_EQ(dbfs_user_block_length(h), 0u);
    }
}

TEST_F(Protocol, ServesArchiveCatalogNames) {
    dbfs_handle h;
    ASSERT_EQ(dbfs_create(cat, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_put(h, "etc/passwd", "PWPW", 1), 0);
    // Closing comes first so that the server opens a finished catalog, not one still held by this
    // process.
    ASSERT_EQ(dbfs_close(h), 0);
    // Without a label the keys are looked up from the catalog's root.
    auto r = run({SERVER, "localhost:archive(" + cat + ")"}, byte(28) + byte(17) + str("etc/passwd") + byte(29));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, byte(27) + byte(0) + lng(4) + "PWPW" + byte(0));
    r = run({SERVER, "-create", "4", "localhost:archive(" + cat + ")"}, byte(28) + byte(29));
    EXPECT_EQ(r.status, 44);  // archive catalogs are never created
}

TEST_F(Protocol, CatalogNameIsNotShellText) {
    // The server takes its name as one argument; nothing in it is run.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The name has no slash, so it is one valid file name despite its spaces, quotes and command
    // substitutions. The width of 0 used with it is accepted too and comes back in the handshake.
    std::string odd = "cat $(touch ran) `touch ran2` ';touch ran3'";
    auto r = run({SERVER, "-create", "0", odd}, byte(28) + byte(29));
    EXPECT_EQ(r.out, byte(27) + byte(0) + lng(0));
    EXPECT_EQ(access("ran", F_OK), -1);
    EXPECT_EQ(access("ran2", F_OK), -1);
    // A catalog under the literal name shows that the argument arrived whole, neither split at
    // spaces nor expanded.
    EXPECT_EQ(access(odd.c_str(), F_OK), 0);
}

}  // namespace
