// Autodetection: the product-text predicates, the capability query and its
// media templates, duplicate devices, the node families probed and how each
// detected device's resource is refined. Devices are fixture files answered
// by the tape and query utility stand-ins, on nodes made in the sandbox's
// own /dev.
#include <gtest/gtest.h>

#include <map>

#include "autodetect.h"
#include "installer_fixture.h"
#include "local_records.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;

using installer_test::DEVICES;
using installer_test::device;
using installer_test::device_log;
using installer_test::fixture_path;

// Keeps a null pointer apart from an empty string and lets both be compared or printed; building a
// std::string from null is undefined.
std::string text(const char* v) { return v ? v : "(null)"; }

// The common ground is just a defaults group and the directory for device fixtures. Each test adds
// the devices it needs, so a test that adds none sees a machine without drives.
class Autodetect : public ::testing::Test {
protected:
    void SetUp() override {
        vorntest::set_up_local_records({"defaults"});
        vorntest::sh("mkdir -p " + DEVICES);
    }
};

// The table pins down where one product text lies inside another. "DVD-RAM" begins with "DVD-R"
// but must not count as is_dvd_r, and "CD-RW" begins with "CD-R" but must not count as is_cd_r.
// is_dvd_not_ram holds for the DVD rows other than the RAM one, even for plain "DVD DD-1", while
// "PX-W8220T" counts as CD-RW although it names no medium.
TEST(AutodetectPredicates, ProductTexts) {
    struct {
        const char* product;
        int dvd, plus_rw, ram, not_ram, dvd_r, cd_rw, cd_r;
    } cases[] = {
        {"DVD-RAM GH22", 1, 0, 1, 0, 0, 0, 0},
        {"DVD+RW DRU-710", 1, 1, 0, 1, 0, 0, 0},
        {"DVD-RW DRW-1814", 1, 0, 0, 1, 1, 0, 0},  // "DVD-RW" holds "DVD-R"
        {"DVD-ROM SD-616", 1, 0, 0, 1, 1, 0, 0},
        {"DVD DD-1", 1, 0, 0, 1, 0, 0, 0},
        {"CD-RW CRX230", 0, 0, 0, 0, 0, 1, 0},
        {"CD-R PCRW", 0, 0, 0, 0, 0, 0, 1},
        {"PX-W8220T", 0, 0, 0, 0, 0, 1, 0},
        {"CD-ROM CDU", 0, 0, 0, 0, 0, 0, 1},  // "CD-ROM" holds "CD-R"
        {"", 0, 0, 0, 0, 0, 0, 0},
        {"dvd-ram", 0, 0, 0, 0, 0, 0, 0},  // case matters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(is_dvd(c.product), c.dvd);
        EXPECT_EQ(is_dvd_plus_rw(c.product), c.plus_rw);
        EXPECT_EQ(is_dvd_ram(c.product), c.ram);
        EXPECT_EQ(is_dvd_not_ram(c.product), c.not_ram);
        EXPECT_EQ(is_dvd_r(c.product), c.dvd_r);
        EXPECT_EQ(is_cd_rw(c.product), c.cd_rw);
        EXPECT_EQ(is_cd_r(c.product), c.cd_r);
    }
    // A device may report no product at all, which has to read as "not a DVD" without touching the
    // pointer.
    EXPECT_EQ(is_dvd(nullptr), 0);
}

// Runs of blanks and tabs shrink to one blank and vanish at both ends, so a text of nothing but
// blanks becomes empty.
TEST(AutodetectText, SpacesAndQuotes) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"  EXABYTE   EXB-480 \t 1.0  ", "EXABYTE EXB-480 1.0"}, {"", ""}, {" \t ", ""}, {"a", "a"}};
    for (const auto& c : cases) {
        std::string s = c.in;
        normalise_spaces(s);
        EXPECT_EQ(s, c.out) << "'" << c.in << "'";
    }
    // The result is cut at 511 characters, here from 600, so a longer text loses its tail.
    std::string long_text(600, 'x');
    normalise_spaces(long_text);
    EXPECT_EQ(long_text.size(), 511u);
    // Quotes go wherever they stand, not just as a pair around the text: the blank between the two
    // quoted parts stays and x follows it directly.
    std::string q = "\"HP\" \"\"x";
    strip_quotes(q);
    EXPECT_EQ(q, "HP x");
}

