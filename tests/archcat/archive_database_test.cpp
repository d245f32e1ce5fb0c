/*
 * Checks how an archive label leads to an opened catalog, and which labels must lead to none. The
 * tests write small catalogs with the catalog engine, look them up through archive_database by
 * label, by path or by name, and compare keys, label and machine. The fixture works in the catalog
 * directory under /usr/lib/vorn and removes nothing afterwards, so a test can meet files that an
 * earlier one left. Opened databases are handed back with release(), not deleted.
 */
#include <gtest/gtest.h>

#include "archcat/archive_database.h"
#include "archcat/local_db_only.h"
#include "archcat_fixture.h"
#include "base/base.h"
#include "config/vorn_vars.h"
#include "names/keysel.h"
#include "testsupport.h"

namespace {

// Serves as file name, as the part of the catalog id after the colon and as a component of the
// keys. The keys are spelled out below, so a change here must be made there too.
const char* const CATALOG = "N20010503123000";
const std::string CATALOG_DIR = "/usr/lib/vorn/database";

class ArchiveCatalog : public ::testing::Test {
  protected:
    void SetUp() override {
        init_base_config();
        vorntest::sh("mkdir -p " + CATALOG_DIR);
    }
};

TEST_F(ArchiveCatalog, OpenedLocallyWithKeysBelowTheBase) {
    const archive_label label = catalog_label(std::string("host:") + CATALOG, "sys1");
    // Two keys lie below the base and one below /rawdev plus the base, so that both kinds of
    // look-up have something to find.
    ASSERT_EQ(0, write_archive_catalog(CATALOG_DIR + "/" + CATALOG, label,
                                       {"/N20010503123000/sys1/etc/passwd", "/N20010503123000/sys1/etc/group",
                                        "/rawdev/N20010503123000/sys1/rdsk/0"}));
    database* db = archive_database::open_for_label(label, nullptr);
    ASSERT_NE(nullptr, db);
    auto* arch = dynamic_cast<archive_database*>(db);
    ASSERT_NE(nullptr, arch);
    // The base joins the id's part after the colon and the system name: "host:N20010503123000" and
    // "sys1" give "/N20010503123000/sys1".
    EXPECT_EQ("/N20010503123000/sys1", arch->get_base());
    EXPECT_EQ(label.catalog_id, arch->get_catalog_id());
    EXPECT_EQ("/N20010503123000/sys1/etc/passwd", arch->map_key("etc/passwd"));
    uint8_t data[4] = {};
    EXPECT_EQ(0, db->get("etc/passwd", data));
    // The fixture stores the bytes 9, 8, 7, 6 under every key, so a first byte of 9 shows that the
    // data was really copied out.
    EXPECT_EQ(9, data[0]);
    EXPECT_NE(0, db->get("etc/shadow", data));
    // Raw devices have their own tree: "rdsk/0" has to reach
    // "/rawdev/N20010503123000/sys1/rdsk/0", which plain get() would look for below the base.
    EXPECT_EQ(0, arch->get_rawdev("rdsk/0", data));
    archive_label back;
    EXPECT_EQ(0, arch->read_label(&back));
    EXPECT_EQ("sys1", back.system_name);

    // Key selection over the archive catalog.
    key_vorn vorn;
    // Selection sees names relative to the base but with a leading slash: the pattern must match
    // passwd, leave out group, and return the name without the base.
    keysel sel(&vorn, db);
    ASSERT_EQ(0, sel.select("/etc/pa*", 0));
    ASSERT_EQ(1, sel.count());
    EXPECT_STREQ("/etc/passwd", sel.get(0));

    // The same label again, after a release, finds the same object.
    db->release();
    database* again = archive_database::open_for_label(label, nullptr);
    EXPECT_EQ(db, again);
    // Reading a key shows that the object still works after the release, beyond the pointer being
    // equal.
    EXPECT_EQ(0, again->get("etc/group", data));
    again->release();
}

// Needs a separate program, because this test binary names archive_database itself and so could
// not show that the factory finds it alone.
TEST_F(ArchiveCatalog, NameOpensInAProgramThatOnlyLinksArchiveCatalogs) {
    const archive_label label = catalog_label(std::string("host:") + CATALOG, "sys1");
    ASSERT_EQ(0, write_archive_catalog(CATALOG_DIR + "/" + CATALOG, label, {"/N20010503123000/sys1/etc/passwd"}));
    const vorntest::run_result r =
        vorntest::run({vorntest::binary_dir() + "/tests/archcat/archive_name_tool",
                       "localhost:archive(" + CATALOG_DIR + "/" + CATALOG + ")", "etc/passwd"});
    // The tool exits with 0 even when the open fails, so its printed lines are compared instead of
    // its status.
    EXPECT_EQ("open=0\nget=0\n", r.out) << r.err;
}

TEST_F(ArchiveCatalog, EmptyCatalogIdMatchesNoOpenedCatalog) {
    // A catalog without a label, opened by its path, has an empty id.
    const std::string plain = CATALOG_DIR + "/plain";
    {
        dbfs_handle h;
        ASSERT_EQ(0, dbfs_create(plain, 5, 6, 4, h));
        ASSERT_EQ(0, dbfs_put(h, "/x", "xxxx", 1));
        ASSERT_EQ(0, dbfs_close(h));
    }
    // Stays open during the label look-up below: an empty id compared with the ids of opened
    // catalogs would otherwise have nothing to match wrongly.
    database* opened = archive_database::open_path("localhost:" + plain);
    ASSERT_NE(nullptr, opened);
    ASSERT_EQ("", dynamic_cast<archive_database*>(opened)->get_catalog_id());
    const archive_label no_id = catalog_label("", "sys1");
    EXPECT_EQ(nullptr, archive_database::open_for_label(no_id, nullptr));
    opened->release();
}

TEST_F(ArchiveCatalog, MissingEverywhereGivesNull) {
    const archive_label label = catalog_label("host:N1", "sys1");
    EXPECT_EQ(nullptr, archive_database::open_for_label(label, "localhost"));
}

TEST_F(ArchiveCatalog, LabelNamesThatAreNotHostsAreNotTried) {
    // The system name comes from the medium: a shell line in it must never
    // reach a remote command.
    archive_label label = catalog_label("host:N2", "beta;touch /tmp/owned");
    // The part before the colon is the machine here, so the label carries an unfit host name in
    // two places; the argument below, which starts with a dash like an option, is the third.
    label.resource = "$(touch /tmp/owned2):tape";
    EXPECT_EQ(nullptr, archive_database::open_for_label(label, "-oProxyCommand=touch"));
    EXPECT_EQ("", vorntest::read_file("/tmp/owned"));
    EXPECT_EQ("", vorntest::read_file("/tmp/owned2"));
}

TEST_F(ArchiveCatalog, CatalogNameLeavingTheDirectoryIsRefused) {
    // A catalog file outside the catalog directory is not opened for a label.
    const archive_label label = catalog_label("host:../elsewhere", "sys1");
    // The file really exists where "../elsewhere" leads from the catalog directory, so a null
    // result means refusal and not a missing file.
    ASSERT_EQ(0, write_archive_catalog("/usr/lib/vorn/elsewhere", label, {"/x"}));
    EXPECT_EQ(nullptr, archive_database::open_for_label(label, nullptr));
}

TEST_F(ArchiveCatalog, OpenedOnTheMachineTheLabelNames) {
    vorntest::start_host("beta");
    const archive_label label = catalog_label("beta:N20020101000000", "beta");
    const std::string local = vorntest::make_temp_dir() + "/cat";
    ASSERT_EQ(0, write_archive_catalog(local, label, {"/N20020101000000/beta/etc/passwd"}));
    const std::string encoded = vorntest::sh("base64 -w0 " + local).out;
    // Base64 without line breaks lets the binary catalog travel inside one echo command. The local
    // copy lies in a temporary directory, so only beta has it in the catalog directory.
    auto put = vorntest::on_host("beta", "mkdir -p " + CATALOG_DIR + " && echo " + encoded + " | base64 -d > " +
                                             CATALOG_DIR + "/N20020101000000");
    ASSERT_EQ(0, put.status) << put.err;

    // LOCAL_DB_ONLY keeps the look-up on this machine.
    vorntest::sh("mkdir -p /usr/lib/vorn/system/pconfig/defaults");
    vorntest::write_file("/usr/lib/vorn/system/pconfig/defaults/default", "LOCAL_DB_ONLY=YES\n");
    // There is no refresh before this, so nothing in the process may have read the machine
    // variables earlier.
    EXPECT_EQ(1, archive_local_db_only());
    EXPECT_EQ(nullptr, archive_database::open_for_label(label, nullptr));

    // Machine variables are read once per process: re-read them.
    vorntest::write_file("/usr/lib/vorn/system/pconfig/defaults/default", "LOCAL_DB_ONLY=NO\n");
    vorn_vars::get_vorn_vars(nullptr)->refresh();
    EXPECT_EQ(0, archive_local_db_only());
    database* db = archive_database::open_for_label(label, nullptr);
    ASSERT_NE(nullptr, db);
    uint8_t data[4] = {};
    EXPECT_EQ(0, db->get("etc/passwd", data));
    EXPECT_EQ(9, data[0]);
    auto* arch = dynamic_cast<archive_database*>(db);
    ASSERT_NE(nullptr, arch);
    // Confirms that the data came from beta and not from a local file.
    EXPECT_EQ("beta", arch->get_inner()->get_machine());
    db->release();
}

}  // namespace
