// Resources saved to the resource manager of a machine and read back by
// other processes, listed, renamed, deleted and authorised, on the local
// machine and on test host beta.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/base.h"
#include "resource/resource.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// Checks how resources are saved, looked up, listed, renamed, deleted and authorised. Many tests
// set fields on an object in the test process, call save() and then run the probe program through
// a shell, so the values compared come from a second process and not from the object's own memory.
// save_full_tape and expect_full_tape form a pair: a value changed in one must be changed in the
// other. The failure tests put a different script in place of the manager, and the device tests
// compare the command logs kept beside the device files.
const std::string PROBE = binary_dir() + "/tests/resource/resource_probe";
const std::string RESMGR = "/usr/lib/vorn/bin/vorn.resmgr";

// The fields another process reads for id, by name.
// as_user runs it as that user, with the group as_group (default: the
// user's name followed by "grp") and the user's supplementary groups.
std::map<std::string, std::string> probe(const std::string& id, const std::string& slots = "",
                                         const std::string& as_user = "",
                                         std::string as_group = "") {
    // The single quotes keep characters such as ; and $ in the id away from the shell; an id
    // holding a single quote would end the quoting. slots stays unquoted so that "0 1 14" becomes
    // three arguments.
    std::string line = PROBE + " '" + id + "' " + slots;
    // For op this gives opgrp. Without a user it gives a bare "grp", which is not used because the
    // setpriv prefix is then left out.
    if (as_group.empty()) as_group = as_user + "grp";
    if (!as_user.empty())
        line = "setpriv --reuid=" + as_user + " --regid=" + as_group + " --init-groups " + line;
    run_result r = sh(line);
    // ASSERT_EQ returns without a value and so cannot be used in a function that returns a map.
    // After a failure the parsing goes on with whatever was printed.
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> fields;
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t end = r.out.find('\n', pos);
        std::string l = r.out.substr(pos, end - pos);
        // Only the first '=' separates name and value, because values may hold more of them:
        // "TR1=dd if=/dev/rStp0" gives the name TR1 and the value "dd if=/dev/rStp0". Lines
        // without '=' are dropped.
        size_t eq = l.find('=');
        if (eq != std::string::npos) fields[l.substr(0, eq)] = l.substr(eq + 1);
        // When the last line has no newline, end is npos and npos + 1 would wrap round to 0 and
        // start the loop again, so the end of the text is used instead.
        pos = end == std::string::npos ? r.out.size() : end + 1;
    }
    return fields;
}

// A tape drive with every kind of setting, saved on machine.
resource* save_full_tape(const std::string& machine, const std::string& name) {
    resource* r = resource::get_resource(machine + ":tape!" + name);
    r->set_dnode("/dev/rStp0");
    r->set_nrnode("/dev/nrStp0");
    // A shell would expand or alter the substitutions, the quote and the backslash, so finding
    // exactly this text again in DESC shows that it passed through as plain data.
    r->set_desc("Tape $(touch /tmp/ran); `id` it's \\ here");
    r->set_eblk(128);
    r->set_volsz(2000000);
    r->set_tblk(512);
    r->set_part(1);
    r->set_locth(30);
    r->set_tapealert(1);
    r->set_comp(2);
    r->set_ldly(4);
    r->set_nowait(1);
    r->set_defer_dp(1);
    r->set_wcmd(1, "%p/vorn.tape -arg %b -w %r");
    r->set_rcmd(1, "dd if=/dev/rStp0 bs=$((512*%b)) | cat");
    r->set_fcmd(12, "echo 'blank %r' >&2");
    // Read back as two separate fields: the changer as CHGRESC and the drive element as CHGDTE.
    // get_barcode needs both.
    r->set_assoc("alpha:c1", "dt0");
    EXPECT_EQ(r->save(), 0);
    return r;
}

