/*
 * Gives each test its own working directory, a source tree with fixed contents and times, and a
 * way to run the program on it. SetUp must come first, because build_tree and back_up use names
 * relative to the directory it enters; back_up then archives the src that build_tree made.
 */
#include "read_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tree_snapshot.h"

namespace read_test {

namespace {

constexpr const char* vorn_path = "/usr/lib/vorn/bin/vorn";

// Sets access and modification time to the same whole second, on a symbolic link itself rather
// than its target.
void set_time(const std::string& path, time_t when) {
    struct timespec t[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

vorntest::run_result vorn(std::vector<std::string> words, const std::string& input,
                          const std::vector<std::string>& env) {
    words.insert(words.begin(), vorn_path);
    return vorntest::run(words, input, env);
}

std::string pseudo_random(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps, so a given seed yields the same bytes on each run; the byte
        // is taken from bit 16 up because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

void ReadTree::SetUp() {
    dir = vorntest::make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

void ReadTree::build_tree() {
    // Users of their own: /etc is private to the sandbox.
    vorntest::sh("groupadd -g 1235 vgroup; useradd -u 1234 -g 1235 -M vuser");
    using vorntest::write_file;
    must("mkdir -p src/deep/a/b/c src/empty_dir src/restricted src/alphabetical_directory");
    write_file("src/plain.txt", "hello\n");
    write_file("src/empty", "");
    write_file("src/big.bin", pseudo_random(300000, 7));
    write_file("src/deep/a/b/c/file", "deep\n");
    write_file("src/alphabetical_directory/file_with_long_name", "trim me\n");
    write_file("src/restricted/inside", "private\n", 0600);
    write_file("src/setuid", "#!/bin/sh\n", 04755);
    write_file("src/odd", "odd owners\n", 0640);
    std::string long_dir = "src/" + std::string(120, 'L');
    must("mkdir -p " + long_dir);
    write_file(long_dir + "/" + std::string(150, 'n'), "long name\n");
    write_file("src/" + std::string(99, 'x'), "ninety-nine\n");
    // Six bytes at offset 1,500,000 leave holes on both sides; without notrunc, dd would cut off
    // the second one.
    must("truncate -s 3000000 src/sparse && printf 'middle' | dd of=src/sparse bs=1 seek=1500000 conv=notrunc status=none");
    must("ln -s plain.txt src/rel_link && ln -s /etc/hostname src/abs_link && ln -s nowhere src/dangling");
    must("ln src/big.bin src/hard2 && ln src/big.bin src/deep/hard3");
    must("mkfifo src/fifo");
    // The mode is set again after chown, since changing the owner of an executable clears its
    // setuid bit.
    must("chown 1234:1235 src/setuid src/restricted && chmod 04755 src/setuid && chmod 0750 src/restricted");
    must("chown 4321:4322 src/odd && chown -h 1234:1235 src/rel_link");
    // Times last, directories after their contents; symbolic links too.
    must("find src -depth -exec touch -h -d @1600000000 {} +");
    // Makes this file older than the rest of the tree, so that a date between the two times
    // separates them.
    set_time("src/plain.txt", 1500000000);
    set_time("src", 1600000000);
}

void ReadTree::back_up(const std::string& archive) {
    vorntest::run_result r = vorn({"cvf", archive, "src"});
    ASSERT_EQ(r.status, 0) << r.out;
}

}  // namespace read_test
