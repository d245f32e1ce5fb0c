#!/bin/bash
# A distribution archive cut short, installed onto a machine with nothing
# of the suite and over an installed suite: the installation fails (exit 1,
# "INSTALLATION FAILED") and every file where the installer writes is as it
# was before, down to its inode and change time: no program removed or
# half written, no directory made, no configuration or marker touched, no
# staging left behind.
set -u
fail=0
check() {  # check WHAT COMMAND...: the command must succeed
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what" >&2; fail=1; fi
}

work=$(mktemp -d /tmp/damaged.XXXXXX)
tar cf "$work/dist.tar" -C "$VORN_STAGE" .
size=$(stat -c %s "$work/dist.tar")

# Everything of the paths the installer may write, one line a name: type,
# mode, owner, size, inode, modification and change times (not of a
# directory, whose times the staging next to the suite changes), link
# target; the content of the suite's own files.
snapshot() {
  find /usr/lib /usr/bin /etc /var/spool -xdev \( -type d -printf '%p %y %m %U:%G %i\n' \) -o \
    -printf '%p %y %m %U:%G %s %i %T@ %C@ %l\n' 2>/dev/null | sort
  find /usr/lib/vorn /usr/lib/custom /usr/bin/vorn.uci /etc/default -type f -exec md5sum {} + 2>/dev/null | sort
}

# Cut in the first members, inside a member at a block boundary, in the
# middle and just before the end (the end-of-archive blocks and padding
# take at most 11264 bytes).
cuts="1700 $(( size / 3 / 512 * 512 )) $(( size / 2 + 77 )) $(( size - 11264 - 700 ))"

damaged="the distribution archive is damaged, nothing was installed"
in_the_way="vorn.rmv: a directory where the distribution has a file"
install_cut() {  # install_cut INSTALLER CUT LABEL WHY
  local installer=$1 cut=$2 label=$3 status
  : > /tmp/init.vorn.err
  head -c "$cut" "$work/dist.tar" > "$work/cut.tar"
  snapshot > "$work/before"
  "$installer" -terse -host alpha.vorntest "$work/cut.tar" > "$work/out" 2> "$work/err"
  status=$?
  snapshot > "$work/after"
  check "$label, cut at $cut of $size: exit 1 (got $status)" test "$status" -eq 1
  check "$label, cut at $cut: INSTALLATION FAILED" grep -qx "INSTALLATION FAILED" "$work/out"
  check "$label, cut at $cut: the transcript says why" grep -q "$4" /tmp/init.vorn.err
  if ! diff "$work/before" "$work/after" > "$work/diff"; then
    echo "FAIL: $label, cut at $cut: files changed:" >&2
    head -40 "$work/diff" >&2
    fail=1
  fi
  rm -f "$work/cut.tar"
}

# A machine with nothing of the suite; the installer comes with the
# distribution.
rm -rf /usr/lib/vorn /usr/lib/custom /usr/bin/vorn.uci /etc/default/vorn.cfg /etc/default/vorn.cfg00
for cut in $cuts; do
  install_cut "$VORN_STAGE/usr/lib/vorn/bin/vorn.install" "$cut" "fresh machine" "$damaged"
done

# A whole archive whose file cannot go where something else stands.
mkdir -p /usr/lib/custom/vorn.rmv
install_cut "$VORN_STAGE/usr/lib/vorn/bin/vorn.install" "$size" "fresh machine, a directory in the way" "$in_the_way"
rm -rf /usr/lib/custom

# An installed suite of this release.
"$VORN_STAGE/usr/lib/vorn/bin/vorn.install" -terse -stage2 -host alpha.vorntest "$work/dist.tar" > "$work/good" 2>&1
check "the whole archive installs (see $work/good)" test -x /usr/lib/vorn/bin/vorn.tape
check "marker written" test "$(cat /usr/lib/vorn/config/.installed 2>/dev/null)" = 01.02.04
for cut in $cuts; do
  install_cut /usr/lib/vorn/bin/vorn.install "$cut" "installed suite" "$damaged"
done
rm /usr/lib/custom/vorn.rmv && mkdir /usr/lib/custom/vorn.rmv
install_cut /usr/lib/vorn/bin/vorn.install "$size" "installed suite, a directory in the way" "$in_the_way"

if [ "$fail" -ne 0 ]; then
  echo "== last run"; cat "$work/out" "$work/err"
  echo "== transcript"; tail -20 /tmp/init.vorn.err
fi
rm -rf "$work"
exit $fail