void expect_full_tape(const std::map<std::string, std::string>& f) {
    // at() throws when a name is missing, so a template that was lost in saving ends the test with
    // an exception and is not taken for an empty value.
    EXPECT_EQ(f.at("EXISTS"), "1");
    EXPECT_EQ(f.at("RTYPE"), "2");
    EXPECT_EQ(f.at("DNODE"), "/dev/rStp0");
    EXPECT_EQ(f.at("NRNODE"), "/dev/nrStp0");
    EXPECT_EQ(f.at("DESC"), "Tape $(touch /tmp/ran); `id` it's \\ here");
    EXPECT_EQ(f.at("EBLK"), "128");
    EXPECT_EQ(f.at("VOLSZ"), "2000000");
    EXPECT_EQ(f.at("TBLK"), "512");
    EXPECT_EQ(f.at("PART"), "1");
    EXPECT_EQ(f.at("LOCTH"), "30");
    EXPECT_EQ(f.at("TAPEALERT"), "1");
    EXPECT_EQ(f.at("COMP"), "2");
    EXPECT_EQ(f.at("LDLY"), "4");
    EXPECT_EQ(f.at("NOWAIT"), "1");
    EXPECT_EQ(f.at("DEFER_DP"), "1");
    // save_full_tape never sets this field; the 1 is supplied by the resource code.
    EXPECT_EQ(f.at("DBUF"), "1");
    EXPECT_EQ(f.at("CNODE"), "(unset)");
    EXPECT_EQ(f.at("TW1"), "%p/vorn.tape -arg %b -w %r");
    EXPECT_EQ(f.at("TR1"), "dd if=/dev/rStp0 bs=$((512*%b)) | cat");
    EXPECT_EQ(f.at("TF12"), "echo 'blank %r' >&2");
    EXPECT_EQ(f.at("CHGRESC"), "alpha:c1");
    EXPECT_EQ(f.at("CHGDTE"), "dt0");
}

