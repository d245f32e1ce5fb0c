# scripts/deps with a stand-in apt (nothing is installed for real), and the
# configure step's check with tables naming what is not there.
set -u
src=${VORN_SOURCE_DIR:?}
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A stand-in dpkg-query and apt-get: a package counts as installed once its
# name is in $work/installed. apt-get fails as the case says.
mkdir -p "$work/bin"
cat > "$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for pkg; do :; done
grep -qx "$pkg" "$VORN_FAKE_APT/installed" && printf 'install ok installed'
exit 0
SH
cat > "$work/bin/apt-get" <<'SH'
#!/bin/sh
echo "apt-get $*" >> "$VORN_FAKE_APT/calls"
case "$1:$VORN_FAKE_APT_FAIL" in
  update:update) echo "E: The repository is not signed."; exit 100 ;;
  install:install) echo "E: Unable to locate package pkg-config"; exit 100 ;;
  install:lost) echo "Setting up nothing"; exit 0 ;;
  install:*) for pkg; do case $pkg in -*|install) ;; *) echo "$pkg" >> "$VORN_FAKE_APT/installed" ;; esac; done
             echo "Unpacking lots of packages" ;;
esac
exit 0
SH
chmod +x "$work/bin/"*

# deps_case NAME FAIL EXPECTED_RC STDOUT_PATTERN STDERR_PATTERN
deps_case() {
  name=$1 fail_step=$2 want_rc=$3 want_out=$4 want_err=$5
  grep -v '^tar$' "$work/all" > "$work/installed"   # tar, and only tar, is missing
  : > "$work/calls"
  VORN_FAKE_APT=$work VORN_FAKE_APT_FAIL=$fail_step PATH="$work/bin:$PATH" \
    sh "$src/scripts/deps" > "$work/out" 2> "$work/err"
  rc=$?
  [ "$rc" = "$want_rc" ] || fail "$name: exit $rc, expected $want_rc ($(cat "$work/err"))"
  grep -q -- "$want_out" "$work/out" || fail "$name: stdout lacks '$want_out': $(cat "$work/out")"
  [ -z "$want_err" ] && [ -s "$work/err" ] && fail "$name: unexpected stderr: $(cat "$work/err")"
  [ -z "$want_err" ] || grep -q -- "$want_err" "$work/err" || fail "$name: stderr lacks '$want_err': $(cat "$work/err")"
}

sed -n '/^# BEGIN PACKAGES/,/^# END PACKAGES/{/^#/d;/^[[:space:]]*$/d;s/[[:space:]].*//;p}' \
  "$src/scripts/deps" > "$work/all"
grep -qx tar "$work/all" || fail "the table of scripts/deps does not list tar"
grep -qx pkg-config "$work/all" || fail "the table of scripts/deps does not list pkg-config"

deps_case "installs what is missing, quietly" "" 0 "^scripts/deps: installing tar$" ""
grep -q "^apt-get install .* tar$" "$work/calls" || fail "apt-get was not asked for tar: $(cat "$work/calls")"
[ "$(wc -l < "$work/out")" = 1 ] || fail "apt's output shown on success: $(cat "$work/out")"
deps_case "failed update" update 1 "installing tar" "^E: The repository is not signed.$"
grep -q "^scripts/deps: apt-get update failed" "$work/err" || fail "no line saying the update failed"
deps_case "failed install" install 1 "installing tar" "^E: Unable to locate package pkg-config$"
grep -q "^scripts/deps: apt-get install failed .*missing packages: tar$" "$work/err" ||
  fail "no line naming the failed install: $(cat "$work/err")"
deps_case "install that installs nothing" lost 1 "installing tar" "tar is not installed"

# Nothing missing: not a word, and apt is not called.
cp "$work/all" "$work/installed"
: > "$work/calls"
out=$(VORN_FAKE_APT=$work PATH="$work/bin:$PATH" sh "$src/scripts/deps" 2>&1) || fail "nothing missing: failed: $out"
[ -z "$out" ] || fail "nothing missing: said $out"
[ -s "$work/calls" ] && fail "nothing missing: apt-get called"

# The configure step's check, alone, on tables of its own.
# check_case NAME TABLE_LINES EXPECTED_RC PATTERN...
check_case() {
  name=$1 lines=$2 want_rc=$3
  shift 3
  printf '# not read\nnot-read-pkg vorn-not-read\n# BEGIN PACKAGES\n%b\n# END PACKAGES\nafter-pkg vorn-after\n' \
    "$lines" > "$work/table"
  cmake -DVORN_DEPS_TABLE="$work/table" -P "$src/cmake/Deps.cmake" > "$work/out" 2>&1
  rc=$?
  if [ "$want_rc" = 0 ]; then
    [ "$rc" = 0 ] || fail "$name: check failed: $(cat "$work/out")"
  else
    [ "$rc" != 0 ] || fail "$name: check passed"
  fi
  for pattern; do
    grep -q -- "$pattern" "$work/out" || fail "$name: output lacks '$pattern': $(cat "$work/out")"
  done
  if grep -q "vorn-not-read\|vorn-after" "$work/out"; then fail "$name: read lines outside the table"; fi
}
check_case "all there" 'cmake  cmake\nshells  /bin/sh sh\nunchecked' 0
check_case "program missing" 'cmake  cmake\npkg-a  sh vorn-no-such-program' 1 \
  "program vorn-no-such-program (package pkg-a)" "apt-get install pkg-a)"
check_case "file missing" 'pkg-b  /usr/include/vorn-no-such.h' 1 "/usr/include/vorn-no-such.h (package pkg-b)"
check_case "each package once" 'pkg-c  vorn-no-such-1 vorn-no-such-2\npkg-d  vorn-no-such-3' 1 \
  "program vorn-no-such-1 (package pkg-c)" "program vorn-no-such-3 (package pkg-d)" "apt-get install pkg-c pkg-d)"
# The real table passes on a machine where scripts/deps has run.
cmake -P "$src/cmake/Deps.cmake" > "$work/out" 2>&1 || fail "the real table: $(cat "$work/out")"

rm -rf "$work"
if [ "$failures" != 0 ]; then exit 1; fi
echo "scripts/deps and the configure check behave"
