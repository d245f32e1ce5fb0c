#!/bin/bash
# Builds the archive reader's fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) over the archiver's own
# sources and runs it for a short, fixed time. The seeds are archives the
# built vorn writes when it is installed in the sandbox. Without clang++
# there is nothing to do.
set -eu
src=${VORN_SOURCE_DIR:?}
seconds=${VORN_FUZZ_SECONDS:-15}
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzing skipped"
  exit 0
fi
out=$(mktemp -d)
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I"$src/archiver")
sources=("$src/tests/archiver_read/fuzz/archive_read_fuzz.cpp")
for f in "$src"/archiver/*.cpp; do
  [[ $f == */main.cpp ]] || sources+=("$f")
done
mkdir "$out/obj"
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  'clang++ "$@" -c "{}" -o "'"$out"'/obj/$(basename "{}" .cpp).o"' sh "${flags[@]}"
clang++ -fsanitize=fuzzer,address,undefined -Wl,--wrap=exit -o "$out/archive_read_fuzz" "$out"/obj/*.o

seeds=$out/seeds
mkdir -p "$seeds" "$out/tree/dir/sub" "$out/corpus"
vorn=/usr/lib/vorn/bin/vorn
if [[ -x $vorn ]]; then
  (
    cd "$out/tree"
    printf 'hello\n' > dir/plain
    head -c 20000 /dev/zero | tr '\0' 'a' > dir/sub/compressible
    ln dir/plain dir/hard
    ln -s plain dir/link
    mkfifo dir/fifo
    mkdir -p "dir/$(printf 'L%.0s' {1..120})"
    printf 'long\n' > "dir/$(printf 'L%.0s' {1..120})/$(printf 'n%.0s' {1..100})"
    "$vorn" cf "$seeds/plain.vorn" dir >/dev/null 2>&1 || true
    "$vorn" cnf "$seeds/compressed.vorn" dir >/dev/null 2>&1 || true
    "$vorn" cf "$seeds/one.vorn" dir/plain >/dev/null 2>&1 || true
  )
fi
ASAN_OPTIONS=detect_leaks=0 "$out/archive_read_fuzz" -max_total_time="$seconds" -max_len=32768 \
  -timeout=20 -rss_limit_mb=2048 -close_fd_mask=2 "$out/corpus" "$seeds"