bool has_line(const std::string& out, const std::string& line) {
    // The newline put in front lets the first line match too, and those round the searched text
    // demand a whole line. A last line without a newline is not found.
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

TEST(ResourceStore, SavedResourceIsReadBackWholeByAnotherProcess) {
    save_full_tape("alpha", "t1");
    expect_full_tape(probe("t1"));
    expect_full_tape(probe("localhost:t1"));
    EXPECT_EQ(read_file("/tmp/ran"), "");
    // A CD writer's own settings.
    resource* cd = resource::get_resource("cdrom!cdw1");
    cd->set_speed(8);
    cd->set_burnproof(1);
    cd->set_hdbuf_fname("/var/tmp/cd buffer");
    cd->set_use_hdbuf(1);
    cd->set_rdonly(0);
    ASSERT_EQ(cd->save(), 0);
    auto f = probe("cdw1");
    // The type was never set by a call; it comes from the "cdrom!" prefix of the id.
    EXPECT_EQ(f.at("RTYPE"), "3");
    EXPECT_EQ(f.at("SPEED"), "8");
    EXPECT_EQ(f.at("BURNPROOF"), "1");
    EXPECT_EQ(f.at("HDBUF_FNAME"), "/var/tmp/cd buffer");
    EXPECT_EQ(f.at("USE_HDBUF"), "1");
    EXPECT_EQ(f.at("RDONLY"), "0");
    EXPECT_EQ(f.at("MNODE"), "(unset)");
    // No volume size was set on this writer, so this is the value the resource code supplies for
    // it.
    EXPECT_EQ(f.at("VOLSZ"), "665984");
}

TEST(ResourceStore, SavingANewResourceWritesItsDeviceLog) {
    sh("mkdir -p /usr/lib/vorn/system/logs");
    resource* r = save_full_tape("alpha", "t1");
    std::string log = read_file("/usr/lib/vorn/system/logs/t1");
    // The entry opens with a rule of 75 dashes and its newline, which makes 76 characters.
    EXPECT_EQ(log.substr(0, 76), std::string(75, '-') + "\n");
    EXPECT_NE(log.find("\n\nResource alpha:t1 Created\n"), std::string::npos) << log;
    // Saving again: it exists, so no second entry.
    ASSERT_EQ(r->save(), 0);
    EXPECT_EQ(read_file("/usr/lib/vorn/system/logs/t1"), log);
    ASSERT_EQ(r->destroy(), 0);
    std::string after = read_file("/usr/lib/vorn/system/logs/t1");
    // The old text must still be the beginning of the file: destroying a resource appends to its
    // log and neither rewrites nor removes it.
    EXPECT_EQ(after.substr(0, log.size()), log);
    // 21 is the length of the expected ending: two newlines, the 18 characters of "Resource
    // Destroyed" and one newline.
    EXPECT_EQ(after.substr(after.size() - 21), "\n\nResource Destroyed\n");

    // A device path as name keeps its log inside the logs directory.
    resource* dev = resource::get_resource("tape!/dev/rStp5");
    ASSERT_EQ(dev->save(), 0);
    // Each slash of the name becomes an underscore in the file name, so /dev/rStp5 is logged in
    // _dev_rStp5, while the message inside keeps the real path.
    EXPECT_NE(read_file("/usr/lib/vorn/system/logs/_dev_rStp5")
                  .find("Resource " + get_local_host_name() + ":/dev/rStp5 Created"),
              std::string::npos);
}

TEST(ResourceStore, LookupOfAnUnknownDevicePath) {
    resource* r = resource::get_resource("tape!/dev/rStp9");
    EXPECT_FALSE(r->exists());
    EXPECT_EQ(r->get_rtype(), RTYPE_TAPE);
    EXPECT_STREQ(r->get_name(), "/dev/rStp9");
    // Nobody set a device node: a name that is itself a device path is used for it as well. A
    // plain name such as t1 leaves it null.
    EXPECT_STREQ(r->get_dnode(), "/dev/rStp9");
    EXPECT_EQ(r->get_machine(), get_local_host_name());
    EXPECT_EQ(r->get_eblk(), 64);
    EXPECT_EQ(r->get_comp(), 1);
    EXPECT_EQ(r->get_retcode(), RESOURCE_NO_REPLY);
    // The same object for the same device, under any spelling of the host.
    EXPECT_EQ(resource::get_resource("localhost:/dev/rStp9"), r);
    EXPECT_EQ(resource::get_resource("ALPHA:tape!/dev/rStp9"), r);
    EXPECT_EQ(r->get_id(), "alpha:tape!/dev/rStp9");  // without the local domain
}

TEST(ResourceStore, ListAndListdesc) {
    save_full_tape("alpha", "t1");
    resource* c = resource::get_resource("changer!c1");
    c->set_desc("Jukebox one");
    ASSERT_EQ(c->save(), 0);
    resource* o = resource::get_resource("other!f1");
    ASSERT_EQ(o->save(), 0);

    std::vector<std::string> names, types, descs;
    ASSERT_EQ(resource::list(names, types, nullptr, nullptr, nullptr), 0);
    // The resources were saved in the order t1, c1, f1, so the list comes back sorted by name.
    // types and descs run parallel to names.
    EXPECT_EQ(names, (std::vector<std::string>{"c1", "f1", "t1"}));
    EXPECT_EQ(types, (std::vector<std::string>{"changer", "other", "tape"}));
    ASSERT_EQ(resource::list(names, types, "archive", "alpha", &descs), 0);
    // The "archive" filter leaves out the changer but keeps both the tape drive and the resource
    // of type other.
    EXPECT_EQ(names, (std::vector<std::string>{"f1", "t1"}));
    // f1 has no description and still gets an empty entry; without it the texts would no longer
    // line up with the names.
    EXPECT_EQ(descs, (std::vector<std::string>{"", "Tape $(touch /tmp/ran); `id` it's \\ here"}));
    ASSERT_EQ(resource::list(names, types, "changer", nullptr, &descs), 0);
    EXPECT_EQ(descs, (std::vector<std::string>{"Jukebox one"}));
    EXPECT_EQ(resource::list(names, types, "no such; filter", nullptr, nullptr), 1);
    // The vector was filled by the earlier calls, so being empty here means that list clears it
    // even when it fails.
    EXPECT_TRUE(names.empty());
}

TEST(ResourceStore, UniqueNames) {
    resource* a = resource::create_new_resource(nullptr, RTYPE_TAPE);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->get_name(), "tape0");
    EXPECT_EQ(a->get_rtype(), RTYPE_TAPE);
    // The new object has a name but is not stored yet. Only the save below takes tape0, which is
    // why the next request gets tape1.
    EXPECT_FALSE(a->exists());
    ASSERT_EQ(a->save(), 0);
    resource* b = resource::create_new_resource("localhost", RTYPE_TAPE);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->get_name(), "tape1");
    resource* d = resource::create_new_resource(nullptr, RTYPE_DVD);
    ASSERT_NE(d, nullptr);
    // Numbers are counted separately for each type, so the first DVD is 0 although a tape0 exists.
    EXPECT_STREQ(d->get_name(), "dvd0");
    EXPECT_EQ(d->get_wd(), 1);
}

