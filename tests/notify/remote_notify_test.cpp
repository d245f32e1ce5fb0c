// A notifier of another machine: the message is made, sent and removed on
// that machine (test host beta).
#include <unistd.h>

#include "notify/notifier.h"
#include "notify_fixture.h"

namespace {

using notify_test::fixed_message;
using notify_test::Notify;

TEST_F(Notify, NotifierOfAnotherMachineSendsThere)
{
    vorntest::start_host("beta");
    // The command has to exist on beta, where it will run. It writes to fixed names, which is
    // enough because the single recipient makes one run.
    ASSERT_EQ(vorntest::on_host("beta", "mkdir -p /tmp/captured && printf '%s\\n' '#!/bin/sh' "
                                        "'for a in \"$@\"; do printf \"[%s]\\n\" \"$a\"; done > /tmp/captured/args' "
                                        "'cat > /tmp/captured/input' > /tmp/capture-input && chmod 755 /tmp/capture-input")
                  .status,
              0);
    notifier n;
    // The machine setting alone moves the work; the rest is set as for a local notifier.
    n.set_value(pconfig::KEY_MACH, "beta");
    n.set_value(notifier::KEY_PROGRAM, "|/tmp/capture-input %n");
    // The quote has to survive the way to the other host as well as the command line there.
    n.set_value(notifier::KEY_RECIPIENTS, "it's");
    fixed_message message;
    message.body = "made on beta\n";
    EXPECT_EQ(n.notify(message), 0);
    EXPECT_EQ(vorntest::on_host("beta", "cat /tmp/captured/args /tmp/captured/input").out, "[it's]\nmade on beta\n");
    EXPECT_EQ(vorntest::on_host("beta", "ls /tmp/vornnotify* 2>/dev/null").out, "") << "message file left on beta";
    // Composing here and copying the file over would leave the same result on beta, so both sides
    // are checked.
    EXPECT_EQ(vorntest::sh("ls /tmp/vornnotify* 2>/dev/null").out, "") << "message file made here";
    EXPECT_EQ(Notify::captured().size(), 0u) << "the command ran here";
}

}  // namespace
