// The media of a run: what the callback is told while devices are opened
// and closed, by resource type and operation kind; the volumes a
// preparation counts; validation results; a failed overflow preparation
// that closes the primary device again.
#include <gtest/gtest.h>

#include "base/base.h"
#include "virtual_tape.h"
#include "volume/volume.h"
#include "volume_fixture.h"

using namespace runtest;
using namespace voltest;
using namespace vorntest;

namespace {

// Drives the media steps of an operation directly, without an archiver: a test_leaf gets its
// resources, begin_run hooks up the shared recorder, and then validate_media, prepare_media and
// release_media run in that order. The recorder plays both sides of the callback, since it logs
// the events as text and its answer function stands in for the operator who loads media. The tests
// compare that log, the volume count and the leaf's own call counters with the expected values.
// Because the recorder is shared by the tests, each one starts from a fresh recorder with an
// operator that loads what is asked for.
class Media : public ::testing::Test {
protected:
    void SetUp() override {
        sh("mkdir -p /usr/lib/vorn/system/pipes /usr/lib/vorn/lists");
        the_recorder() = recorder{};
        // Must follow the reset above, which replaces the whole recorder and would drop this flag
        // and the answer set below.
        the_recorder().keep_status = true;
        the_recorder().answer = [](op_event* e) { return loading_operator(e, 0); };
    }
};

// Picks the status messages out of the event log in the order they came, so comparing the result
// checks order and completeness as well as wording. The six characters of the prefix are cut off:
// "8 msg:Closing Device" becomes "Closing Device".
std::vector<std::string> status_texts() {
    std::vector<std::string> out;
    for (const std::string& e : the_recorder().events)
        if (e.rfind("8 msg:", 0) == 0) out.push_back(e.substr(6));
    return out;
}

// A blank disc to write, a written one to read.
resource* dvd(const std::string& name, int medium_type, bool written) {
    // The written flag changes nothing but VT_CAPW0, 5000 or 0. The medium type goes into the
    // fixture and into both the write and the read command, so the three must stay equal for the
    // commands to belong to the disc in the drive.
    devtest::install_spooler_standin();
    devtest::device_fixture(name, "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=" + std::to_string(medium_type) +
                                      "\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\nVT_ERASABLE=0\nVT_CAPW0=" +
                                      (written ? "5000" : "0") + "\n");
    return devtest::register_resource("dvd", name,
                                      {"-dnode", "/dev/" + name, "-volsz", "4000000", "-wcmd",
                                       std::to_string(medium_type), "%p/burn %r", "-rcmd",
                                       std::to_string(medium_type), "%p/readcd %r"});
}

}  // namespace

// The spooler texts belong to backups only; a tape gets its settings.
TEST_F(Media, OpeningAndClosingTellWhatIsDone) {
    struct text_case {
        const char* name;
        int kind;
        const char* type;
        int medium_type;
        std::vector<std::string> texts;
    } cases[] = {
        {"dvd_restore", OP_KIND_RESTORE, "dvd", 3,
         {"Accessing Resource", "Resource Access Started", "Closing Device"}},
        {"dvd_backup", OP_KIND_BACKUP, "dvd", 3,
         {"Starting Spooling Process", "Resource Access Started", "Waiting for Spooler to Finish"}},
        {"dvd_r_backup", OP_KIND_BACKUP, "dvd", 9,
         {"Starting Spooling Process", "Resource Access Started", "Finishing Disc (Please Wait)"}},
        {"tape_verify", OP_KIND_VERIFY, "tape", 1,
         {"Setting Tape Blocksize/etc.", "Resource Access Started", "Resetting Tape Parameters"}},
        {"file_listing", OP_KIND_LISTING, "other", 0,
         {"Accessing Resource", "Resource Access Started", "Closing Device"}},
    };
    for (const auto& c : cases) {
        // status_texts() reads the whole log, so texts left from the previous case would be
        // counted into this one.
        the_recorder().events.clear();
        // Declared outside the branches and before op, so the tape device exists until the
        // operation using it has been released and destroyed.
        std::unique_ptr<vtape::virtual_tape> tape;
        resource* r = nullptr;
        if (std::string(c.type) == "dvd") {
            // The case name becomes part of the device name, giving each disc case its own
            // fixture. Only a backup gets a blank disc; the other kinds need one with data.
            r = dvd(std::string("dvd") + c.name, c.medium_type, c.kind != OP_KIND_BACKUP);
        } else if (std::string(c.type) == "tape") {
            tape = std::make_unique<vtape::virtual_tape>();
            r = devtest::register_resource("tape", "vt0",
                                           {"-dnode", tape->device(), "-nrnode", tape->norewind_device()});
        } else {
            r = file_drive("f0", "/tmp/f0.vorn");
        }
        test_leaf op(c.kind);
        ASSERT_EQ(op.set_resource(r, 0), 0);
        op.begin_run(record_event);
        ASSERT_EQ(op.validate_media(), 0) << c.name << op.error_text();
        ASSERT_EQ(op.prepare_media(), 0) << c.name << op.error_text();
        ASSERT_EQ(op.release_media(), 0) << c.name << op.error_text();
        EXPECT_EQ(status_texts(), c.texts) << c.name;
    }
}