TEST(ResourceStore, RenameThenDelete) {
    resource* r = save_full_tape("alpha", "t1");
    // set_name changes the object alone; save then moves the stored entry. Afterwards the manager
    // must answer status 2, its result for an unknown name, when asked for t1.
    r->set_name("t2");
    ASSERT_EQ(r->save(), 0);
    EXPECT_EQ(sh(RESMGR + " -terse t1").status, 2);
    auto f = probe("t2");
    expect_full_tape(f);
    EXPECT_EQ(f.at("NAME"), "t2");

    ASSERT_EQ(r->destroy(), 0);
    EXPECT_FALSE(r->exists());
    EXPECT_EQ(sh(RESMGR + " -terse t2").status, 2);
    EXPECT_EQ(probe("t2").at("EXISTS"), "0");
    // Nothing is left to delete, so a second destroy reports 1 and not success.
    EXPECT_EQ(r->destroy(), 1);
}

TEST(ResourceStore, NamesWithShellCharactersRunNothing) {
    // Unquoted in a command line, this name would end one command at the ';' and start a second,
    // with ${IFS} standing in for the blank.
    resource* r = resource::get_resource("other!f;touch${IFS}/tmp/ran");
    r->set_dnode("/tmp/$(touch /tmp/ran)");
    ASSERT_EQ(r->save(), 0);
    EXPECT_EQ(read_file("/tmp/ran"), "");
    auto f = probe("f;touch${IFS}/tmp/ran");
    EXPECT_EQ(f.at("EXISTS"), "1");
    EXPECT_EQ(f.at("DNODE"), "/tmp/$(touch /tmp/ran)");
    EXPECT_EQ(read_file("/tmp/ran"), "");
}

TEST(ResourceAuthorisation, RootGetsEverythingOfAnExistingTapeDrive) {
    save_full_tape("alpha", "t1");
    auto f = probe("t1", "0 1 14");
    // 127 is 1+2+4+8+16+32+64, that is, all seven low access bits.
    EXPECT_EQ(f.at("AUTH0"), "127");
    EXPECT_EQ(f.at("AUTH1"), "127");
    EXPECT_EQ(f.at("AUTH14"), "127");
    // Without interface root keeps only reading and writing; a resource that
    // does not exist likewise.
    resource* r = resource::get_resource("t1");
    // The change is not saved, so it is checked on this object; a probe would still read the
    // stored interface.
    r->set_iface(IFACE_OTHER);
    EXPECT_EQ(r->get_authorized(0), ACCESS_READ | ACCESS_WRITE);
    // Unlike the drive above without interface, a resource that does not exist also keeps
    // ACCESS_QUERY.
    EXPECT_EQ(probe("tape!nosuch", "0").at("AUTH0"),
              std::to_string(ACCESS_READ | ACCESS_WRITE | ACCESS_QUERY));
}

