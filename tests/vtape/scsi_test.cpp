// The SCSI command blocks a tape gets, answered by the virtual tape through
// both transports: the archiver's own (SG_IO, served from the caller's
// memory) and the private-ioctl one; both must see the same drive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mtio.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "packet_scsi_transport.h"
#include "scsi_transport.h"
#include "tape_io.h"
#include "virtual_tape.h"

namespace vtape {
namespace {

using bytes = std::vector<unsigned char>;

// Chooses the transport the fixture sends command blocks through; each ScsiOnTape test runs once
// per value.
enum class which { sg_io, packet };

// Fixture that holds a running tape, one open descriptor on it and the transport under test. A
// test calls start() with its setup first, then mixes command blocks with plain st requests on the
// same descriptor, so both are checked against one drive state.
class ScsiOnTape : public ::testing::TestWithParam<which> {
protected:
    void SetUp() override {
        if (GetParam() == which::packet) transport_ = &packet_;
        else transport_ = &vorn::tape_scsi_transport();
    }

    // Opens the device that does not rewind at close. The ASSERT leaves only this helper when the
    // open fails, not the test that called it.
    void start(const tape_setup& setup = {}) {
        tape_ = std::make_unique<virtual_tape>(setup);
        fd_ = open(tape_->norewind_device().c_str(), O_RDWR);
        ASSERT_GE(fd_, 0);
    }
    // Runs before the members are destroyed, so the descriptor is closed while the tape program
    // still serves the mount. A test that closes the descriptor itself must set fd_ to -1.
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
    }

