// The progress callback, fed the events of an archive operation directly:
// what it shows, what it puts into the job's status channel, and how it
// answers questions and medium requests in each ask mode.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "job/vjob.h"
#include "logger/logger.h"
#include "mailprint.h"
#include "nexus/async_nexus.h"
#include "nightly_fixture.h"

namespace {

using nightly_test::Nightly;
using testing::HasSubstr;
using testing::Not;

// Events are built by hand and passed to nightly_cb, whose effects show in four places: its return
// value, the fields it writes back into the event, the captured output, and the record of the
// status channel. The modes in the_nightly and the callback's counters outlive a call, so the
// events of a test form a sequence, and a case that must start anew resets the counters. Terminal
// answers come from a file put in place of standard input. For background requests a forked child
// plays the operator, while the callback blocks in the test process.
class Callback : public Nightly {
protected:
    void SetUp() override
    {
        Nightly::SetUp();
        the_nightly.job = vjob::get_vjob("nightly_master");
        // The channel goes by this name and not by the job's: the tests look for asyncn/nightly,
        // although the job is nightly_master.
        the_nightly.job->set_value("VJOB_ALTNAME", "nightly");
    }

    // Standard input of the callback from here on.
    static void set_input(const std::string& text)
    {
        vorntest::write_file("/tmp/callback.input", text);
        // Reopening stdin drops what the previous case left unread. The new text then serves all
        // later calls until the next set_input, and after its last line the callback sees the end
        // of the input.
        ASSERT_NE(freopen("/tmp/callback.input", "r", stdin), nullptr);
    }

    struct outcome {
        int result = 0;
        std::string out, err;
    };
    // The event is taken by reference because the callback answers in it, for example in loaded.
    // The result is only the return value, which can be 0 although no medium was loaded.
    static outcome call(op_event& event)
    {
        outcome o;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        o.result = nightly_cb(&event);
        // Output still held in the stdio buffer has to get out while the capture is active, or it
        // would be missing from the compared text.
        fflush(stdout);
        o.out = testing::internal::GetCapturedStdout();
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }

    // The event stores a pointer to the caller's file, so that object must outlive the event, and
    // a second event built on it overwrites the first one's name. A done of 0 stands for a file
    // that has only begun.
    static op_event file_event(int code, op_file_info& file, const char* name, int done = 1)
    {
        op_event e;
        e.code = code;
        snprintf(file.name, sizeof file.name, "%s", name);
        file.done = done;
        e.file = &file;
        return e;
    }

    // Exactly one of the two request flags is set. A repeat above 0 marks a request made again for
    // the same volume. The code is the one of a backup; tests that need a verify change it to 2
    // afterwards.
    static op_event medium_request(int volume, bool first, int repeat = 0)
    {
        op_event e;
        e.code = 1;
        e.first_volume_request = first ? 1 : 0;
        e.next_volume_request = first ? 0 : 1;
        e.request_count = repeat;
        e.volume_number = volume;
        snprintf(e.resource_names, sizeof e.resource_names, "%s", "alpha:tape!vt0");
        return e;
    }

    static op_event run_begins()
    {
        op_event e;
        e.code = EVENT_RUN_BEGINS;
        return e;
    }

    static std::string channel() { return record("asyncn/nightly"); }