TEST(ResourceAuthorisation, GroupMemberAndOutsider) {
    // Three cases of group membership: owner has opsgrp as its main group, op has it only as a
    // supplementary one and stranger is not in it.
    ASSERT_EQ(sh("groupadd opsgrp && useradd -M -g opsgrp owner && groupadd opgrp && "
                 "useradd -M -g opgrp -G opsgrp op && groupadd strangergrp && useradd -M -g "
                 "strangergrp stranger")
                  .status,
              0);
    write_file("/tmp/dev.file", "");
    ASSERT_EQ(sh("chown owner:opsgrp /tmp/dev.file && chmod 0664 /tmp/dev.file").status, 0);
    resource* r = resource::get_resource("other!f1");
    r->set_dnode("/tmp/dev.file");
    ASSERT_EQ(r->save(), 0);
    // member is created after the save, so its access must be worked out at lookup and cannot have
    // been stored with the resource.
    ASSERT_EQ(sh("useradd -M -g opsgrp member").status, 0);
    // The group is named because the default would be membergrp, which does not exist. The result
    // 3 is read (1) plus write (2), from the group's rw in mode 0664.
    EXPECT_EQ(probe("f1", "0", "member", "opsgrp").at("AUTH0"), "3");
    // op's own group is opgrp; opsgrp is a supplementary group.
    EXPECT_EQ(probe("f1", "0", "op").at("AUTH0"), "3");
    EXPECT_EQ(probe("f1", "0", "stranger").at("AUTH0"), "1");
    ASSERT_EQ(sh("chmod 0660 /tmp/dev.file").status, 0);
    // Taking the read bit from others lowers the result from 1 to 0 without saving the resource
    // again.
    EXPECT_EQ(probe("f1", "0", "stranger").at("AUTH0"), "0");
    // A write template means the device is not written directly.
    r->set_wcmd(0, "cat >%r");
    ASSERT_EQ(r->save(), 0);
    // Slot 0 has the write template and loses the write bit, 3 becoming 1; slot 3 has none and
    // keeps 3.
    EXPECT_EQ(probe("f1", "0 3", "op").at("AUTH0"), "1");
    EXPECT_EQ(probe("f1", "0 3", "op").at("AUTH3"), "3");
}

