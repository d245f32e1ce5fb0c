#!/bin/bash
# Builds the catalog fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a short, fixed time on its
# seed corpus. Without clang++ there is nothing to do.
set -eu
src=${VORN_SOURCE_DIR:?}
seconds=${VORN_FUZZ_SECONDS:-15}
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzing skipped"
  exit 0
fi
out=$(mktemp -d)
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$src/lib" -I"$src/auxiliary/dbserve")
clang++ "${flags[@]}" -o "$out/catalog_open_fuzz" "$src/tests/catalog/fuzz/catalog_open_fuzz.cpp" \
  "$src"/lib/catalog/dbfs_{file,cache,index,tree,ops,walk,compress}.cpp "$src"/lib/base/*.cpp
clang++ "${flags[@]}" -o "$out/dbserve_fuzz" "$src/tests/catalog/fuzz/dbserve_fuzz.cpp" \
  "$src/auxiliary/dbserve/dbserve.cpp" "$src"/lib/catalog/*.cpp "$src"/lib/base/*.cpp "$src"/lib/runner/*.cpp
for target in catalog_open dbserve; do
  mkdir -p "$out/$target.corpus"
  ASAN_OPTIONS=detect_leaks=0 "$out/${target}_fuzz" -max_total_time="$seconds" -max_len=8192 \
    -timeout=10 -rss_limit_mb=1024 "$out/$target.corpus" "$src/tests/catalog/fuzz/${target}_seeds"
done