    // Calls the callback with the medium request e while an operator, in a
    // child, waits for the request in the channel (with its pipe there) and
    // then acts on the channel: act's result is the child's exit status,
    // which must be 0.
    static outcome request_answered(op_event& e, const std::function<int(async_nexus*)>& act)
    {
        // The operator is the child and the callback stays in the parent, because what the
        // callback changes in the event and the counters would be lost with a child process.
        const pid_t operator_pid = fork();
        if (operator_pid == 0) {
            alarm(240);
            struct stat pipe {};
            if (!vorntest::eventually(
                    [&] {
                        // Both are needed: the flag says that the question is in the record, and
                        // the pipe is the way the answer will take.
                        return channel().find("ASYNCN_NOTIFYRQ=YES\n") != std::string::npos &&
                               stat("/usr/lib/vorn/system/pipes/nightly.wpipe", &pipe) == 0;
                    },
                    240))
                _exit(2);
            _exit(act(async_nexus::get_async_nexus("nightly")));
        }
        EXPECT_GT(operator_pid, 0);
        // Blocks until the operator has acted, so the wait for the child comes after it. A child
        // that never saw the request leaves with 2, and one killed by its alarm shows as -1 below.
        const outcome o = call(e);
        int status = 0;
        waitpid(operator_pid, &status, 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the operator acted";
        return o;
    }
};

TEST_F(Callback, FilesAreShownByTheDisplayMode)
{
    op_file_info file;
    // In status mode a line appears for the first file and then after every 64 more: 130 files
    // show 1, 65 and 129, while 64 files show just the first. The carriage return lets each line
    // overwrite the one before. Files are counted in every display mode, even when nothing is
    // shown.
    struct {
        int display;
        int code;
        int files;
        std::string shown;
    } cases[] = {
        {DISPLAY_FILES, 1, 2, "a /etc/passwd\na /etc/passwd\n"},
        {DISPLAY_FILES, 2, 1, "V /etc/passwd\n"},
        {DISPLAY_FILES, 34, 1, "  /etc/passwd\n"},
        {DISPLAY_STATUS, 1, 130,
         "[a 1 Files]                     \r[a 65 Files]                     \r[a 129 Files]                     \r"},
        {DISPLAY_STATUS, 2, 64, "[V 1 Files]                     \r"},
        {DISPLAY_NONE, 1, 200, ""},
    };
    for (const auto& c : cases) {
        // The counter goes on from call to call. Without the reset, the status case of 64 files
        // would start at 131 and show its lines at other numbers.
        reset_callback_counters();
        the_nightly.display_mode = c.display;
        std::string shown;
        for (int i = 0; i < c.files; ++i) {
            op_event e = file_event(c.code, file, "/etc/passwd");
            const outcome o = call(e);
            EXPECT_EQ(o.result, 0);
            shown += o.out;
        }
        EXPECT_EQ(shown, c.shown) << "display " << c.display << ", code " << c.code;
        EXPECT_EQ(callback_counters().file_count, c.files);
    }
    // A large file that begins is no file yet; a message is shown in brackets.
    reset_callback_counters();
    the_nightly.display_mode = DISPLAY_FILES;
    op_event begins = file_event(1, file, "/var/big", 0);
    EXPECT_EQ(call(begins).out, "");
    EXPECT_EQ(callback_counters().file_count, 0);
    op_message text;
    snprintf(text.text, sizeof text.text, "%s", "TapeAlert(tm) Message From alpha:vt0:\nClean now");
    op_event alert;
    alert.code = EVENT_TAPEALERT;
    alert.message = &text;
    EXPECT_EQ(call(alert).out, "[TapeAlert(tm) Message From alpha:vt0:\nClean now]\n");
}

TEST_F(Callback, StatusTextsAndEveryThousandTwentyFourthFileReachTheChannel)
{
    op_message text;
    snprintf(text.text, sizeof text.text, "%s", "Data Transfer In Progress");
    op_event status;
    status.code = EVENT_STATUS;
    status.message = &text;
    EXPECT_EQ(call(status).result, 0);
    EXPECT_THAT(channel(), HasSubstr("ASYNCN_STATUS=\"Data Transfer In Progress\"\n"));
    EXPECT_THAT(channel(), HasSubstr("ASYNCN_NOTIFYRQ=NO\n"));

    op_file_info file;
    // This event carries a size but no file. It must not count as a file, or the text would
    // already appear after the 1023 files below; its size turns up in the text of the 1024th.
    op_event sized;
    sized.code = 1;
    sized.volume_kb = 700000;
    call(sized);
    for (int i = 1; i <= 1023; ++i) {
        op_event e = file_event(1, file, "/home/f");
        nightly_cb(&e);
    }
    EXPECT_THAT(channel(), Not(HasSubstr("Proceeding"))) << "the 1023rd file leaves the channel alone";
    op_event e = file_event(1, file, "/home/f");
    call(e);
    EXPECT_THAT(channel(), HasSubstr("ASYNCN_STATUS=\"Backup Proceeding, 1024 Files 700000K\"\n"));

    // A new run of the archiver counts from 0 and forgets the size.
    op_event begins = run_begins();
    call(begins);
    // Had the count gone on from the first run, these files would end at 2048, and the text would
    // not say 1024.
    for (int i = 1; i <= 1024; ++i) {
        op_event v = file_event(2, file, "/home/f");
        nightly_cb(&v);
    }
    EXPECT_THAT(channel(), HasSubstr("ASYNCN_STATUS=\"Verify Proceeding, 1024 Files\"\n"));
}

TEST_F(Callback, QuestionsInEveryAskMode)
{
    // The choices are numbered from 1 on the screen but from 0 in the answer: typing 2 gives 1.
    // NEVER and BG take the preset without a prompt, and NEVER explains itself only when a display
    // mode is on. In the BG case the input would lead to the same answer as the preset, so it is
    // the empty output that shows nobody was asked.
    struct {
        int ask;
        int display;
        std::string input;
        int preset;
        int answer;
        std::string out;  // standard output, exactly
        std::string err;  // standard error, exactly
    } cases[] = {
        {ASK_NEVER, DISPLAY_STATUS, "", 1, 1, "",
         "Answering 'Abort' to question:\n'Continue anyway?'\nbecause of -zASK_MODE=NEVER\n"},
        {ASK_NEVER, DISPLAY_NONE, "", 0, 0, "", ""},
        {ASK_BG, DISPLAY_STATUS, "2\n", 1, 1, "", ""},
        {ASK_ANY, DISPLAY_NONE, "2\n", 0, 1, "Continue anyway?\n1. Continue\n2. Abort\nSelection? ", ""},
        {ASK_LESS, DISPLAY_NONE, "1\n", 1, 0, "Continue anyway?\n1. Continue\n2. Abort\nSelection? ", ""},
        {ASK_ANY, DISPLAY_NONE, "3\nword\n2\n", 0, 1,
         "Continue anyway?\n1. Continue\n2. Abort\nSelection? Invalid answer.  Please choose 1 or 2\n"
         "Continue anyway?\n1. Continue\n2. Abort\nSelection? Invalid answer.  Please choose 1 or 2\n"
         "Continue anyway?\n1. Continue\n2. Abort\nSelection? ",
         ""},
        // Nobody left to answer: the preset, after one question.
        {ASK_ANY, DISPLAY_NONE, "", 1, 1, "Continue anyway?\n1. Continue\n2. Abort\nSelection? ", ""},
        {ASK_LESS, DISPLAY_NONE, "7\n", 1, 1,
         "Continue anyway?\n1. Continue\n2. Abort\nSelection? Invalid answer.  Please choose 1 or 2\n"
         "Continue anyway?\n1. Continue\n2. Abort\nSelection? ",
         ""},
    };
    for (const auto& c : cases) {
        the_nightly.ask_mode = c.ask;
        the_nightly.display_mode = c.display;
        set_input(c.input);
        op_question q;
        q.text = "Continue anyway?";
        q.first = "Continue";
        q.second = "Abort";
        q.preset = c.preset;
        // A value that is neither choice, so a callback that leaves the answer untouched fails the
        // comparison.
        q.answer = -1;
        op_event e;
        e.code = 2;
        e.question = &q;
        const outcome o = call(e);
        const std::string where = "ask mode " + std::to_string(c.ask) + ", input '" + c.input + "'";
        EXPECT_EQ(o.result, 0) << where;
        EXPECT_EQ(q.answer, c.answer) << where;
        EXPECT_EQ(o.out, c.out) << where;
        EXPECT_EQ(o.err, c.err) << where;
    }
}

TEST_F(Callback, MediumRequestsOnTheTerminalAndUnderNever)
{
    // The volume to remove is the requested one less 1: a request for 3 names 2. Volume 1 has none
    // before it, so its prompt asks only to insert it again.
    const std::string prompt3 = "PLEASE REMOVE VOLUME: 2\nINSERT VOLUME: 3 AND TYPE \"y\" WHEN READY!\n: ";
    const std::string prompt1 = "RE-INSERT VOLUME: 1 AND TYPE \"y\" WHEN READY!\n: ";
    // A refusal and a failure differ: n, Q or the end of the input give result 0 with nothing
    // loaded, while NEVER gives result 1. Text that is neither a yes nor a no, an empty line
    // included, repeats the prompt, so "maybe", an empty line and "Q" make three prompts.
    struct {
        int ask;
        int display;
        int volume;
        std::string input;
        int result;
        int loaded;
        std::string out, err;
    } cases[] = {
        {ASK_ANY, DISPLAY_STATUS, 3, "y\n", 0, 1, prompt3 + "Processing Next Volume....\n", ""},
        {ASK_ANY, DISPLAY_NONE, 3, "Yes\n", 0, 1, prompt3, ""},
        {ASK_LESS, DISPLAY_NONE, 1, "n\n", 0, 0, prompt1, ""},
        {ASK_ANY, DISPLAY_NONE, 1, "maybe\n\nQ\n", 0, 0, prompt1 + prompt1 + prompt1, ""},
        // The end of the input: not loaded, after one prompt.
        {ASK_ANY, DISPLAY_NONE, 3, "", 0, 0, prompt3, ""},
        {ASK_NEVER, DISPLAY_STATUS, 2, "y\n", 1, 0, "", "Failing new volume request for -zASK_MODE=NEVER\n"},
        {ASK_NEVER, DISPLAY_NONE, 2, "y\n", 1, 0, "", ""},
    };
    for (const auto& c : cases) {
        the_nightly.ask_mode = c.ask;
        the_nightly.display_mode = c.display;
        set_input(c.input);
        op_event e = medium_request(c.volume, false);
        // Neither 0 nor 1, so the callback has to write the field itself in every case.
        e.loaded = 7;
        const outcome o = call(e);
        const std::string where = "ask mode " + std::to_string(c.ask) + ", input '" + c.input + "'";
        EXPECT_EQ(o.result, c.result) << where;
        EXPECT_EQ(e.loaded, c.loaded) << where;
        EXPECT_EQ(o.out, c.out) << where;
        EXPECT_EQ(o.err, c.err) << where;
    }
    the_logger.flush();
}

TEST_F(Callback, TheFirstMediumOfARunIsTheOneInTheDrive)
{
    the_nightly.ask_mode = ASK_ANY;
    the_nightly.display_mode = DISPLAY_STATUS;
    // With no input, any prompt would end as not loaded. A loaded of 1 below therefore means that
    // the medium was accepted without asking.
    set_input("");
    op_event begins = run_begins();
    call(begins);
    op_event first = medium_request(1, true);
    outcome o = call(first);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(first.loaded, 1);
    EXPECT_EQ(o.out, "") << "nobody is asked";

    op_event again = medium_request(1, true, 1);
    // Set to 1 beforehand, so that the 0 expected below must come from the callback. The second
    // request for the first volume fails without a prompt, yet the return value stays 0.
    again.loaded = 1;
    o = call(again);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(again.loaded, 0);
    EXPECT_EQ(o.out, "Requested First Volume Twice -- Failing\n");

    // A backup on one volume leaves it for the verify ...
    reset_callback_counters();
    call(begins);
    op_event only = medium_request(1, true);
    call(only);
    op_event verify_begins = run_begins();
    call(verify_begins);
    op_event verify_first = medium_request(1, true);
    verify_first.code = 2;
    o = call(verify_first);
    EXPECT_EQ(verify_first.loaded, 1);
    EXPECT_EQ(o.out, "");

    // ... a backup on three volumes makes the verify ask for the first.
    reset_callback_counters();
    call(begins);
    op_event one = medium_request(1, true);
    call(one);
    // Three answers for three prompts: volume 2, volume 3, and the verify's request for volume 1
    // further down. They are read from the same input across separate calls, so the order of the
    // calls matters.
    set_input("y\ny\ny\n");
    for (int volume : {2, 3}) {
        op_event next = medium_request(volume, false);
        call(next);
        EXPECT_EQ(next.loaded, 1);
    }
    call(verify_begins);
    op_event back_to_first = medium_request(1, true);
    back_to_first.code = 2;
    o = call(back_to_first);
    EXPECT_EQ(back_to_first.loaded, 1);
    EXPECT_EQ(o.out, "RE-INSERT VOLUME: 1 AND TYPE \"y\" WHEN READY!\n: Processing Next Volume....\n");
    the_logger.flush();
    // The log has a single dash where the terminal text has two, so this finds the logged line of
    // the repeated request at the start of the test.
    EXPECT_THAT(log_text(), HasSubstr("Requested First Volume Twice - Failing"));
}

// Ask mode BG: the request is mailed, put into the status channel, and the
// answer an operator gives there is the callback's.
TEST_F(Callback, InTheBackgroundTheOperatorAnswersThroughTheChannel)
{
    vorntest::start_mail({"root", "ops"});
    the_nightly.ask_mode = ASK_BG;
    FILE* progress = fopen("/tmp/progress.log", "w");
    ASSERT_NE(progress, nullptr);
    // Without buffering, each line is in the file as soon as it is logged, and the child forked
    // for the operator inherits no pending text.
    setvbuf(progress, nullptr, _IONBF, 0);
    the_logger.set_echo_stream(progress);
    const std::string question = "Please Insert Volume 2 into alpha:tape!vt0 for Backup";

    // MAILTO decides the recipient when it is set, so root gets the mail in the first case
    // although MAILFAIL names ops. An empty MAILTO falls back to MAILFAIL. With neither, no mail
    // goes out, but the question is still put into the channel and can be answered.
    struct {
        const char* mailto;
        const char* mailfail;
        bool yes;
        const char* mailbox;  // nullptr: no mail
    } cases[] = {
        {"root", "ops", true, "root"},
        {"", "ops", false, "ops"},
        {nullptr, nullptr, true, nullptr},
    };
    size_t mails_root = 0, mails_ops = 0;
    for (const auto& c : cases) {
        the_nightly.job->set_value("MAILTO", c.mailto);
        the_nightly.job->set_value("MAILFAIL", c.mailfail);
        // The question of the case before stays up once answered (until the
        // next status): the channel shows a plain status again, so that the
        // operator answers this case's question, not that one.
        async_nexus* between = async_nexus::get_async_nexus("nightly");
        ASSERT_EQ(between->publish_status("Data Transfer In Progress"), 0);
        pconfig::free_pconfig(between);
        op_event e = medium_request(2, false);
        const outcome o = request_answered(e, [&](async_nexus* n) { return n->answer(c.yes) == 0 ? 0 : 1; });
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(e.loaded, c.yes ? 1 : 0);
        EXPECT_EQ(o.out, "");
        const std::string record_text = channel();
        EXPECT_THAT(record_text, HasSubstr("ASYNCN_STATUS=\"" + question + "\"\n"));
        EXPECT_THAT(record_text, HasSubstr("ASYNCN_YESOPTION=\"Continue (Media Ready)\"\n"));
        EXPECT_THAT(record_text, HasSubstr("ASYNCN_NOOPTION=Abort\n"));
        if (c.mailbox != nullptr) {
            // A mailbox keeps its earlier mails, so the wait is for the total expected so far, and
            // the newest mail is the last one.
            const size_t count = std::string(c.mailbox) == "root" ? ++mails_root : ++mails_ops;
            const std::vector<std::string> mail = vorntest::wait_for_mail(c.mailbox, count);
            ASSERT_EQ(mail.size(), count) << c.mailbox;
            EXPECT_THAT(mail.back(), HasSubstr("\nSubject: Vornsafe: NEW MEDIUM REQUEST\n"));
            EXPECT_THAT(mail.back(), HasSubstr("Please Insert Volume 2 into alpha:tape!vt0 and Continue\n"));
        }
    }
    // Once delivery has settled, one mail in each box shows that the third case sent none and that
    // no request was mailed twice.
    vorntest::wait_mail_settled();
    EXPECT_EQ(vorntest::mbox_messages("root").size(), 1u);
    EXPECT_EQ(vorntest::mbox_messages("ops").size(), 1u);
    // The logger must let go of the stream before it is closed, or later messages would be written
    // to a closed FILE.
    the_logger.set_echo_stream(nullptr);
    fclose(progress);
    const std::string lines = vorntest::read_file("/tmp/progress.log");
    for (const char* line : {"Handling New Medium Request", "Notifying User For Intervention",
                             "Waiting For User Intervention", "User Loaded Medium - Continuing",
                             "User Did NOT Load Medium"})
        EXPECT_THAT(lines, HasSubstr(line));
}

// Only the notification byte answers: another byte in the channel leaves
// the medium not loaded, whatever the record says.
TEST_F(Callback, AByteThatIsNoAnswerLoadsNoMedium)
{
    the_nightly.ask_mode = ASK_BG;
    the_nightly.job->set_value("MAILTO", "");
    the_nightly.job->set_value("MAILFAIL", "");
    op_event e = medium_request(2, false);
    const outcome o = request_answered(e, [](async_nexus* n) {
        n->refresh();
        // The operator stores a yes in the record but then sends the byte S through the pipe. If
        // the callback trusted the record alone, it would report the medium as loaded.
        n->set_value(async_nexus::KEY_NOTIFYVL, "YES");
        if (n->save() != 0)
            return 3;
        return vorntest::sh("/usr/lib/vorn/bin/vorn.uci -wpipe " + n->get_wpipe() + " S").status == 0 ? 0 : 1;
    });
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(e.loaded, 0);
    // The yes is still in the record afterwards, so the 0 in loaded comes from the byte and not
    // from a value that was lost.
    EXPECT_THAT(channel(), HasSubstr("ASYNCN_NOTIFYVL=YES\n"));
}

}  // namespace
