// The pieces of raw-device archiving that need no device: the search for
// the end of a device that does not tell its size (run here on regular
// files, which the platform's size request does not answer either), the
// splitting of a device list, and the numbers of vback's information block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "raw_device.h"
#include "testsupport.h"
#include "virtual_file.h"

namespace {

class SizeProbe : public ::testing::TestWithParam<long long> {};

TEST_P(SizeProbe, FindsTheLastByte) {
    std::string dir = vorntest::make_temp_dir();
    std::string path = dir + "/image";
    vorntest::write_file(path, "");
    ASSERT_EQ(truncate(path.c_str(), GetParam()), 0);
    EXPECT_EQ(vorn::raw_size_probe(path), static_cast<double>(GetParam()));
}

// Around the first step (491,520 bytes), its doublings and the smallest
// step the search narrows down to.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeProbe,
                         ::testing::Values(0LL, 1LL, 1023LL, 1024LL, 16385LL, 491520LL, 491521LL, 983041LL,
                                           3000001LL, (10LL << 20) + 17));

TEST(SizeProbe, UnopenableDeviceIsMinusOne) {
    EXPECT_EQ(vorn::raw_size_probe("/nonexistent/device"), -1);
}

TEST(SizeProbe, EndlessDeviceHasNoSize) { EXPECT_LE(vorn::raw_size_probe("/dev/zero"), 0); }

TEST(DeviceList, SplitsAtCommasSemicolonsAndBlanks) {
    std::vector<vorn::raw_word> w = vorn::split_raw_devices("/dev/a,/dev/b#2048; /dev/c\t/dev/d#7,,");
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].device, "/dev/a");
    EXPECT_EQ(w[0].bytes, 0);
    EXPECT_EQ(w[1].device, "/dev/b");
    EXPECT_EQ(w[1].bytes, 1048576);
    EXPECT_EQ(w[2].device, "/dev/c");
    EXPECT_EQ(w[3].device, "/dev/d");
    EXPECT_EQ(w[3].bytes, 7 * 512);
}

TEST(VbackInfo, SizeAndShareOfRealData) {
    vorn::vback_info info;
    ASSERT_TRUE(vorn::scan_vback_info("datasize=8192\nmapbits=977\nbsize=1024\n", &info));
    EXPECT_EQ(vorn::vback_stream_size(info), 8192u + 128 + 123);
    char text[16];
    std::snprintf(text, sizeof text, "%4.1f", vorn::real_data_percent(info));
    EXPECT_STREQ(text, " 0.8");
    EXPECT_FALSE(vorn::scan_vback_info("datasize=8192\nmapbits=977\n", &info));
    vorn::vback_info empty;
    ASSERT_TRUE(vorn::scan_vback_info("datasize=0\nmapbits=0\nbsize=4096\n", &empty));
    EXPECT_EQ(vorn::real_data_percent(empty), 0);
}

}  // namespace
