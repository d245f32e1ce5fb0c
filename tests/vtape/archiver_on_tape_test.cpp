// The built archiver on the virtual tape: what it writes there is record
// for record the archive it writes into a file, closed by one file mark.
#include <gtest/gtest.h>

#include <unistd.h>

#include "testsupport.h"
#include "virtual_tape.h"

namespace vtape {
namespace {

const char archiver[] = "/usr/lib/vorn/bin/vorn";

struct archive_case {
    const char* name;
    int blocking_factor;
    bool rewinding;
};

class ArchiverOnTape : public ::testing::TestWithParam<archive_case> {};

TEST_P(ArchiverOnTape, WritesTheArchiveAsRecordsOfTheBlockingFactor) {
    const archive_case& c = GetParam();
    const std::string dir = vorntest::make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    vorntest::sh("mkdir -p src/sub && echo hello > src/a && head -c 70000 /dev/urandom > src/sub/b");
    virtual_tape tape;
    const std::string device = c.rewinding ? tape.device() : tape.norewind_device();
    const std::string factor = std::to_string(c.blocking_factor);

    const vorntest::run_result on_tape = vorntest::run({archiver, "cbf", factor, device, "src"});
    ASSERT_EQ(on_tape.status, 0) << on_tape.out << on_tape.err;
    const vorntest::run_result on_file = vorntest::run({archiver, "cbf", factor, dir + "/plain", "src"});
    ASSERT_EQ(on_file.status, 0) << on_file.out << on_file.err;

    const medium_state m = tape.medium();
    const std::string plain = vorntest::read_file(dir + "/plain");
    const std::size_t record = static_cast<std::size_t>(c.blocking_factor) * 512;
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.size() % record, 0u);
    ASSERT_EQ(m.entries.size(), plain.size() / record + 1);
    std::string joined;
    for (std::size_t i = 0; i + 1 < m.entries.size(); ++i) {
        ASSERT_FALSE(m.entries[i].file_mark) << "entry " << i;
        ASSERT_EQ(m.entries[i].data.size(), record) << "entry " << i;
        joined += m.entries[i].data;
    }
    EXPECT_TRUE(m.entries.back().file_mark);
    EXPECT_TRUE(joined == plain) << "the tape's records differ from the file archive";
    EXPECT_EQ(m.position, c.rewinding ? 0u : m.entries.size());
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiverOnTape,
                         ::testing::Values(archive_case{"factor20_rewinding", 20, true},
                                           archive_case{"factor128_norewind", 128, false},
                                           archive_case{"factor64_norewind", 64, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vtape
