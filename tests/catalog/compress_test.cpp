// Compressed catalog files: readable header and user block, decompression
// on first use with times kept, and the original kept whenever the
// (de)compressor fails.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include "catalog/dbfs.h"
#include "catalog_files.h"
#include "testsupport.h"

using namespace cattest;

namespace {

// Each test starts from a closed, uncompressed catalog with 200 leaves and a user block; plain
// holds its bytes as the reference for every later comparison.
class Compressed : public ::testing::Test {
protected:
    std::string dir = vorntest::make_temp_dir();
    std::string file = dir + "/cat";
    bytes plain;
    const std::string label = "the archive label";

    void SetUp() override {
        dbfs_handle h;
        ASSERT_EQ(dbfs_create(file, 5, 6, 4, h), 0);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(dbfs_put(h, "usr/lib/file" + std::to_string(i), "DATA", 1), 0);
        ASSERT_EQ(dbfs_set_user_block(h, label.data(), label.size()), 0);
        ASSERT_EQ(dbfs_close(h), 0);
        plain = read_bytes(file);
        // gzip_form copies the first 2048 bytes as they are, so the catalog must be longer than
        // that.
        ASSERT_GT(plain.size(), 2048u);
        // Has to follow the close, since any later write to the file would renew its times.
        set_old_times();
    }
    void set_old_times() {
        struct utimbuf t = {1000000000, 1000000000};
        ASSERT_EQ(utime(file.c_str(), &t), 0);
    }
    time_t mtime() {
        struct stat st;
        stat(file.c_str(), &st);
        return st.st_mtime;
    }
    // Counts visible names and also hidden ones starting with ".tmpdb", so a temporary file left
    // behind raises the result.
    int files_in_dir() {
        int n = 0;
        DIR* d = opendir(dir.c_str());
        while (struct dirent* e = readdir(d)) n += e->d_name[0] != '.' || strncmp(e->d_name, ".tmpdb", 6) == 0;
        closedir(d);
        return n;
    }
    // A compressed file of method 1 (gzip), made without the engine.
    bytes gzip_form(const bytes& from) {
        write_bytes(dir + "/plain", from);
        // The whole catalog is packed, including the 2048 bytes that also stand unpacked in front
        // of the stream.
        vorntest::sh("gzip -c " + dir + "/plain > " + dir + "/plain.gz");
        bytes packed = read_bytes(dir + "/plain.gz");
        // Both helper files go again, or files_in_dir would count them.
        unlink((dir + "/plain").c_str());
        unlink((dir + "/plain.gz").c_str());
        bytes b;
        b.reserve(2048 + packed.size() + label.size());
        b.assign(from.begin(), from.begin() + 2048);
        // Sets the compressed bit and keeps the other flags: 0x01 (name sums) becomes 0x03. The
        // method number is then stored twice, at 511 and in the last byte of the prefix.
        b[9] |= 0x02;
        b[511] = b[2047] = 1;
        b.insert(b.end(), packed.begin(), packed.end());
        // The user block follows the stream unpacked, so it can be read without decompressing.
        b.insert(b.end(), label.begin(), label.end());
        return b;
    }
};

TEST_F(Compressed, CompressThenDecompressOnFirstUse) {
    ASSERT_EQ(dbfs_compress(file), 0);
    bytes packed = read_bytes(file);
    EXPECT_LT(packed.size(), plain.size());
    EXPECT_EQ(packed[9], 0x03);
    EXPECT_EQ(packed[511], 2);
    EXPECT_EQ(packed[2047], 2);
    EXPECT_EQ(std::string(packed.end() - long(label.size()), packed.end()), label);
    EXPECT_TRUE(dbfs_is_compressed(file));
    EXPECT_EQ(mtime(), 1000000000);
    EXPECT_EQ(dbfs_compress(file), 1);  // already compressed

    dbfs_handle first, second;
    ASSERT_EQ(dbfs_open(file, first), 0);
    // Both handles are opened while the file is still compressed, to show that a decompression
    // through one also reaches the other.
    ASSERT_EQ(dbfs_open(file, second), 0);
    EXPECT_TRUE(dbfs_handle_compressed(first));
    std::string got(dbfs_user_block_length(first), '\0');
    dbfs_get_user_block(first, got.data(), got.size());
    EXPECT_EQ(got, label);
    EXPECT_EQ(read_bytes(file), packed);  // the user block needs no decompression

    char out[4];
    // The first key lookup triggers the decompression; the file must come back byte for byte, with
    // its old modification time.
    ASSERT_EQ(dbfs_get(first, "usr/lib/file7", out), 0);
    EXPECT_EQ(read_bytes(file), plain);
    EXPECT_EQ(mtime(), 1000000000);
    EXPECT_FALSE(dbfs_handle_compressed(first));
    EXPECT_FALSE(dbfs_handle_compressed(second));
    // The second handle has to read from the restored file, here the entry added last.
    ASSERT_EQ(dbfs_get(second, "usr/lib/file199", out), 0);
    dbfs_close(first);
    dbfs_close(second);
    EXPECT_EQ(read_bytes(file), plain);
    EXPECT_EQ(files_in_dir(), 1);
}

TEST_F(Compressed, GzipMethodDecompresses) {
    write_bytes(file, gzip_form(plain));
    // Writing the packed form renewed the times, so they are set back before the check that
    // decompression keeps them.
    set_old_times();
    dbfs_handle h;
    ASSERT_EQ(dbfs_open(file, h), 0);
    ASSERT_EQ(dbfs_uncompress(h), 0);
    EXPECT_EQ(read_bytes(file), plain);
    EXPECT_EQ(mtime(), 1000000000);
    EXPECT_EQ(dbfs_get(h, "usr/lib/file0", nullptr), 0);
}

TEST_F(Compressed, FailedDecompressionKeepsTheOriginal) {
    // Each case damages a fresh gzip form. The first leaves 52 stream bytes (2048 to 2099) and the
    // 17-byte label; the last changes a byte of the root's child offsets in the prefix, while the
    // packed copy keeps the old value.
    struct {
        const char* what;
        std::function<void(bytes&)> damage;
    } cases[] = {
        {"stream cut short", [](bytes& b) { b.erase(b.begin() + 2100, b.end() - 17); }},
        {"stream garbled", [](bytes& b) { for (size_t i = 2060; i < 2200; ++i) b[i] ^= 0x5A; }},
        {"unknown method", [](bytes& b) { b[2047] = 9; }},
        {"another catalog inside", [](bytes& b) { b[20] ^= 1; }},  // prefix and content disagree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes b = gzip_form(plain);
        c.damage(b);
        write_bytes(file, b);
        dbfs_handle h;
        // Opening still succeeds, because nothing is unpacked yet; the error appears at the first
        // lookup.
        ASSERT_EQ(dbfs_open(file, h), 0);
        EXPECT_NE(dbfs_get(h, "usr/lib/file0", nullptr), 0);
        EXPECT_TRUE(dbfs_handle_compressed(h));
        dbfs_close(h);
        // After the failure the file must hold the same damaged bytes, with no temporary file
        // beside it.
        EXPECT_EQ(read_bytes(file), b);
        EXPECT_EQ(files_in_dir(), 1);
    }
}

TEST_F(Compressed, CompressRefusals) {
    std::string small = dir + "/small";
    dbfs_handle h;
    // An empty catalog of this geometry is a 13-byte header and a 69-byte root, 82 bytes in all,
    // well short of the 2048-byte prefix.
    ASSERT_EQ(dbfs_create(small, 5, 6, 4, h), 0);
    ASSERT_EQ(dbfs_close(h), 0);
    EXPECT_EQ(dbfs_compress(small), 1);
    EXPECT_FALSE(dbfs_is_compressed(small));
    // Long enough, but without the catalog magic at its start.
    write_bytes(dir + "/other", bytes(4096, 'x'));
    EXPECT_EQ(dbfs_compress(dir + "/other"), 1);
    // Without a compressor the file stays as it was.
    std::string path = getenv("PATH");
    // No program can be found through this PATH. The old value was copied into a string first, and
    // it is restored right after the call so that later tests find gzip again.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(dbfs_compress(file), 1);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(read_bytes(file), plain);
    // The three are cat, small and other; a fourth would be a leftover of the failed attempt.
    EXPECT_EQ(files_in_dir(), 3);
}

}  // namespace