// What the capability query makes of a device's reply: the templates of
// every slot that has one.
TEST_F(Autodetect, CapabilityQueryFillsMediaSlots) {
    const std::string cd_write = "%p/cdrecord dev=1,0,0 %B speed=%s -";
    const std::string cd_format = "%p/cdrecord dev=1,0,0 blank=fast speed=%s";
    const std::string read = "%p/vorn.tape -arg %b -r %r";
    const std::string dvd_write = "%p/vorn.tape -arg %b -w %r";
    using slots = std::map<int, std::vector<std::string>>;  // slot: write, format, read
    // In the first row VT_WRITE_CDR=1 gives slot 3 a write template and VT_WRITE_CDRW=1 gives slot
    // 4 write and format, through cdrecord with the device from VT_CDR_DEV. Its two read flags
    // give no read template, as the drive reads no DVD. In the second row VT_READ_DVDROM and
    // VT_READ_CDR together give slots 2, 3 and 5 a read template. The tape row carries such flags
    // too, and they must have no effect there.
    struct {
        const char* name;
        const char* fixture;
        int type;
        slots expected;
        int rdonly;
    } cases[] = {
        {"CD-RW writer, no DVD read",
         "VT_RTYPE=3\nVT_CDR_DEV=\"1,0,0\"\nVT_WRITE_CDR=1\nVT_WRITE_CDRW=1\nVT_READ_CDR=1\nVT_READ_CDRW=1\n",
         RTYPE_CDROM, slots{{3, {cd_write, "", ""}}, {4, {cd_write, cd_format, ""}}}, 1},
        {"DVD writer reading CD-R",
         "VT_RTYPE=5\nVT_WRITE_DVDR=1\nVT_WRITE_DVDPRW=1\nVT_READ_DVDROM=1\nVT_READ_CDR=1\n", RTYPE_DVD,
         slots{{2, {"", "", read}},
               {3, {"", "", read}},
               {5, {"", "", read}},
               {7, {dvd_write, "", ""}},
               {8, {dvd_write, "%p/vorn.tape -E %r", ""}}},
         1},
        {"tape drive", "VT_RTYPE=2\nVT_WRITE_CDR=1\nVT_READ_DVDROM=1\n", RTYPE_TAPE, slots{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one node, so each fixture replaces the one before it.
        device("/dev/rcd0", c.fixture);
        EXPECT_EQ(in_child([&] {
                      resource* r = check_emx("/dev/rcd0");
                      if (!r) return 1;
                      EXPECT_EQ(r->get_rtype(), c.type);
                      EXPECT_EQ(r->is_read_only(0), c.rdonly != 0);
                      // Going through all slots, not just those in the map, also catches a
                      // template that landed in the wrong slot: a slot missing from the map must
                      // have three empty templates.
                      for (int slot = 0; slot < MEDIA_SLOTS; ++slot) {
                          auto it = c.expected.find(slot);
                          const std::vector<std::string> want =
                              it == c.expected.end() ? std::vector<std::string>{"", "", ""} : it->second;
                          EXPECT_EQ(r->get_template(slot, TEMPLATE_WRITE), want[0]) << "slot " << slot;
                          EXPECT_EQ(r->get_template(slot, TEMPLATE_FORMAT), want[1]) << "slot " << slot;
                          EXPECT_EQ(r->get_template(slot, TEMPLATE_READ), want[2]) << "slot " << slot;
                      }
                      return 0;
                  }),
                  0);
        // The log shows that the templates came from a query put to this very device.
        EXPECT_NE(device_log("/dev/rcd0").find("-terse -.c /dev/rcd0"), std::string::npos);
    }
}

// First come values taken over from the reply, then values that must stay at 0, then the replies
// that give no resource.
TEST_F(Autodetect, CapabilityValuesAndRefusals) {
    device("/dev/rcd0", "VT_RTYPE=2\nVT_BURNPROOF=1\nVT_WRITE_SPEED=8\nVT_CAPT0=0\n");
    EXPECT_EQ(in_child([] {
                  // The two failure codes differ, so the status tells a missing resource (1) from
                  // wrong values (2).
                  resource* r = check_emx("/dev/rcd0");
                  if (!r) return 1;
                  return r->get_burnproof() == 1 && r->get_speed() == 8 ? 0 : 2;
              }),
              0);
    // For this DVD reply VT_CAPT0=4700 must not reach get_volsz, and a reply without VT_BURNPROOF
    // must read as 0, not as unknown.
    device("/dev/rcd0", "VT_RTYPE=5\nVT_WRITE_DVDR=1\nVT_CAPT0=4700\n");
    EXPECT_EQ(in_child([] {
                  resource* r = check_emx("/dev/rcd0");
                  return r && r->get_volsz() == 0 && r->get_burnproof() == 0 ? 0 : 1;
              }),
              0);
    // No capability resource: no type, type "other", a failing query, no device.
    const char* const fixtures[] = {"VT_SCSILEV=2\n", "VT_RTYPE=4\n", "VT_RTYPE=3\nREFUSE=c\n", nullptr};
    // The null entry stands for a node without a device: the fixture of the round before is
    // removed instead of replaced.
    for (const char* fixture : fixtures) {
        if (fixture)
            device("/dev/rcd0", fixture);
        else
            vorntest::sh("rm -f " + fixture_path("/dev/rcd0"));
        EXPECT_EQ(in_child([] { return check_emx("/dev/rcd0") == nullptr ? 0 : 1; }), 0)
            << (fixture ? fixture : "no device");
    }
}

// unique_ae: a device without a capability resource falls back to a plain
// resource of the probed type, a DVD drive is dropped; known nodes give no
// entry.
TEST_F(Autodetect, EntriesForProbedDevices) {
    device("/dev/rcd0", "VT_RTYPE=4\n");
    EXPECT_EQ(in_child([] {
                  // Type 4 is refused by check_emx, as the test above shows, so this entry can
                  // come only from the probed type passed in; its resource is named after that
                  // type.
                  ae* e = unique_ae("/dev/rcd0", RTYPE_CDROM, "/dev/rcd0", "/dev/cd0", "/dev/cd0", 0);
                  if (!e) return 1;
                  EXPECT_EQ(e->get_rtype(), RTYPE_CDROM);
                  EXPECT_STREQ(e->get_resource()->get_name(), "cdrom0");
                  EXPECT_EQ(text(e->get_cnode()), "/dev/rcd0");
                  EXPECT_EQ(text(e->get_dnode()), "/dev/cd0");
                  EXPECT_EQ(e->flags, 0);
                  EXPECT_EQ(e->is_marked(), 0);
                  // The same reply with a probed type of DVD yields nothing. The control node is a
                  // different one here, so the refusal does not hang on the node used just before.
                  EXPECT_EQ(unique_ae("/dev/rcd0", RTYPE_DVD, "/dev/rcd1", nullptr, nullptr, 0), nullptr);
                  EXPECT_EQ(unique_ae(nullptr, RTYPE_NONE, "/dev/xct0", nullptr, nullptr, 0), nullptr);
                  // The last two arguments come back as get_nrnode and get_iface. A null first
                  // argument is no obstacle to an entry, whereas RTYPE_NONE in the call above is.
                  ae* t = unique_ae(nullptr, RTYPE_TAPE, "/dev/xct0", "/dev/rct0", "/dev/nrct0", 1);
                  if (!t) return 2;
                  EXPECT_EQ(t->get_iface(), 1);
                  EXPECT_EQ(text(t->get_nrnode()), "/dev/nrct0");
                  return 0;
              }),
              0);
    // Stored resources on the same control node or device node.
    const std::string resmgr = "/usr/lib/vorn/bin/vorn.resmgr";
    // The record is stored by the resource manager program, outside the child, so unique_ae has to
    // find it among the stored resources.
    ASSERT_EQ(vorntest::run({resmgr, "-update", "tape", "old", "-cnode", "/dev/xStp0", "-dnode", "/dev/rStp0"}).status, 0)
        << "resource manager refused";
    // The first call shares just the control node with the stored tape, the second just the device
    // node, and either is enough to be turned away. The third shares neither and must pass, which
    // shows that the refusals are not general.
    EXPECT_EQ(in_child([] {
                  if (unique_ae(nullptr, RTYPE_TAPE, "/dev/xStp0", "/dev/other", nullptr, 0)) return 1;
                  if (unique_ae(nullptr, RTYPE_TAPE, "/dev/xStp9", "/dev/rStp0", nullptr, 0)) return 2;
                  return unique_ae(nullptr, RTYPE_TAPE, "/dev/xStp1", "/dev/rStp1", nullptr, 0) ? 0 : 3;
              }),
              0);
}

// A plain copy of what the tests compare. The resource objects live in the child that ran the
// detection and are gone by the time the parent looks.
struct detected {
    std::string cnode, dnode, nrnode, mnode, desc;
    int type, flags, comp;
};

// Runs the whole detection in a child and reports what it found.
std::vector<detected> detect_all(int* notice = nullptr) {
    // The child shares no memory with the test, so the results travel through this file: one line
    // of counts, then one line per device.
    const std::string out = "/tmp/detected";
    in_child([&] {
        autodetector a;
        // show() has to run before anything is read, since the counts and resources below are
        // those it leaves in the detector.
        a.show();
        FILE* f = fopen(out.c_str(), "w");
        fprintf(f, "%d %d %d %d\n", a.get_count(), a.get_notice(), a.get_drive_count(), a.get_changer_count());
        for (int i = 0; i < a.get_count(); ++i) {
            resource* r = a.get_resource(i);
            // The bar separates fields and the newline separates devices, so neither may occur in
            // a node name or description. A missing node is written as "(null)".
            fprintf(f, "%s|%s|%s|%s|%s|%d|%d|%d\n", text(r->get_cnode()).c_str(), text(r->get_dnode()).c_str(),
                    text(r->get_nrnode()).c_str(), text(r->get_mnode()).c_str(), text(r->get_desc()).c_str(),
                    r->get_rtype(), a.get_flags(i), r->get_comp());
            // Storing each resource lets a test ask the resource manager for it by name
            // afterwards, as the model checks do.
            r->save();
        }
        fclose(f);
        return 0;
    });
    std::vector<detected> found;
    const std::string all = vorntest::read_file(out);
    size_t at = all.find('\n');
    // A count of -1 makes an empty or missing result file fail the checks below, where 0 would
    // look like a detection that found nothing.
    int count = -1, n = 0, drives = 0, changers = 0;
    sscanf(all.c_str(), "%d %d %d %d", &count, &n, &drives, &changers);
    if (notice) *notice = n;
    // Here "at" is the newline that ends the previous line, so the first round starts right behind
    // the counts and the loop stops when nothing follows the last newline.
    while (at != std::string::npos && at + 1 < all.size()) {
        const size_t end = all.find('\n', at + 1);
        std::string line = all.substr(at + 1, end - at - 1);
        std::vector<std::string> f;
        size_t p = 0, bar;
        while ((bar = line.find('|', p)) != std::string::npos) f.push_back(line.substr(p, bar - p)), p = bar + 1;
        // No bar follows the last field, so the loop above leaves it over: seven bars make eight
        // fields.
        f.push_back(line.substr(p));
        found.push_back({f[0], f[1], f[2], f[3], f[4], std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7])});
        at = end;
    }
    EXPECT_EQ(static_cast<int>(found.size()), count);
    // Each detected entry must be counted either as a drive or as a changer, never as both or
    // neither.
    EXPECT_EQ(drives + changers, count);
    return found;
}

