# Run outside any sandbox: a test program started directly, not through
# vornsandbox, refuses to run (it would write this machine's own paths),
# while listing its cases still works.
set -u
program=$1
out=$(env -u VORN_SB "$program" --gtest_filter=Sandbox.EachCaseStartsClean 2>&1)
status=$?
if [ "$status" != 125 ]; then echo "run outside the sandbox: status $status, not 125: $out"; exit 1; fi
case $out in
  *"refusing to run"*vornsandbox*) ;;
  *) echo "no reason given: $out"; exit 1 ;;
esac
case $out in
  *"[ RUN"*) echo "a case ran: $out"; exit 1 ;;
esac
list=$(env -u VORN_SB "$program" --gtest_list_tests) || { echo "listing refused: $list"; exit 1; }
case $list in
  *EachCaseStartsClean*) ;;
  *) echo "listing incomplete: $list"; exit 1 ;;
esac
echo "refused outside the sandbox, listed anywhere"
