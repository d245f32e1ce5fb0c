// Volume changes: the switch command, the pipes and their directory, one
// volume request from its byte to its answer, loading media through the
// changer from the media list (and refusing slot names that are no slot
// names) or by hand through the callback, and the bounded Retry loop.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "base/base.h"
#include "config/pconfig.h"
#include "logger/logger.h"
#include "volume/volume.h"
#include "volume_fixture.h"

using namespace runtest;
using namespace voltest;
using namespace vorntest;

namespace {

const std::string PIPES = "/usr/lib/vorn/system/pipes";

// get_detail() may give a null pointer, from which no std::string can be made, so a missing detail
// becomes the empty string and compares like any other text.
std::string detail_of(test_leaf& op) { return op.error().get_detail() ? op.error().get_detail() : ""; }

// Every test here starts with the pipe and list directories in place and an empty recorder. The
// suites below derive from it, so an override of SetUp has to call this one.
class Volume : public ::testing::Test {
protected:
    void SetUp() override {
        sh("mkdir -p " + PIPES + " /usr/lib/vorn/lists");
        // A fresh recorder drops the events and also the answer set by an earlier test. That
        // matters because several answers capture local variables of their test by reference.
        the_recorder() = recorder{};
    }
};

}  // namespace

// The pipe names carry the process id, so the expected text is built from getpid(). Clearing
// rpipe_path_ alone is enough to drop the whole -p part, although wpipe_path_ is left as it was.
TEST_F(Volume, TheSwitchCommandNamesThePipesOrStopsWithout) {
    test_leaf op(OP_KIND_BACKUP);
    pconfig* env = op.get_env();
    op.set_switch_vol_cmd(env);
    const std::string host = get_local_host_name();
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(std::string(env->get_value("SWITCH_VOL_CMD")), "/usr/lib/vorn/bin/vorn.switchvol -s -p " + host + ":" +
                                                                 PIPES + "/" + pid + ".r " + PIPES + "/" + pid + ".w");
    op.rpipe_path_.clear();
    op.set_switch_vol_cmd(env);
    EXPECT_EQ(std::string(env->get_value("SWITCH_VOL_CMD")), "/usr/lib/vorn/bin/vorn.switchvol -s");
}

