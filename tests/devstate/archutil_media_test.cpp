// The medium through the device object: checks before use, labels, blank
// discs, formatting, datasets and the device information of the archiver.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "devstate_fixture.h"
#include "virtual_tape.h"

using namespace devtest;
using namespace vorntest;

namespace {

// A label member as the suite writes it: a 512-byte member header naming
// the label file, with the record's size in its octal size field, then the
// 512-byte record.
std::string label_member(int kind, uint64_t media_id, int block_factor, long tape_block, long volume_kb) {
    // Cleared first, so fields that are not set below have defined values.
    archive_label label;
    clear_label(label);
    label.version = LABEL_CURRENT_VERSION;
    label.kind = kind;
    label.media_id = media_id;
    label.block_factor = block_factor;
    label.tape_block = tape_block;
    label.volume_size = volume_kb;
    uint8_t record[512] = {};
    std::string name;
    // Throws because the ASSERT macros work only in functions that return void. The encoder also
    // supplies the member name that goes into the header.
    if (encode_label_v3(record, label, ".", &name) != 0) throw std::runtime_error("cannot encode a label");
    std::string header(512, '\0');
    // Bytes that are not filled in stay zero; the header carries only the name at offset 0 and the
    // size at offset 124.
    header.replace(0, name.size(), name);
    // The size field is 12 bytes wide: eleven octal digits and a closing zero byte. Octal 1000 is
    // 512, the size of the record.
    header.replace(124, 12, std::string("00000001000") + '\0');
    return header + std::string(reinterpret_cast<const char*>(record), sizeof record);
}

// One medium and the verdict expected on it. name becomes part of the test name, fixture is
// appended to the two lines common to all cases, and reason and notice are what op_error must hold
// afterwards.
struct check_case {
    const char* name;
    const char* type;
    int mode;
    const char* fixture;
    int result;
    const char* reason;
    int notice;
};

class MediumCheck : public ::testing::TestWithParam<check_case> {};

}  // namespace

TEST_P(MediumCheck, JudgesTheMediumBeforeUse) {
    const check_case& c = GetParam();
    device_fixture("m0", std::string("VT_BLOCKSIZE=2048\nVT_COMPRESSION=0\n") + c.fixture);
    // The write template is registered for tapes as well. For the discs, slot 3 matches the medium
    // type 3 of their cases.
    resource* r = register_resource(c.type, "m0", {"-dnode", "/dev/m0", "-wcmd", "3", "%p/burn %r"});
    archutil u(r, c.mode, nullptr, 0);
    op_error e;
    EXPECT_EQ(u.check_media(e), c.result);
    EXPECT_EQ(detail_of(e), c.reason);
    // The notice separates the causes: 1 for an empty drive, 2 for a medium that cannot be
    // written, and 0 for everything else, including the other failures.
    EXPECT_EQ(e.get_notice(), c.notice);
}