    // Sends cdb; data_in_room bytes come back, or data goes out.
    vorn::scsi_reply send(const bytes& cdb, bytes* data = nullptr,
                          vorn::scsi_direction dir = vorn::scsi_direction::none) {
        vorn::scsi_request r;
        r.cdb = cdb.data();
        r.cdb_length = cdb.size();
        if (data != nullptr) {
            r.data = data->data();
            r.data_length = data->size();
            r.direction = dir;
        }
        vorn::scsi_reply reply;
        // A return of 0 means that the command was delivered; a refusal by the drive arrives as a
        // status and sense bytes in the reply, which the caller checks.
        EXPECT_EQ(transport_->execute(fd_, r, reply), 0) << std::strerror(errno);
        return reply;
    }
    // Runs a command that must succeed and returns the bytes it delivered. The buffer is prefilled
    // with 0xee so that bytes the transport counts but never wrote do not pass as zeros, and is
    // then cut to the transferred length.
    bytes sense_in(const bytes& cdb, std::size_t room, vorn::scsi_reply* reply = nullptr) {
        bytes data(room, 0xee);
        const vorn::scsi_reply r = send(cdb, &data, vorn::scsi_direction::from_device);
        if (reply != nullptr) *reply = r;
        EXPECT_TRUE(r.ok());
        data.resize(r.transferred);
        return data;
    }
    // MODE SENSE(6) for 12 bytes: a 4-byte header and one 8-byte block descriptor, whose last
    // three bytes hold the block length, high byte first. 00 08 00 gives 8 << 8 = 2048. A short
    // answer gives ~0u, which no expected length equals.
    unsigned block_length() {
        const bytes d = sense_in({0x1a, 0, 0, 0, 0x0c, 0}, 12);
        return d.size() == 12 ? (d[9] << 16) | (d[10] << 8) | d[11] : ~0u;
    }
    // READ POSITION in its 20-byte short form; bytes 4-7 are the first block location, high byte
    // first. An answer of another size gives ~0ul.
    unsigned long position() {
        const bytes d = sense_in({0x34, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 20);
        return d.size() == 20 ? (static_cast<unsigned long>(d[4]) << 24) | (d[5] << 16) |
                                    (d[6] << 8) | d[7]
                              : ~0ul;
    }

    std::unique_ptr<virtual_tape> tape_;
    int fd_ = -1;
    packet_scsi_transport packet_;
    vorn::scsi_transport* transport_ = nullptr;
};

// The same command succeeds with a medium loaded and fails after MTOFFL, which shows that an st
// request changes what the SCSI side reports.
TEST_P(ScsiOnTape, TestUnitReadyUntilTheTapeGoesOffline) {
    start();
    EXPECT_TRUE(send({0, 0, 0, 0, 0, 0}).ok());
    ASSERT_EQ(mt(fd_, MTOFFL), 0);
    const vorn::scsi_reply r = send({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(r.status, 2);  // CHECK CONDITION
    ASSERT_GE(r.sense_length, 14u);
    EXPECT_EQ(r.sense[2] & 0x0f, 0x2);  // NOT READY
    EXPECT_EQ(r.sense[12], 0x3a);       // medium not present
}

TEST_P(ScsiOnTape, InquiryNamesVendorProductRevision) {
    tape_setup s;
    s.vendor = "TANDBERG";
    start(s);
    // 0x24 in the command block is the allocation length, 36 bytes: the standard data up to and
    // including the revision.
    const bytes d = sense_in({0x12, 0, 0, 0, 0x24, 0}, 36);
    ASSERT_EQ(d.size(), 36u);
    EXPECT_EQ(d[0] & 0x1f, 0x01);  // sequential-access device
    // The vendor field is 8 bytes wide and TANDBERG fills it exactly; the shorter product name
    // below is padded with blanks to 16.
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "TANDBERG");
    EXPECT_EQ(std::string(d.begin() + 16, d.begin() + 32), "VIRTUAL TAPE    ");
    EXPECT_EQ(std::string(d.begin() + 32, d.begin() + 36), "0001");
}

TEST_P(ScsiOnTape, ModeSenseAndSelectTheBlockSize) {
    start();
    EXPECT_EQ(block_length(), 0u);  // variable
    // The size is set by the driver's request and read back by a SCSI command; further down the
    // direction is reversed.
    ASSERT_EQ(mt(fd_, MTSETBLK, 1024), 0);
    EXPECT_EQ(block_length(), 1024u);

    // Select as the archiver does it: the sensed bytes with the header
    // bytes cleared and the new length in bytes 9-11.
    bytes d = sense_in({0x1a, 0, 0, 0, 0x0c, 0}, 12);
    ASSERT_EQ(d.size(), 12u);
    EXPECT_EQ(d[3], 8);  // one block descriptor
    d[0] = d[1] = 0;
    // Clears the top bit of the device-specific byte, which reports write protection in sensed
    // data. The remaining bits go back as they were sensed.
    d[2] &= 0x7f;
    d[5] = d[6] = d[7] = 0;
    d[9] = 0x00, d[10] = 0x08, d[11] = 0x00;  // 2048
    EXPECT_TRUE(send({0x15, 0, 0, 0, 0x0c, 0}, &d, vorn::scsi_direction::to_device).ok());
    EXPECT_EQ(block_length(), 2048u);
    mtget st{};
    // The driver's status must show the length that the SCSI command set.
    ASSERT_EQ(ioctl(fd_, MTIOCGET, &st), 0);
    EXPECT_EQ((st.mt_dsreg & MT_ST_BLKSIZE_MASK) >> MT_ST_BLKSIZE_SHIFT, 2048);
    EXPECT_EQ(put(fd_, std::string(4096, 'z')), 4096);  // now two fixed blocks
    EXPECT_EQ(tell(fd_), 2);

    // 0x200000 is 2097152 bytes, above max_record (1044480), so set_block_size refuses it.
    d[9] = 0x20, d[10] = 0, d[11] = 0;  // 2 MiB: more than the drive takes
    const vorn::scsi_reply bad = send({0x15, 0, 0, 0, 0x0c, 0}, &d, vorn::scsi_direction::to_device);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.sense[2] & 0x0f, 0x5);  // ILLEGAL REQUEST
    // A refused select leaves the earlier length in force.
    EXPECT_EQ(block_length(), 2048u);
}

TEST_P(ScsiOnTape, CompressionPageReadAndChanged) {
    start();
    // 0x08 in byte 1 asks for no block descriptors, 0x0f is the data compression page, and 0xff
    // allows 255 bytes, more than the answer needs.
    const bytes cdb = {0x1a, 0x08, 0x0f, 0x00, 0xff, 0x00};
    bytes d = sense_in(cdb, 255);
    ASSERT_EQ(d.size(), 4u + 16u);
    EXPECT_EQ(d[3], 0);                  // no block descriptors asked for
    // Points into d, so it is valid only until d is assigned again; the page is copied into p
    // before that happens.
    const unsigned char* page = d.data() + 4;
    EXPECT_EQ(page[0] & 0x3f, 0x0f);
    // The length byte counts what follows it, so the two bytes before that are added: 14 + 2 = 16.
    EXPECT_EQ(page[1] + 2, 16);
    EXPECT_EQ(page[2] & 0x80, 0);        // off at start
    EXPECT_NE(page[2] & 0x40, 0);        // but capable

    // Switch it on as the archiver does: header and descriptor sensed afresh,
    // then the page behind them.
    bytes out = sense_in({0x1a, 0, 0, 0, 0x0c, 0}, 12);
    out[0] = out[1] = 0;
    out[2] &= 0x7f;
    out[5] = out[6] = out[7] = 0;
    bytes p(page, page + 16);
    // Writes the bare page code, dropping the upper bits that a sensed page may carry.
    p[0] = 0x0f;
    p[2] = static_cast<unsigned char>((p[2] & 0x7f) | 0x80);
    out.insert(out.end(), p.begin(), p.end());
    // 12 bytes of header and descriptor plus the 16-byte page make 28, the parameter list length
    // in the command block.
    const unsigned char len = static_cast<unsigned char>(out.size());
    EXPECT_TRUE(send({0x15, 0x10, 0, 0, len, 0}, &out, vorn::scsi_direction::to_device).ok());

    d = sense_in(cdb, 255);
    ASSERT_EQ(d.size(), 20u);
    EXPECT_NE(d[4 + 2] & 0x80, 0);
    // Page code 0x3f asks for all pages. The whole answers are compared, header included, so a
    // second page would make this fail.
    EXPECT_EQ(sense_in({0x1a, 0x08, 0x3f, 0x00, 0xff, 0x00}, 255), d);  // all pages: the same one
    close(fd_);
    // Keeps TearDown from closing the same descriptor number again.
    fd_ = -1;
    EXPECT_TRUE(tape_->medium().compression);
}

TEST_P(ScsiOnTape, ReadPositionFollowsWritesAndMarks) {
    start();
    EXPECT_EQ(position(), 0u);
    put(fd_, "a");
    put(fd_, std::string(70000, 'b'));
    ASSERT_EQ(mt(fd_, MTWEOF), 0);
    put(fd_, "c");
    // Each variable-length write is one block whatever its size, and the mark takes an address
    // too: a, b, mark and c make 4.
    EXPECT_EQ(position(), 4u);
    EXPECT_EQ(static_cast<unsigned long>(tell(fd_)), position());
    // The same query with the flag in byte 1 left clear must give the same address.
    const bytes without_bt = sense_in({0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 20);
    ASSERT_EQ(without_bt.size(), 20u);
    EXPECT_EQ(without_bt[7], 4);
    ASSERT_EQ(mt(fd_, MTREW), 0);
    const bytes at_start = sense_in({0x34, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 20);
    EXPECT_NE(at_start[0] & 0x80, 0);  // beginning of partition
}

// The prepared tape has A at 0, B at 1, the mark at 2, C at 3 and D at 4, with end of data at 5.
// In the command block, byte 1 chooses blocks (0) or file marks (1), and bytes 2-4 hold a signed
// 24-bit count.
TEST_P(ScsiOnTape, SpaceOverBlocksAndFileMarks) {
    tape_setup s;
    s.entries = {virtual_tape::record("A"), virtual_tape::record("B"), virtual_tape::file_mark(),
                 virtual_tape::record("C"), virtual_tape::record("D")};
    start(s);
    EXPECT_TRUE(send({0x11, 0x00, 0x00, 0x00, 0x01, 0x00}).ok());  // one block
    EXPECT_EQ(position(), 1u);
    EXPECT_EQ(get(fd_), "B");

    ASSERT_EQ(mt(fd_, MTREW), 0);
    vorn::scsi_reply r = send({0x11, 0x00, 0x00, 0x00, 0x05, 0x00});  // runs into the mark
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.sense[2] & 0x80, 0);  // FILEMARK
    EXPECT_EQ(r.sense[6], 3);         // residue: 5 asked, 2 done
    EXPECT_EQ(position(), 3u);        // past the mark
    EXPECT_EQ(get(fd_), "C");

    // ff ff ff is -1 as a 24-bit count. Reading C had left the position at 4, so this returns to
    // 3.
    EXPECT_TRUE(send({0x11, 0x00, 0xff, 0xff, 0xff, 0x00}).ok());  // one block back
    EXPECT_EQ(position(), 3u);
    EXPECT_EQ(get(fd_), "C");
    // ff ff fe is -2. From 4 the drive steps back over C to 3, then over the mark to 2, where it
    // stops.
    r = send({0x11, 0x00, 0xff, 0xff, 0xfe, 0x00});  // two back: the mark stops it
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.sense[2] & 0x80, 0);
    EXPECT_EQ(position(), 2u);  // on the near side of the mark
    ASSERT_EQ(mt(fd_, MTREW), 0);
    EXPECT_TRUE(send({0x11, 0x01, 0x00, 0x00, 0x01, 0x00}).ok());  // one file mark
    EXPECT_EQ(get(fd_), "C");
    r = send({0x11, 0x01, 0x00, 0x00, 0x01, 0x00});  // no further mark: end of data
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.sense[2] & 0x0f, 0x8);  // BLANK CHECK
    // Stopping at end of data still moves the tape: the search passes D and stays at 5.
    EXPECT_EQ(position(), 5u);
}

// The whole log is compared, refused command included, so opening the device or calling medium()
// must not add command blocks of its own.
TEST_P(ScsiOnTape, EveryCommandBlockIsRecorded) {
    start();
    send({0, 0, 0, 0, 0, 0});
    sense_in({0x12, 0, 0, 0, 0x24, 0}, 36);
    const vorn::scsi_reply r = send({0xa5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // not a tape command
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.sense[2] & 0x0f, 0x5);
    EXPECT_EQ(r.sense[12], 0x20);  // invalid operation code
    const std::vector<std::string> expected = {"00 00 00 00 00 00", "12 00 00 00 24 00",
                                               "a5 00 00 00 00 00 00 00 00 00 00 00"};
    EXPECT_EQ(tape_->medium().commands, expected);
}

INSTANTIATE_TEST_SUITE_P(Transport, ScsiOnTape, ::testing::Values(which::sg_io, which::packet),
                         [](const auto& info) {
                             // The generated test names must be distinct and free of punctuation,
                             // hence a word for each transport.
                             return std::string(info.param == which::sg_io ? "SgIo" : "Packet");
                         });

// Covers two refusals: a file that does not know the request, and an empty command block, which
// must give EINVAL.
TEST(ScsiTransport, RefusesWhatIsNoScsiDevice) {
    const int fd = open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    const unsigned char cdb[6] = {};
    vorn::scsi_request r;
    r.cdb = cdb;
    r.cdb_length = sizeof cdb;
    vorn::scsi_reply reply;
    EXPECT_EQ(vorn::tape_scsi_transport().execute(fd, r, reply), -1);
    r.cdb_length = 0;
    // Cleared so that the errno of the failed call above cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(vorn::tape_scsi_transport().execute(fd, r, reply), -1);
    EXPECT_EQ(errno, EINVAL);
    close(fd);
}

TEST(ScsiTransport, TellsTapesFromOtherFiles) {
    virtual_tape tape;
    const int fd = open(tape.device().c_str(), O_RDONLY);
    const int other = open("/dev/null", O_RDONLY);
    EXPECT_TRUE(vorn::is_tape_drive(fd));
    EXPECT_FALSE(vorn::is_tape_drive(other));
    close(fd);
    close(other);
}

// The replacement is process-wide and kept by address. It must be taken back before fake goes out
// of scope, or later users would reach a dead object; nullptr restores the platform's transport.
TEST(ScsiTransport, TestsCanPutTheirOwnInPlace) {
    packet_scsi_transport fake;
    vorn::scsi_transport& platform = vorn::tape_scsi_transport();
    vorn::use_tape_scsi_transport(&fake);
    EXPECT_EQ(&vorn::tape_scsi_transport(), &fake);
    vorn::use_tape_scsi_transport(nullptr);
    EXPECT_EQ(&vorn::tape_scsi_transport(), &platform);
}

}  // namespace
}  // namespace vtape
