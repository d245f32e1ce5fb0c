// Double buffering onto the virtual tape: the records on every medium are
// the ones written without S, record for record, across the volume changes
// a volume size asks for. (An unexpected end of the medium is a write error with S.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testsupport.h"
#include "virtual_tape.h"

namespace {

const std::string vorn = "/usr/lib/vorn/bin/vorn";

// Writes src onto a small tape whose end leads to volume changes; the
// switch script saves each full medium under vols/ and loads a blank one.
std::string media_written(const std::string& dir, const std::string& keys, const std::string& vols) {
    vtape::tape_setup small;
    small.capacity = 200000;
    vtape::virtual_tape tape(small);
    vorntest::sh("mkdir -p " + vols);
    vorntest::write_file(dir + "/switch.sh",
                         "#!/bin/sh\nn=$(ls " + vols + " | wc -l)\n"
                         "printf 'save " + vols + "/%s' $n > " + tape.control_file() +
                             " && printf load > " + tape.control_file() + "\n",
                         0755);
    vorntest::run_result r = vorntest::run({vorn, keys, "20", tape.norewind_device(), "90", "src"}, "",
                                           {"SWITCH_VOL_CMD=" + dir + "/switch.sh", "ZBUFFERS=3"});
    EXPECT_EQ(r.status, 0) << r.out;
    tape.stop();
    std::string all;
    for (int i = 0;; ++i) {
        vtape::medium_state m;
        if (!vtape::load_medium(vols + "/" + std::to_string(i), m)) break;
        all += "medium " + std::to_string(i) + "\n";
        // Each record with its size: one write is one record on a tape.
        for (const vtape::tape_entry& e : m.entries)
            all += e.file_mark ? std::string("mark\n") : "record " + std::to_string(e.data.size()) + "\n" + e.data;
    }
    return all;
}

TEST(DoubleBufferOnTape, EveryMediumHoldsTheRecordsWrittenWithoutIt) {
    const std::string dir = vorntest::make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    vorntest::sh("mkdir src && head -c 700000 /dev/urandom > src/big && echo small > src/a");
    std::string plain = media_written(dir, "cbfk", dir + "/plain");
    std::string buffered = media_written(dir, "cSbfk", dir + "/buffered");
    EXPECT_NE(plain.find("medium 2\n"), std::string::npos) << "the archive should span several media";
    EXPECT_EQ(plain.size(), buffered.size());
    EXPECT_TRUE(plain == buffered) << "the media differ";
}

}  // namespace