// The same VT_WPROT=1 gives different reasons: a tape is write-protected, while a disc of type 3
// already has data. The last case leaves out VT_MEDIA, so the check fails as unknown and not as an
// empty drive. Case names may hold only letters, digits and underscores, and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Media, MediumCheck,
    ::testing::Values(
        check_case{"tape_ready", "tape", ARCHUTIL_WRITE, "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=1\n", 0, "", 0},
        check_case{"no_medium", "tape", ARCHUTIL_WRITE, "VT_MEDIA=0\n", 1, "No Medium Detected", 1},
        check_case{"protected_tape", "tape", ARCHUTIL_WRITE, "VT_MEDIA=1\nVT_WPROT=1\nVT_MEDIATYPE=1\n", 1,
                   "Medium Is Write-Protected", 2},
        check_case{"written_cd_r", "cdrom", ARCHUTIL_WRITE, "VT_MEDIA=1\nVT_WPROT=1\nVT_MEDIATYPE=3\n", 1,
                   "Medium Has Data; Cannot Be Rewritten!", 2},
        check_case{"blank_cd_read", "cdrom", ARCHUTIL_READ, "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=3\nVT_CAPW0=0\n",
                   1, "Blank Medium Detected", 0},
        check_case{"written_cd_read", "cdrom", ARCHUTIL_READ,
                   "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=3\nVT_CAPW0=5000\n", 0, "", 0},
        check_case{"medium_unknown", "tape", ARCHUTIL_WRITE, "VT_WPROT=0\n", 1, "Could Not Check for Media", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediumCheck, WithoutTheDeviceStateRightTheQueryUtilityAnswers) {
    // A device of type other on an interface may be checked but not asked
    // for its state: the query utility tells whether a medium is there.
    device_fixture("o0", "VT_MEDIA=0\n");
    resource* r = register_resource("other", "o0", {"-dnode", "/tmp/o0.vorn", "-iface", "0"});
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    // Passes although the drive is empty; the missing medium shows only in get_devinfo below.
    EXPECT_EQ(u.check_media(), 0);
    device_info info;
    ASSERT_EQ(u.get_devinfo(info), 0);
    EXPECT_EQ(info.medium_present, 0);
    // The query does not tell about write protection, so the value stays at -1, unknown, and not
    // 0.
    EXPECT_EQ(info.write_protected, -1);
    // One line for both calls together: no state request was sent, and the query ran just once.
    EXPECT_EQ(device_log("o0"), "vorn.query -terse -i o0\n");
}

TEST(MediumCheck, TheStateJustReadAnswersTheMediaCheckAndNoLaterOne) {
    // The check before use reads the drive's state and then the medium from
    // the same reply: the tape utility is asked once.
    device_fixture("s0", "VT_BLOCKSIZE=2048\nVT_COMPRESSION=0\nVT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=1\n");
    resource* r = register_resource("tape", "s0", {"-dnode", "/dev/s0"});
    archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    EXPECT_EQ(u.check_media(e), 0);
    // A single line proves that the state and the medium came from one reply; a second request
    // would add another.
    EXPECT_EQ(device_log("s0"), "-terse -t s0\n");

    // The medium changes to fixture; a check then fails with detail, asking
    // the drive once.
    auto check_changed = [](archutil& a, const std::string& fixture, const char* detail) {
        device_fixture("s0", "VT_BLOCKSIZE=2048\nVT_COMPRESSION=0\n" + fixture);
        // Emptied after the fixture is changed, so the log shows only the requests of the check
        // that follows.
        clear_device_log("s0");
        // A fresh error object, so that a reason left by an earlier check cannot pass for this
        // one.
        op_error later;
        EXPECT_EQ(a.check_media(later), 1);
        EXPECT_EQ(detail_of(later), detail);
        EXPECT_EQ(device_log("s0"), "-terse -t s0\n");
    };
    // A state read earlier, before the medium went, never stands for a
    // later media check: that one asks the drive again and finds no medium.
    archutil v(r, ARCHUTIL_WRITE, nullptr, 0);
    // Reads the state while the medium is still in the drive, so that an outdated answer exists
    // when the fixture changes.
    ASSERT_EQ(v.cache_state(e), 0);
    check_changed(v, "VT_MEDIA=0\n", "No Medium Detected");
    // After a reset the next check reads both afresh.
    v.reset();
    check_changed(v, "VT_MEDIA=1\nVT_WPROT=1\nVT_MEDIATYPE=1\n", "Medium Is Write-Protected");
}

TEST(Labels, ABlankDiscInWriteModeReadsNoLabel) {
    // The image holds a valid master label in every case and only the drive's report varies. An
    // unlabeled result therefore means the label on the image was not used.
    write_file("/tmp/disc.img", label_member(LABEL_MASTER, 77, 64, 2048, 650000) + std::string(2048, 'd'));
    resource* r = register_resource("cdrom", "cdl", {"-dnode", "/tmp/disc.img", "-wcmd", "3", "%p/burn %r"});
    struct disc_case {
        const char* fixture;
        int kind;
    } cases[] = {
        {"VT_MEDIATYPE=3\nVT_CAPW0=0\n", LABEL_UNLABELED},   // blank: the device is not read
        {"VT_MEDIATYPE=3\nVT_CAPW0=2\n", LABEL_UNLABELED},   // a CD-R with less than 3 KB is blank
        {"VT_MEDIATYPE=3\nVT_CAPW0=9000\n", LABEL_MASTER},
        {"VT_MEDIATYPE=1\nVT_CAPW0=0\n", LABEL_MASTER},      // not a disc type: read
    };
    for (const auto& c : cases) {
        device_fixture("cdl", std::string("VT_MEDIA=1\nVT_WPROT=0\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\n") + c.fixture);
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        archive_label label;
        // A blank disc is no error: the call succeeds and the kind tells that there is no label.
        ASSERT_EQ(u.read_label(&label, e), 0) << c.fixture << detail_of(e);
        EXPECT_EQ(label.kind, c.kind) << c.fixture;
        // The label member is available only when a label was found, so callers have to expect a
        // null pointer.
        EXPECT_EQ(u.get_label_member() != nullptr, c.kind != LABEL_UNLABELED) << c.fixture;
    }
}

TEST(Labels, AnOldBinaryLabelIsFoundBehindItsMemberHeader) {
    // Early media carry a 987-byte record behind the label member's header:
    // more than the first kilobyte of the medium.
    archive_label old;
    clear_label(old);
    // Version 1 is what the test expects back, which proves that the old record was decoded and
    // not taken for a current one.
    old.version = 1;
    old.kind = LABEL_INCREMENTAL;
    old.block_factor = 20;
    old.system_name = "sys1";
    old.resource = "/dev/rct0";
    uint8_t record[LABEL_OLD_BLOCK_SIZE] = {};
    ASSERT_EQ(cnvtlog_datassl(record, sizeof record, old, nullptr, nullptr), 0);
    std::string header(512, '\0');
    const std::string name = "./Vornsafe.lbl";
    header.replace(0, name.size(), name);
    // Octal 1733 is 512 + 448 + 24 + 3 = 987, the length of the old record.
    header.replace(124, 12, std::string("00000001733") + '\0');
    // Header and record take 512 + 987 = 1499 bytes, so a reader that stops after 1024 cuts the
    // record off. Data follows directly, without padding.
    write_file("/tmp/old.img", header + std::string(reinterpret_cast<const char*>(record), sizeof record) +
                                   std::string(4096, 'd'));
    resource* r = register_resource("cdrom", "old", {"-dnode", "/tmp/old.img", "-wcmd", "3", "%p/burn %r"});
    device_fixture("old", "VT_MEDIA=1\nVT_WPROT=0\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\nVT_MEDIATYPE=1\n");
    archutil u(r, ARCHUTIL_READ, nullptr, 0);
    op_error e;
    archive_label label;
    ASSERT_EQ(u.read_label(&label, e), 0) << detail_of(e);
    EXPECT_EQ(label.version, 1);
    EXPECT_EQ(label.kind, LABEL_INCREMENTAL);
    EXPECT_EQ(label.system_name, "sys1");
}

TEST(Labels, AReadMediumTellsBlockingTapeBlockAndVolumeSize) {
    vtape::tape_setup setup;
    // The label member is a tape record of its own with 1024 bytes, followed by one record of data
    // and a file mark.
    setup.entries = {vtape::virtual_tape::record(label_member(LABEL_MASTER, 501, 20, 1024, 123456)),
                     vtape::virtual_tape::record(std::string(10240, 'a')), vtape::virtual_tape::file_mark()};
    vtape::virtual_tape tape(setup);
    // Neither a block size nor a volume size is registered, so the values checked below can come
    // only from the label.
    resource* r = register_resource("tape", "lt0", {"-dnode", tape.device(), "-nrnode", tape.norewind_device()});
    archutil u(r, ARCHUTIL_READ, nullptr, 0);
    op_error e;
    archive_label label;
    ASSERT_EQ(u.read_label(&label, e), 0) << detail_of(e);
    EXPECT_EQ(label.media_id, 501u);
    ASSERT_NE(u.get_label_member(), nullptr);
    EXPECT_NE(std::string(u.get_label_member()).find("Vornsafe.lbl"), std::string::npos);
    device_info info;
    ASSERT_EQ(u.get_devinfo(info), 0);
    EXPECT_EQ(info.blocking, 20);
    EXPECT_EQ(info.tape_block, 1024);
    EXPECT_EQ(info.volume_kb, 123456);
    // Reading the label must leave the tape at its beginning, so that the next access meets the
    // label again.
    EXPECT_EQ(tape.medium().position, 0u);
}

namespace {

// A tape with three datasets, each made of a label, one data record and a file mark. The media ids
// are 900, 901 and 902, so a test can tell from the id which label was read.
class MultiDataset : public ::testing::Test {
protected:
    void SetUp() override {
        vtape::tape_setup setup;
        const int kinds[] = {LABEL_MASTER, LABEL_INCREMENTAL, LABEL_INCREMENTAL};
        for (int i = 0; i < 3; ++i) {
            // Tape block and volume size are 0 in these labels; only the kind and the media id
            // matter here.
            setup.entries.push_back(vtape::virtual_tape::record(label_member(kinds[i], 900 + i, 64, 0, 0)));
            setup.entries.push_back(vtape::virtual_tape::record("data of dataset " + std::to_string(i)));
            setup.entries.push_back(vtape::virtual_tape::file_mark());
        }
        // Created here and not as a plain member, because the tape takes its contents when it is
        // constructed. It has to exist before the resource is registered with its device names.
        tape_ = std::make_unique<vtape::virtual_tape>(setup);
        r_ = register_resource("tape", "md0",
                               {"-dnode", tape_->device(), "-nrnode", tape_->norewind_device(), "-rewind",
                                BIN + "vorn.multi po 0 md0"});
    }
    std::unique_ptr<vtape::virtual_tape> tape_;
    resource* r_ = nullptr;
};

}  // namespace

TEST_F(MultiDataset, IsReadAtItsLastDataset) {
    archutil u(r_, ARCHUTIL_READ, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.count_datasets(e), 0) << detail_of(e);
    // Datasets are numbered from 0, so 2 is the last of three.
    EXPECT_EQ(u.get_dataset(), 2);
    archive_label label;
    ASSERT_EQ(u.read_label(&label, e), 0) << detail_of(e);
    // The label comes from the third dataset, so read_label goes by the dataset that
    // count_datasets chose. Counting has to come first.
    EXPECT_EQ(label.media_id, 902u);
    EXPECT_EQ(label.kind, LABEL_INCREMENTAL);
}

TEST_F(MultiDataset, IsWrittenBehindItsLastDatasetKeepingTheFirstMediaId) {
    archutil u(r_, ARCHUTIL_WRITE, nullptr, 0);
    op_error e;
    ASSERT_EQ(u.count_datasets(e), 0) << detail_of(e);
    // When writing, the number is that of the dataset to be added: one behind the last, which is
    // 2.
    EXPECT_EQ(u.get_dataset(), 3);
    archive_label label;
    ASSERT_EQ(u.read_label(&label, e), 0) << detail_of(e);
    // Nothing is recorded at the new position, so the kind is unlabeled. The media id comes from
    // the first label, which keeps one id for the whole tape.
    EXPECT_EQ(label.media_id, 900u);
    EXPECT_EQ(label.kind, LABEL_UNLABELED);
    ASSERT_EQ(u.prep_access(e), 0) << detail_of(e);
    // Positioned behind the third dataset's file mark, ready to append.
    EXPECT_EQ(tape_->medium().position, 9u);
}

TEST(Datasets, CountingFailuresNameTheirReason) {
    struct count_case {
        const char* fixture;
        int mode;
        const char* reason;
    } cases[] = {
        {"VT_MEDIA=0\n", ARCHUTIL_READ, "Dataset: No Medium Detected"},
        {"VT_MEDIA=1\nVT_WPROT=0\n", ARCHUTIL_READ, "Error Counting Datasets"},
        {"VT_MEDIA=1\nVT_WPROT=0\nVM_DATASETS=0\n", ARCHUTIL_READ, "No Datasets Found"},
        {"VT_MEDIA=1\nVT_WPROT=0\nVM_DATASETS=x\n", ARCHUTIL_WRITE, "Error Counting Datasets"},
    };
    // Registered without any device node: the answers come from the fixtures alone.
    resource* r = register_resource("tape", "d0", {});
    // A missing count and one that is not a number are both counting errors, while a plain 0 has
    // its own reason. An empty drive is reported as such before the count matters.
    for (const auto& c : cases) {
        device_fixture("d0", c.fixture);
        archutil u(r, c.mode, nullptr, 0);
        op_error e;
        EXPECT_EQ(u.count_datasets(e), 1) << c.fixture;
        EXPECT_EQ(detail_of(e), c.reason) << c.fixture;
        // A failed count leaves the number at -1, so it cannot be mistaken for dataset 0.
        EXPECT_EQ(u.get_dataset(), -1) << c.fixture;
    }
}

TEST(Blanking, RunsTheFormatCommandOnlyWhenNeeded) {
    struct blank_case {
        const char* fixture;
        const char* format_template;
        int force;
        int result;
        const char* message;
        const char* reason;
        bool ran;
    } cases[] = {
        {"VT_FMT_WRITE=1\n", "touch /tmp/blanked", 0, 0, "", "", true},
        {"VT_FMT_WRITE=0\n", "touch /tmp/blanked", 0, 0, "", "", false},
        {"VT_FMT_WRITE=0\n", "touch /tmp/blanked", 1, 0, "", "", true},
        {"VT_FMT_WRITE=1\n", "", 0, 1, "Unable to Blank Medium", "No Command in Resmgr or Bad Media Type", false},
        {"VT_FMT_WRITE=1\n", "touch /tmp/blanked; exit 4", 0, 1, "Unable to Blank Medium", "Command Failed", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new resource for each case, so that the format command registered for one case is not
        // found by the next.
        const std::string name = "rw" + std::to_string(n++);
        // The marker left by an earlier case would make this one look as if its command had run.
        sh("rm -f /tmp/blanked");
        device_fixture(name, std::string("VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=4\nVT_BLOCKSIZE=2048\n"
                                          "VT_COMPRESSION=0\n") + c.fixture);
        // The medium is of type 4, so both the write and the format template go into slot 4.
        std::vector<std::string> settings{"-wcmd", "4", "%p/burn %r"};
        // An empty template means that no -fcmd is registered at all, which is the case without a
        // command.
        if (*c.format_template) settings.insert(settings.end(), {"-fcmd", "4", c.format_template});
        resource* r = register_resource("cdrom", name, settings);
        archutil u(r, ARCHUTIL_WRITE, nullptr, 0);
        op_error e;
        ASSERT_EQ(u.check_media(e), 0) << c.fixture;
        // The command runs if VT_FMT_WRITE is 1 or force is set. With neither, the call succeeds
        // without doing anything, as in the second case.
        EXPECT_EQ(u.blank_medium(e, c.force), c.result) << c.format_template;
        EXPECT_EQ(message_of(e), c.message) << c.format_template;
        EXPECT_EQ(detail_of(e), c.reason) << c.format_template;
        // The marker tells whether the command ran, independently of its result: the last case
        // creates it and then exits with 4, so it has run and still failed.
        EXPECT_EQ(sh("test -e /tmp/blanked").status == 0, c.ran)
            << c.format_template;
    }
}

TEST(DeviceInfo, DiscVolumeBootAndWriteOnceWords) {
    device_fixture("cdb", "VT_MEDIA=1\nVT_WPROT=0\nVT_MEDIATYPE=3\nVT_BLOCKSIZE=2048\nVT_COMPRESSION=0\n"
                          "VT_CAPT0=700140\nVT_ERASABLE=0\n");
    // The registered volume size is 0, so the size has to come from what the drive reports about
    // the disc.
    resource* r = register_resource("cdrom", "cdb", {"-dnode", "/dev/cdb", "-volsz", "0", "-wcmd", "3", "%p/burn %r"});
    archutil u(r, ARCHUTIL_WRITE, nullptr, 1);
    device_info info;
    ASSERT_EQ(u.get_devinfo(info), 0);
    EXPECT_EQ(info.volume_kb, 699968);  // 700000 cut to a multiple of the blocking factor 64
    // Follows from VT_ERASABLE=0 in the fixture.
    EXPECT_EQ(info.write_once, 1);
    EXPECT_EQ(info.cd_bootable, 1);
    EXPECT_EQ(info.obdr_bootable, 1);  // no OBDR answer counts as possible, and the block is 2048
    EXPECT_EQ(info.soft_compression, 0);
    // No tape block is registered, so the value is the 2048 that the drive reports as its block
    // size.
    EXPECT_EQ(info.tape_block, 2048);
}
