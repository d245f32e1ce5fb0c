// Record directories, a plain message and a capturing command for the
// notifier and composer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base.h"
#include "notify/nmessage.h"
#include "local_records.h"
#include "testsupport.h"

namespace notify_test {

// A message of fixed text.
class fixed_message : public nmessage {
public:
    std::string body = "the body\n";
    std::string title = "BACKUP_PASS/VERIFY_PASS (alpha:nightly)";
    bool fail = false;
    int compose(std::string& path) override
    {
        if (fail || open_output(path) != 0)
            return 1;
        put_text(body);
        return close_output();
    }
    std::string subject() override { return title; }
};

// /tmp/capture writes its arguments, one per line between brackets, into
// /tmp/captured/<run>.args; /tmp/capture-input also what it reads from its
// standard input into <run>.input.
const char CAPTURE[] = "/tmp/capture";
const char CAPTURE_INPUT[] = "/tmp/capture-input";

class Notify : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"notifier", "defaults"});
        ASSERT_EQ(vorntest::sh("mkdir -p /tmp/captured").status, 0);
        const std::string args = "#!/bin/sh\n"
                                 "out=/tmp/captured/$(date +%s%N)-$$\n"
                                 "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.args\"\n";
        vorntest::write_file(CAPTURE, args, 0755);
        vorntest::write_file(CAPTURE_INPUT, args + "cat > \"$out.input\"\n", 0755);
    }
    static std::string record_file(const std::string& group_name) { return vorntest::user_record_file(group_name); }
    // The captured runs, oldest first: each run's arguments, then "|" and
    // its input.
    static std::vector<std::string> captured()
    {
        const vorntest::run_result r = vorntest::sh(
            "cd /tmp/captured && for f in $(ls *.args 2>/dev/null | sort); do "
            "cat \"$f\"; b=${f%.args}; if [ -e \"$b.input\" ]; then printf '|'; cat \"$b.input\"; fi; "
            "printf '\\036'; done");
        std::vector<std::string> runs;
        size_t from = 0;
        for (size_t at = r.out.find('\036'); at != std::string::npos; at = r.out.find('\036', from)) {
            runs.push_back(r.out.substr(from, at - from));
            from = at + 1;
        }
        return runs;
    }
    // The sandbox's host, as the records name it.
    static std::string host() { return get_local_host_name(); }
    static std::string log_text() { return vorntest::read_file("/usr/lib/vorn/lists/LogFile"); }
};

}  // namespace notify_test
