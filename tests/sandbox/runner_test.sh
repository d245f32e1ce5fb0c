# Run outside any sandbox: a test program given whole to vornsandbox runs
# case by case, each case in a sandbox of its own, as under ctest; one case
# selected, or a command that is no test program, runs once.
set -u
sandbox=$1 program=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
out=$(mktemp) && trap 'rm -f "$out"' EXIT
report() { grep '^vornsandbox: ' "$out"; }
runs() { grep -c "^\[ RUN      \] $1\$" "$out"; }

# args | exit status | report lines expected, in order ("" for none)
while IFS='|' read -r args want_rc want_report; do
  # shellcheck disable=SC2086
  "$sandbox" "$program" $args > "$out" 2>&1
  rc=$?
  [ "$rc" = "$want_rc" ] || fail "$args: exit status $rc, expected $want_rc: $(cat "$out")"
  got=$(report | tr '\n' '|')
  [ "$got" = "$want_report" ] || fail "$args: report '$got', expected '$want_report'"
done <<'CASES'
--gtest_filter=Runner.Leaves*:Runner.Meets*|0|vornsandbox: [1/2] Runner.LeavesAFileBehind passed|vornsandbox: [2/2] Runner.MeetsNothingLeftBehind passed|vornsandbox: 2 cases, each in a sandbox of its own: 2 passed, 0 failed|
--gtest_filter=Runner.*|1|vornsandbox: [1/3] Runner.LeavesAFileBehind passed|vornsandbox: [2/3] Runner.MeetsNothingLeftBehind passed|vornsandbox: [3/3] Runner.Fails FAILED (exit status 1)|vornsandbox: 3 cases, each in a sandbox of its own: 2 passed, 1 failed: Runner.Fails|
--gtest_filter=Each/*|0|vornsandbox: [1/2] Each/RunnerWithParameter.LeavesAFileWhereNoneWas/0 passed|vornsandbox: [2/2] Each/RunnerWithParameter.LeavesAFileWhereNoneWas/1 passed|vornsandbox: 2 cases, each in a sandbox of its own: 2 passed, 0 failed|
--gtest_filter=Runner.Fails|1|
--gtest_filter=Runner.Leaves*:Runner.Meets* --gtest_repeat=2|0|vornsandbox: [1/2] Runner.LeavesAFileBehind passed|vornsandbox: [2/2] Runner.MeetsNothingLeftBehind passed|vornsandbox: 2 cases, each in a sandbox of its own: 2 passed, 0 failed|
CASES

# Every case of the whole program runs, the failing one in its own run.
"$sandbox" "$program" > "$out" 2>&1
[ $? = 1 ] || fail "whole program: exit status not 1: $(cat "$out")"
report | tail -n 1 | grep -qx "vornsandbox: 5 cases, each in a sandbox of its own: 4 passed, 1 failed: Runner.Fails" ||
  fail "whole program: total: $(report)"
# Options pass through to each case: repeated twice, each case runs twice.
"$sandbox" "$program" --gtest_filter=Runner.Leaves*:Runner.Meets* --gtest_repeat=2 > "$out" 2>&1
[ "$(runs Runner.LeavesAFileBehind) $(runs Runner.MeetsNothingLeftBehind)" = "2 2" ] ||
  fail "repeat: runs $(runs Runner.LeavesAFileBehind) $(runs Runner.MeetsNothingLeftBehind), expected 2 2"
# A command that is no test program runs once, in one sandbox.
"$sandbox" /bin/sh -c 'echo ran; touch /etc/vorn.runner-once; ls /etc/vorn.runner-once' > "$out" 2>&1
[ "$(cat "$out")" = "$(printf 'ran\n/etc/vorn.runner-once')" ] || fail "script: $(cat "$out")"

if [ "$failures" != 0 ]; then exit 1; fi
echo "a whole test program runs case by case, each case in a sandbox of its own"