// The pipes say "the next volume is in place": they are made only where no
// other user can put a file under their names.
TEST_F(Volume, PipesAreMadeOnlyInADirectoryOfTheirOwn) {
    // Modes 0755 and 1777 are accepted; 0777 and 0775 let others write without the sticky bit and
    // are refused. A missing directory is made by the operation, and a symbolic link is refused
    // even though it leads to a real directory.
    struct dir_case {
        const char* setup;
        bool made;
    } cases[] = {
        {"chmod 0755 " "/usr/lib/vorn/system/pipes", true},
        {"chmod 1777 " "/usr/lib/vorn/system/pipes", true},
        {"chmod 0777 " "/usr/lib/vorn/system/pipes", false},
        {"chmod 0775 " "/usr/lib/vorn/system/pipes", false},
        {"rm -rf /usr/lib/vorn/system/pipes", true},
        {"rm -rf /usr/lib/vorn/system/pipes && mkdir -p /tmp/elsewhere && "
         "ln -s /tmp/elsewhere /usr/lib/vorn/system/pipes", false},
    };
    for (const auto& c : cases) {
        // Each case starts from a new directory. After a link case this removes the link and not
        // what it points to.
        sh("rm -rf " + PIPES + " && mkdir -p " + PIPES);
        ASSERT_EQ(sh(c.setup).status, 0) << c.setup;
        // The pipes are made while the operation is constructed, so the directory has to be set up
        // before this line.
        test_leaf op(OP_KIND_BACKUP);
        // An empty rpipe_path_ is how an operation shows that it has no pipes.
        EXPECT_EQ(!op.rpipe_path_.empty(), c.made) << c.setup;
        struct stat st;
        if (c.made) {
            // lstat looks at the name itself; with stat a link to a directory would pass as a
            // directory.
            ASSERT_EQ(lstat(PIPES.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.setup;
            ASSERT_EQ(stat(op.rpipe_path_.c_str(), &st), 0) << c.setup;
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        // Nothing may have been made through the link. Checking in every case does no harm, since
        // the name is missing there as well.
        EXPECT_NE(access(("/tmp/elsewhere/" + std::to_string(getpid()) + ".r").c_str(), F_OK), 0);
    }
    sh("rm -rf " + PIPES + " && mkdir -p " + PIPES);
    struct stat st;
    sh("rm -rf " + PIPES);
    test_leaf op(OP_KIND_BACKUP);
    ASSERT_EQ(stat(PIPES.c_str(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits, so the mode must be exactly 0700 and not
    // merely contain it.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A file put in place of a pipe after it was made is not opened as one.
TEST_F(Volume, OpeningRefusesWhatIsNoLongerAPipe) {
    test_leaf op(OP_KIND_BACKUP);
    op.begin_run(record_event);
    // Only the file goes; rpipe_path_ keeps its name, so open_pipes still tries that path and
    // meets the regular file written next.
    unlink(op.rpipe_path_.c_str());
    write_file(op.rpipe_path_, "S");
    EXPECT_EQ(op.open_pipes(), 1);
    // 22 is EINVAL on Linux. Both descriptors must stay at -1, so that a refusal of one pipe does
    // not leave the other open.
    EXPECT_EQ(op.error_text(), "Cannot Open Read-Volume Pipe (22)");
    EXPECT_EQ(op.rpipe_fd_, -1);
    EXPECT_EQ(op.wpipe_fd_, -1);
}

namespace {

// One volume request: how the callback, the media and the archiver behave, and what must come back
// through deliver_event, the answer pipe and the error text.
struct request_case {
    const char* name;
    int callback_result;   // to the volume request
    bool refuse_media;     // validation refuses every medium
    bool archiver_gone;    // every writer of the output has gone
    int result;
    int answer;            // byte in the answer pipe, -1 none
    int validations;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const request_case& c, std::ostream* os) { *os << c.name; }

class Requests : public Volume, public ::testing::WithParamInterface<request_case> {};

}  // namespace

// The test plays the archiver at both pipes: it puts in the request byte, delivers the event and
// takes out the answer byte.
TEST_P(Requests, FromTheByteToTheAnswer) {
    const request_case& c = GetParam();
    // callback_result is returned only for events that loading_operator does not answer itself.
    // The volume request is one of these; load requests and questions are answered with 0.
    the_recorder().answer = [&](op_event* e) { return loading_operator(e, c.callback_result); };
    test_leaf op(OP_KIND_BACKUP);
    ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
    op.on_validate = [&](test_leaf&, int) { return c.refuse_media ? 1 : 0; };
    op.begin_run(record_event);
    op.volume_count_ = 1;
    // The pipes have to be open before put_byte: a non-blocking open for writing fails on a pipe
    // without a reader, and put_byte would then write nothing and say nothing.
    ASSERT_EQ(op.open_pipes(), 0);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    op.output_fd_ = output[0];
    // With its only write end closed, output[0] is at end of file. No request byte is sent in this
    // case, so the end of the output is the only sign the operation can get.
    if (c.archiver_gone)
        close(output[1]);
    else
        put_byte(op.rpipe_path_, 'N');
    op_event request;
    request.code = EVENT_STATUS;
    request.volume_request = 1;
    EXPECT_EQ(op.deliver_event(&request), c.result);
    // Read before close_pipes, because the bytes waiting in a pipe are lost once its last
    // descriptor is closed.
    EXPECT_EQ(byte_in(op.wpipe_path_), c.answer);
    EXPECT_EQ(op.count("validate_medium"), c.validations);
    EXPECT_EQ(op.error_text(), c.error);
    // In the other case this end is closed already, and a second close could hit a descriptor that
    // has since been given the same number.
    if (!c.archiver_gone) close(output[1]);
    close(output[0]);
    op.close_pipes();
}

// A refusal by the callback gives 'F' before any medium is validated, while refused media use up
// all MEDIA_TRIES_MAX tries first. When the archiver is gone the result is still 0, and the answer
// byte and the error text tell of the failure.
INSTANTIATE_TEST_SUITE_P(
    Volume, Requests,
    ::testing::Values(request_case{"switched", 0, false, false, 0, 'S', 1, ""},
                      request_case{"the_callback_says_no", 1, false, false, 1, 'F', 0, ""},
                      request_case{"no_medium_is_accepted", 0, true, false, 1, 'F', MEDIA_TRIES_MAX, ""},
                      request_case{"the_archiver_is_gone", 0, false, true, 0, 'F', 0,
                                   "Volume Request Not Received (Archiver Ended)"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the callback is told of a switched volume: the request, then the
// load of the next medium by hand.
TEST_F(Volume, ASwitchedVolumeAsksForTheNextMediumByHand) {
    the_recorder().answer = [](op_event* e) { return loading_operator(e, 0); };
    test_leaf op(OP_KIND_BACKUP);
    ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
    op.begin_run(record_event);
    // One volume counts as used, so the request must ask for volume 2: the v2 in the recorded
    // event and the count afterwards.
    op.volume_count_ = 1;
    ASSERT_EQ(op.open_pipes(), 0);
    put_byte(op.rpipe_path_, 'N');
    op_event request;
    request.code = EVENT_STATUS;
    request.volume_request = 1;
    ASSERT_EQ(op.deliver_event(&request), 0);
    EXPECT_EQ(the_recorder().events, (std::vector<std::string>{"8 volume", "1 load-next v2 n0"}));
    EXPECT_EQ(op.volume_count_, 2);
    // With first_volume_ at 0 further loads are asked for as load-next and no longer as
    // load-first.
    EXPECT_EQ(op.first_volume_, 0);
    op.close_pipes();
}

// open_pipes is not called here. The callback's 3 must come back unchanged, and no medium is
// loaded or validated on the strength of the request.
TEST_F(Volume, WithoutPipesTheCallbackIsStillTold) {
    test_leaf op(OP_KIND_BACKUP);
    op.begin_run(record_event);
    the_recorder().answer = [](op_event*) { return 3; };
    op_event request;
    request.code = EVENT_STATUS;
    request.volume_request = 1;
    EXPECT_EQ(op.deliver_event(&request), 3);
    EXPECT_EQ(the_recorder().events, std::vector<std::string>{"8 volume"});
    EXPECT_EQ(op.count("validate_medium"), 0);
}

namespace {

// Drive d0 behind changer c1, with media in slots 3, 4 and 5. The changer's device log is what the
// tests use to see which commands were sent.
class Changer : public Volume {
protected:
    void SetUp() override {
        // The base goes first because it resets the recorder and makes the directories. The log is
        // cleared last, so it starts without traces of the set-up.
        Volume::SetUp();
        drive_ = changer_drive({{3, "T3"}, {4, "T4"}, {5, "T5"}}, "/tmp/d0.vorn");
        devtest::clear_device_log("c1");
    }
    // An operation whose media come through the changer from list.
    void make(test_leaf& op, const char* list) {
        // An ASSERT that fails in this helper leaves only the helper and not the test that called
        // it. configure_changer comes last, when the drive, the list and the run are in place.
        ASSERT_EQ(op.set_resource(drive_, 0), 0);
        op.set_use_changer();
        op.set_media_list(list);
        op.begin_run(record_event);
        ASSERT_EQ(op.configure_changer(), 0) << op.error_text();
    }
    // Made anew by SetUp for each test; the fixture only keeps the pointer and does not delete it.
    resource* drive_ = nullptr;
};

}  // namespace

// A media list of a blank, 3, a comma, a blank, 4, a blank, a comma and 5
// gives the slots 3, 4 and 5, then it is used up.
TEST_F(Changer, TheMediaListIsReadForwardOnce) {
    test_leaf op(OP_KIND_BACKUP);
    make(op, " 3, 4 ,5");
    for (const char* slot : {"3", "4", "5"}) {
        ASSERT_EQ(op.load_medium(0), 0) << slot << detail_of(op);
        EXPECT_EQ(op.loaded_slot_, slot);
        ASSERT_EQ(op.unload_medium(nullptr, slot), 0);
        // The count is moved on by hand, as each round stands for one volume.
        // TheSameVolumeIsNotLoadedTwiceFromTheList leaves it where it is and has its second load
        // refused.
        ++op.volume_count_;
    }
    EXPECT_EQ(op.load_medium(0), 1);
    EXPECT_EQ(detail_of(op), "Primary Resource Media List Expended");
    // Three lines for each slot: one un, the move into dt0 and the move back. The fourth load adds
    // no line, so a used-up list is noticed before any command is sent.
    EXPECT_EQ(devtest::device_log("c1"), "un dt0 c1\nmv 3 dt0 c1\nmv dt0 3 c1\nun dt0 c1\nmv 4 dt0 c1\nmv dt0 4 c1\n"
                                         "un dt0 c1\nmv 5 dt0 c1\nmv dt0 5 c1\n");
}

// A slot name from the job's record goes into a command line: anything
// that is not a plain slot name fails the load before a command is built.
TEST_F(Changer, SlotNamesThatAreNoSlotNamesAreRefused) {
    // The names try a command separator, both forms of command substitution, a leading hyphen that
    // would read as an option, a redirection, and one character more than SLOT_NAME_MAX. ${IFS}
    // would give a shell its blank without a blank standing in the list.
    const std::vector<std::string> lists = {"3;touch${IFS}/tmp/pwned", "$(touch${IFS}/tmp/pwned)",
                                            "`touch${IFS}/tmp/pwned`", "-rf", "st3>/tmp/pwned",
                                            std::string(SLOT_NAME_MAX + 1, '7')};
    for (const std::string& list : lists) {
        test_leaf op(OP_KIND_BACKUP);
        make(op, list.c_str());
        // Cleared after make, so that the empty log below speaks for load_medium alone.
        devtest::clear_device_log("c1");
        EXPECT_EQ(op.load_medium(0), 1) << list;
        EXPECT_EQ(detail_of(op), "Invalid Slot Name In Media List") << list;
        EXPECT_EQ(devtest::device_log("c1"), "") << list;
    }
    // This file would exist if a shell had run one of the names.
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
    EXPECT_TRUE(valid_slot_name("st3"));
    // A hyphen inside a name is allowed; only the leading one of "-rf" above makes a name look
    // like an option.
    EXPECT_TRUE(valid_slot_name("slot_10.a-b"));
}

TEST_F(Changer, TheSameVolumeIsNotLoadedTwiceFromTheList) {
    test_leaf op(OP_KIND_BACKUP);
    make(op, "3,4");
    ASSERT_EQ(op.load_medium(0), 0);
    // Nothing was unloaded and volume_count_ has not moved, so the second load is refused although
    // slot 4 is still unread in the list.
    EXPECT_EQ(op.load_medium(0), 1);
    EXPECT_EQ(detail_of(op), "Medium Load Failed - Would Repeat Last Failed Load");
}

// These are the steps of make() without set_media_list. configure_changer still succeeds, so the
// missing list comes to light only at the first load.
TEST_F(Changer, WithoutAMediaListNothingIsLoaded) {
    test_leaf op(OP_KIND_BACKUP);
    ASSERT_EQ(op.set_resource(drive_, 0), 0);
    op.set_use_changer();
    op.begin_run(record_event);
    ASSERT_EQ(op.configure_changer(), 0);
    EXPECT_EQ(op.load_medium(0), 1);
    EXPECT_EQ(detail_of(op), "Media List Not Given for Changer");
}

// A verify of a backup that wrote 2 volumes fails on a request for a third.
TEST_F(Volume, AVerifyLoadsNoMoreVolumesThanTheBackupWrote) {
    test_leaf op(OP_KIND_VERIFY);
    op.begin_run(record_event);
    op.set_expected_volumes(2);
    op.volume_count_ = 2;
    EXPECT_EQ(op.load_medium(0), 1);
    EXPECT_EQ(detail_of(op), "Too Many Volumes Loaded (3 > 2)");
    // The next volume is now 2, and 2 > 2 does not hold, so the load passes the limit and reaches
    // the callback.
    op.volume_count_ = 1;
    the_recorder().answer = [](op_event* e) { return loading_operator(e, 0); };
    EXPECT_EQ(op.load_medium(0), 0);
}

TEST_F(Volume, ManualLoadsAskTheCallback) {
    test_leaf op(OP_KIND_RESTORE);
    ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
    ASSERT_EQ(op.set_resource(file_drive("f1", "/tmp/f1.vorn"), 1), 0);
    op.begin_run(record_event);
    op.media_loaded_ = 1;
    // Captured by reference, so the test can change the operator's answer between two loads
    // without setting a new callback.
    int loaded = 0;
    the_recorder().answer = [&](op_event* e) {
        e->loaded = loaded;
        return 0;
    };
    // The medium said to be in the drive already is taken once.
    EXPECT_EQ(op.load_medium(0), 0);
    EXPECT_TRUE(the_recorder().events.empty());
    // Result 0 with nothing loaded fails the load.
    EXPECT_EQ(op.load_medium(0), 1);
    EXPECT_EQ(detail_of(op), "Error Loading First Medium");
    // From here on the request is load-next instead of load-first, and the detail of a failed load
    // changes with it.
    op.first_volume_ = 0;
    op.pending_message_ = "Error: Wrong Volume Label Found";
    EXPECT_EQ(op.load_medium(0), 1);
    EXPECT_EQ(detail_of(op), "Error Loading Next Medium");
    loaded = 1;
    EXPECT_EQ(op.load_medium(0), 0);
    EXPECT_EQ(op.get_loaded_volume(), 1);
    // The overflow's medium is never asked for.
    EXPECT_EQ(op.load_medium(1), 0);
    // The v number stays at 1 because no load moves the volume count on here, while the n number
    // rises with each request. The pending message goes out with one request and is then cleared,
    // so the third has no text.
    EXPECT_EQ(the_recorder().events,
              (std::vector<std::string>{"4 load-first v1 n1", "4 load-next v1 n2 text:Error: Wrong Volume Label Found",
                                        "4 load-next v1 n3"}));
    EXPECT_EQ(op.pending_message_, "");
}

TEST_F(Volume, ManualLoadsNameBothResources) {
    test_leaf op(OP_KIND_BACKUP);
    resource* primary = file_drive("f0", "/tmp/f0.vorn");
    resource* overflow = file_drive("f1", "/tmp/f1.vorn");
    ASSERT_EQ(op.set_resource(primary, 0), 0);
    ASSERT_EQ(op.set_resource(overflow, 1), 0);
    op.begin_run(record_event);
    std::string names;
    the_recorder().answer = [&](op_event* e) {
        names = e->resource_names;
        return 0;
    };
    // The result is not checked: the callback leaves loaded as it is, and only the names it was
    // given matter.
    op.load_medium(0);
    EXPECT_EQ(names, primary->get_id() + " and " + overflow->get_id());
}

// However the operator (or the job runner on its behalf) answers, a medium
// that keeps being refused ends the wait for new media.
TEST_F(Volume, RefusedMediaAreRetriedABoundedNumberOfTimes) {
    // The limit has to hold without a callback too, where nobody is there to be asked and the
    // tries could otherwise go on for ever.
    for (bool with_callback : {true, false}) {
        the_recorder() = recorder{};
        the_recorder().answer = [](op_event* e) { return loading_operator(e, 0); };
        test_leaf op(OP_KIND_BACKUP);
        ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
        // The message is set again at every refusal; with "Error: " before it, it becomes the text
        // of the Retry question counted below.
        op.on_validate = [](test_leaf& o, int) {
            o.error().set_message("Medium Has First Label (Forgot to Change Media?)");
            return 1;
        };
        op.begin_run(with_callback ? record_event : nullptr);
        EXPECT_EQ(op.get_new_media(OP_KIND_BACKUP), OP_PREPARATION_FAILED);
        EXPECT_EQ(op.count("validate_medium"), MEDIA_TRIES_MAX);
        EXPECT_EQ(op.error().get_code(), OP_PREPARATION_FAILED);
        if (with_callback) {
            size_t questions = 0;
            for (const std::string& e : the_recorder().events)
                questions += e == "1 question:Error: Medium Has First Label (Forgot to Change Media?)";
            // A question stands between two tries, so there is one fewer than there are tries:
            // after the last refusal the operation fails without asking.
            EXPECT_EQ(questions, static_cast<size_t>(MEDIA_TRIES_MAX - 1));
        }
    }
}

TEST_F(Volume, AbortGivesUpAtOnce) {
    the_recorder().answer = [](op_event* e) {
        const int result = loading_operator(e, 0);
        // Replaces the preset that loading_operator has just filled in. Answer 1 ends
        // get_new_media after a single validation.
        if (e->question != nullptr) e->question->answer = 1;
        return result;
    };
    test_leaf op(OP_KIND_BACKUP);
    ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
    op.on_validate = [](test_leaf&, int) { return 1; };
    op.begin_run(record_event);
    EXPECT_EQ(op.get_new_media(OP_KIND_BACKUP), OP_PREPARATION_FAILED);
    EXPECT_EQ(op.count("validate_medium"), 1);
}

TEST_F(Volume, TheRetryQuestionJoinsMessageAndDetail) {
    // A detail follows the message in brackets, but stands without them when there is no message.
    // The message is taken as it is, so "Read Label Error: " gives two blanks before the bracket.
    // With neither, only the prefix is left.
    struct text_case {
        const char* message;
        const char* detail;
        const char* text;
    } cases[] = {
        {"Read Label Error: ", "No Medium", "Error: Read Label Error:  (No Medium)"},
        {"Wrong Volume Label Found", nullptr, "Error: Wrong Volume Label Found"},
        {nullptr, "Medium Load Failed", "Error: Medium Load Failed"},
        {nullptr, nullptr, "Error: "},
    };
    for (const auto& c : cases) {
        the_recorder() = recorder{};
        test_leaf op(OP_KIND_BACKUP);
        op.begin_run(record_event);
        op.error().set_message(c.message);
        op.error().set_detail(c.detail);
        EXPECT_EQ(op.ask_retry(1), 0);
        EXPECT_EQ(the_recorder().events, std::vector<std::string>{std::string("1 question:") + c.text});
        // The text is also kept for the next load request, which shows it to the operator as
        // ManualLoadsAskTheCallback expects.
        EXPECT_EQ(op.pending_message_, c.text);
    }
}