// One operation goes through two full rounds, since the count adds up over rounds and
// release_media does not reset it: 1 then 2 with a single resource, 2 then 4 when an overflow
// resource is prepared along with the primary.
TEST_F(Media, APreparationCountsAVolumePerResource) {
    for (bool overflow : {false, true}) {
        test_leaf op(OP_KIND_VERIFY);
        ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
        if (overflow) {
            ASSERT_EQ(op.set_resource(file_drive("f1", "/tmp/f1.vorn"), 1), 0);
        }
        op.begin_run(record_event);
        for (int round = 1; round <= 2; ++round) {
            ASSERT_EQ(op.validate_media(), 0) << op.error_text();
            ASSERT_EQ(op.prepare_media(), 0) << op.error_text();
            ASSERT_EQ(op.release_media(), 0) << op.error_text();
            EXPECT_EQ(op.get_volume_count(), round * (overflow ? 2 : 1));
        }
        // "pma" follows the resources, 2 rounds times 2 resources making 4, whereas accept_media
        // comes once a round however many resources there are.
        EXPECT_EQ(op.count("pma"), overflow ? 4 : 2);
        EXPECT_EQ(op.count("accept_media"), 2);
    }
}

// Releasing after the first volume makes every later manual load a
// next-volume request.
TEST_F(Media, ReleasingEndsTheFirstVolume) {
    test_leaf op(OP_KIND_RESTORE);
    ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
    op.begin_run(record_event);
    for (int volume = 0; volume < 2; ++volume) {
        ASSERT_EQ(op.validate_media(), 0);
        ASSERT_EQ(op.prepare_media(), 0);
        ASSERT_EQ(op.release_media(), 0);
    }
    std::vector<std::string> loads;
    // The log also holds status messages, so only the load requests are kept for the comparison.
    for (const std::string& e : the_recorder().events)
        if (e.find("load-") != std::string::npos) loads.push_back(e);
    EXPECT_EQ(loads, (std::vector<std::string>{"4 load-first v1 n0", "4 load-next v2 n0"}));
}

// Three outcomes are told apart: 0 for an accepted medium, the hook's 1 for a medium that was
// loaded but refused, and -1 when nothing was loaded. The last case leaves refusal at 0, so its -1
// can come only from the load. Both failures run validation_failed exactly once, and success does
// not run it.
TEST_F(Media, ValidationTellsLoadFailuresFromRefusals) {
    struct validation_case {
        const char* name;
        bool loaded;
        int refusal;
        int result;
        int cleanups;
    } cases[] = {{"accepted", true, 0, 0, 0}, {"refused", true, 1, 1, 1}, {"not_loaded", false, 0, -1, 1}};
    for (const auto& c : cases) {
        the_recorder().answer = [&](op_event* e) {
            // Answers the first-volume request alone and returns 0 even when nothing is loaded, so
            // the failure is carried by the loaded field and not by the callback's result.
            if (e->first_volume_request) e->loaded = c.loaded ? 1 : 0;
            return 0;
        };
        test_leaf op(OP_KIND_BACKUP);
        ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
        op.on_validate = [&](test_leaf&, int) { return c.refusal; };
        op.begin_run(record_event);
        EXPECT_EQ(op.validate_media(), c.result) << c.name;
        EXPECT_EQ(op.count("validation_failed"), c.cleanups) << c.name;
    }
}

// A read-only overflow cannot be written: the primary device is closed
// again and the preparation fails.
TEST_F(Media, AFailedOverflowClosesThePrimaryAgain) {
    test_leaf op(OP_KIND_BACKUP);
    ASSERT_EQ(op.set_resource(file_drive("f0", "/tmp/f0.vorn"), 0), 0);
    ASSERT_EQ(op.set_resource(file_drive("f1", "/tmp/f1.vorn", {"-ro", "1"}), 1), 0);
    op.begin_run(record_event);
    // Validation succeeds although the overflow is read-only; the failure shows up only in
    // prepare_media, when the primary is already open.
    ASSERT_EQ(op.validate_media(), 0) << op.error_text();
    EXPECT_EQ(op.prepare_media(), 1);
    EXPECT_EQ(op.count("preparation_failed"), 1);
    // The primary was opened, yet a failed preparation counts no volume.
    EXPECT_EQ(op.get_volume_count(), 0);
    // The second "Accessing Resource" is the overflow's attempt, with no "Resource Access Started"
    // after it; the single "Closing Device" belongs to the primary.
    EXPECT_EQ(status_texts(), (std::vector<std::string>{"Accessing Resource", "Resource Access Started",
                                                        "Accessing Resource", "Closing Device"}));
    EXPECT_NE(op.error_text().find("Unable To Prepare Overflow Resource: "), std::string::npos) << op.error_text();
}