TEST(ResourceFailures, ResourceManagerThatPrintsNothing) {
    write_file(RESMGR, "#!/bin/sh\nexit 0\n", 0755);
    resource* r = resource::get_resource("tape!t1");
    EXPECT_FALSE(r->exists());
    // Without an answer from the manager the object is still usable and holds its defaults.
    EXPECT_EQ(r->get_eblk(), 64);
    EXPECT_EQ(r->get_dnode(), nullptr);
    std::vector<std::string> names, types;
    EXPECT_EQ(resource::list(names, types, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(names.empty());
    // Callers must be ready for null: no new resource is made when the manager gives no answer.
    EXPECT_EQ(resource::create_new_resource(nullptr, RTYPE_TAPE), nullptr);
}

TEST(ResourceFailures, ResourceManagerThatFails) {
    // Saved while the real manager is still in place, so that the object exists before the failing
    // script takes over.
    save_full_tape("alpha", "t1");
    write_file(RESMGR, "#!/bin/sh\necho 'VM_RETCODE=\"5\"'\necho 'half a line'\nexit 5\n", 0755);
    resource* r = resource::get_resource("tape!t1");
    // get_resource hands back the object already known, so its fields must be read again for the
    // new script to be asked.
    r->recache_resource();
    EXPECT_FALSE(r->exists());
    EXPECT_EQ(r->get_retcode(), 5);
    EXPECT_EQ(r->save(), 5);
    std::vector<std::string> names, types, descs;
    EXPECT_EQ(resource::list(names, types, nullptr, nullptr, &descs), 5);
    EXPECT_TRUE(names.empty());  // "half a line" has no description line
    EXPECT_EQ(r->destroy(), 1);
    sh("rm " + RESMGR);
    EXPECT_NE(resource::list(names, types, nullptr, nullptr, nullptr), 0);
}

TEST(ResourceDevices, ScsiLevelAndBarcodeAreAskedOnce) {
    sh("mkdir -p /etc/vorntest/devices");
    write_file("/etc/vorntest/devices/t1", "VT_SCSILEV=3\n");
    write_file("/etc/vorntest/devices/c1", "VC_BCSUPPORT=Y\ndt0=VOL042\nst1=\n");
    ASSERT_EQ(resource::get_resource("changer!c1")->save(), 0);
    resource* r = save_full_tape("alpha", "t1");
    EXPECT_EQ(r->get_scsi_level(), 3);
    EXPECT_EQ(r->get_scsi_level(), 3);
    // Two calls were made but one command was logged, so the second answer came from the object.
    EXPECT_EQ(read_file("/etc/vorntest/devices/t1.log"), "-terse -i t1\n");
    std::string code;
    // The drive's own association leads to the barcode: the changer alpha:c1 is asked, and its
    // element dt0 holds VOL042.
    EXPECT_EQ(r->get_barcode(code), 0);
    EXPECT_EQ(code, "VOL042");
    // Empties the drive behind the object's back, so that a kept barcode can be told from a fresh
    // one.
    EXPECT_EQ(sh("/usr/lib/vorn/bin/vorn.changer un dt0 c1").status, 0);
    EXPECT_EQ(r->get_barcode(code), 0);  // kept, not asked again
    EXPECT_EQ(code, "VOL042");
    EXPECT_EQ(read_file("/etc/vorntest/devices/c1.log"), "-terse show t1\nun dt0 c1\n");
    r->clear_barcode();
    EXPECT_EQ(r->get_barcode(code), 0);
    // An empty drive is a success with an empty code, different from the failure status 1 of a
    // drive without element.
    EXPECT_EQ(code, "");

    // A drive without drive element has no barcode and runs nothing.
    resource* lone = resource::get_resource("tape!t5");
    lone->set_assoc("alpha:c1", nullptr);
    EXPECT_EQ(lone->get_barcode(code), 1);
    EXPECT_EQ(read_file("/etc/vorntest/devices/c1.log"),
              "-terse show t1\nun dt0 c1\n-terse show t1\n");
}

TEST(ResourceRemote, SavedOnBetaAndReadBackFromAlpha) {
    // The host must be running before the save, which writes to it.
    start_host("beta");
    resource* r = save_full_tape("beta", "bt1");
    EXPECT_EQ(r->get_is_local(), 0);
    auto f = probe("beta:bt1");
    expect_full_tape(f);
    EXPECT_EQ(f.at("MACHINE"), "beta");
    // The probe was asked for beta:bt1 without a type; the type in the id comes from the stored
    // data.
    EXPECT_EQ(f.at("ID"), "beta:tape!bt1");
    // This compares pointers: the name with its domain leads to the same object as the short one.
    EXPECT_EQ(resource::get_resource("beta.vorntest:bt1"), r);
    EXPECT_EQ(f.at("IS_LOCAL"), "0");
    // The description lives on beta only.
    run_result on_beta = on_host("beta", RESMGR + " -terse bt1");
    EXPECT_TRUE(has_line(on_beta.out, "VM_EBLK=\"128\"")) << on_beta.out;
    EXPECT_EQ(sh(RESMGR + " -terse bt1").status, 2);
    EXPECT_EQ(on_host("beta", "cat /tmp/ran 2>/dev/null").out, "");

    std::vector<std::string> names, types;
    ASSERT_EQ(resource::list(names, types, "tape", "beta", nullptr), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"bt1"}));
    r->set_name("bt2");
    ASSERT_EQ(r->save(), 0);
    ASSERT_EQ(r->destroy(), 0);
    // An empty directory shows that neither the old name bt1 nor the new name bt2 was left behind
    // on the remote machine.
    EXPECT_EQ(on_host("beta", "ls /usr/lib/vorn/system/resources").out, "");
}