TEST_F(Autodetect, NoDevicesGivesTheNullDevice) {
    EXPECT_TRUE(detect_all().empty());
    // The detection reports no entry, so detect_all saved nothing; the null device found here was
    // stored by the detector itself.
    const auto r = vorntest::run({"/usr/lib/vorn/bin/vorn.resmgr", "-terse", "NullDevice"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("VM_DNODE=\"/dev/null\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("VM_RDESC=\"Throws Out Data\""), std::string::npos) << r.out;
    // A second run finds the stored one and keeps it.
    EXPECT_TRUE(detect_all().empty());
    // The complete list is compared, so a second null device under another name would show up as
    // an extra line.
    const auto list = vorntest::run({"/usr/lib/vorn/bin/vorn.resmgr", "-list"});
    EXPECT_EQ(list.out, "NullDevice other\n");
}

TEST_F(Autodetect, ProbeOrderAndTypes) {
    // xStp0 and xct0 give the same reply, so leaving xct0 out can be due only to the xStp drive
    // and not to its answer.
    const std::string tape = "VT_SCSILEV=2\nVT_VENDOR=HP\nVT_PRODUCT=Ultrium\nVT_REVISION=1.0\nVT_RTYPE=2\n";
    device("/dev/xStp0", tape);
    device("/dev/xct0", tape);
    device("/dev/xStp2", "VT_SCSILEV=0\nVT_RTYPE=2\n");       // level 0: not there
    device("/dev/xStp3", "VT_SCSILEV=2\nREFUSE=i\n");         // inquiry fails
    // Both CD nodes reply with type 4 and get no capability resource. They differ in the product
    // text, and that alone decides that rcd0 is dropped and rcd1 kept.
    device("/dev/rcd0", "VT_SCSILEV=2\nVT_PRODUCT=\"DVD-RW DRW\"\nVT_RTYPE=4\n");
    device("/dev/rcd1", "VT_SCSILEV=2\nVT_PRODUCT=\"CD-RW CRX\"\nVT_RTYPE=4\n");
    vorntest::sh("touch /dev/Sjk0");  // a node without an answering device
    int notice = 0;
    const auto found = detect_all(&notice);
    ASSERT_EQ(found.size(), 2u) << "a DVD drive without capability resource is dropped";
    EXPECT_EQ(found[0].cnode, "/dev/xStp0");
    EXPECT_EQ(found[0].dnode, "/dev/rStp0");
    EXPECT_EQ(found[0].nrnode, "/dev/nrStp0");
    EXPECT_EQ(found[0].type, RTYPE_TAPE);
    EXPECT_EQ(found[0].desc, "HP Ultrium 1.0");
    EXPECT_EQ(found[1].cnode, "/dev/rcd1");
    EXPECT_EQ(found[1].type, RTYPE_CDROM) << "a CD-RW drive stays a CD-ROM resource";
    EXPECT_EQ(notice, 1);
    // An empty log is stronger than a missing entry: the node was not even asked.
    EXPECT_EQ(device_log("/dev/xct0"), "") << "xct nodes are probed only without xStp drives";
}

TEST_F(Autodetect, CdDrivesAndTapesWithoutStreamDrives) {
    // There is no xct0, so the probe must go on past a gap in the numbers.
    device("/dev/xct1", "VT_SCSILEV=2\nVT_PRODUCT=DAT\nVT_COMPRESSION=1\n");
    device("/dev/rcd0", "VT_SCSILEV=2\nVT_PRODUCT=\"DVD-RAM X\"\nVT_RTYPE=5\nVT_WRITE_DVDRAM=1\n");
    // This drive and xct1 both report VT_COMPRESSION=1, but the tape ends with comp 1 and the
    // CD-ROM resource with 0.
    device("/dev/rcd1", "VT_SCSILEV=2\nVT_PRODUCT=\"CD-RW CRX\"\nVT_RTYPE=4\nVT_COMPRESSION=1\n");
    int notice = 0;
    const auto found = detect_all(&notice);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].cnode, "/dev/xct1");
    EXPECT_EQ(found[0].comp, 1);
    EXPECT_EQ(device_log("/dev/xct1").find("-.c"), std::string::npos) << "xct drives get no capability query";
    EXPECT_EQ(found[1].type, RTYPE_DVD);
    EXPECT_EQ(found[1].mnode, "/dev/cd0");
    EXPECT_EQ(found[1].dnode, "/dev/cd0");
    EXPECT_EQ(found[2].type, RTYPE_CDROM);
    EXPECT_EQ(found[2].comp, 0) << "a CD-ROM resource never compresses";
    EXPECT_EQ(notice, 1);
}

TEST_F(Autodetect, MediumCompressionAndModels) {
    // The compression reply of 1 must not count here: with VT_MEDIA=0 the state is not asked for,
    // and comp ends as 2. The next drive has a medium and replies 0, which gives 2 as well.
    device("/dev/xStp0", "VT_SCSILEV=2\nVT_PRODUCT=Ultrium\nVT_RTYPE=2\nVT_MEDIA=0\nVT_COMPRESSION=1\n");
    device("/dev/xStp1", "VT_SCSILEV=2\nVT_VENDOR=EXABYTE\nVT_PRODUCT=Mammoth2\nVT_RTYPE=2\nVT_COMPRESSION=0\n");
    device("/dev/Sjk0", "VT_SCSILEV=2\nVT_VENDOR=EXABYTE\nVT_PRODUCT=EXB-480\nVT_RTYPE=1\n");
    device("/dev/Sjk1", "VT_SCSILEV=2\nVT_VENDOR=\"ADIC \"\nVT_PRODUCT=\"FastStor  DLT\"\nVT_RTYPE=1\n");
    device("/dev/Sjk2", "VT_SCSILEV=2\nVT_VENDOR=SPECTRA\nVT_PRODUCT=215\nVT_RTYPE=1\n");
    // Tape drives come before changers, so found[3] is Sjk1, behind xStp0, xStp1 and Sjk0.
    const auto found = detect_all();
    ASSERT_EQ(found.size(), 5u);
    // The flag is masked out because other flags may be set beside it, while the drive with a
    // medium must have none at all.
    EXPECT_EQ(found[0].flags & AE_NO_MEDIUM, AE_NO_MEDIUM);
    EXPECT_EQ(found[0].comp, 2);
    EXPECT_EQ(device_log("/dev/xStp0").find("-terse -t"), std::string::npos) << "no state query without medium";
    EXPECT_EQ(found[1].flags, 0);
    EXPECT_EQ(found[1].comp, 2);
    // The blank at the end of the vendor and the double blank in the product have both shrunk to
    // one.
    EXPECT_EQ(found[3].desc, "ADIC FastStor DLT");

    const std::string resmgr = "/usr/lib/vorn/bin/vorn.resmgr -terse ";
    // Names are numbered within each kind in probe order: tape1 is the Mammoth2 at xStp1 and
    // changer0 to changer2 are Sjk0 to Sjk2. The changers differ just in vendor and product, so
    // the settings must follow from those: the EXB-480 has VM_LDLY 0 where the others have 5, and
    // the 215 has VM_PREUNLOAD 0 where the others have 1. The closing quote in each text keeps "1"
    // from matching a longer number.
    struct {
        const char* name;
        const char* want;
    } stored[] = {
        {"tape1", "VM_DEFER_DP=\"1\""},
        {"changer0", "VM_POSTLOAD=\"1\""},  {"changer0", "VM_PREUNLOAD=\"1\""}, {"changer0", "VM_LDLY=\"0\""},
        {"changer1", "VM_PREUNLOAD=\"1\""}, {"changer1", "VM_LDLY=\"5\""},
        {"changer2", "VM_POSTLOAD=\"1\""},  {"changer2", "VM_PREUNLOAD=\"0\""}, {"changer2", "VM_LDLY=\"5\""},
    };
    for (const auto& s : stored) {
        const std::string out = vorntest::sh(resmgr + s.name).out;
        EXPECT_NE(out.find(s.want), std::string::npos) << s.name << " lacks " << s.want << ":\n" << out;
    }
}

}  // namespace
