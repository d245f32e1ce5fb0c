# The sandbox proves its isolation before it runs anything: here the mounts
# that make a path private are skipped by a stand-in `mount` (a mount
# namespace that isolates nothing), in the sandbox's first host and in a
# test host, and a stage would install outside the private paths; each
# time it must refuse, run nothing, and leave none of its markers behind.
set -u
sandbox=${VORN_BINARY_DIR:?}/vornsandbox
# Below the build tree, which every sandbox keeps visible at its path.
work=$(mktemp -d "$VORN_BINARY_DIR/sandboxes/refusal.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The stand-in passes every mount through to the real one, except those
# that keep $VORN_SKIP_MOUNT private in hosts named by $VORN_SKIP_HOST
# ("alpha" for the sandbox's first host): the mount onto that path, which it
# reports as done, and the overlay of the root, which it makes a copy of
# the caller's whole tree, as a mount namespace that isolates nothing leaves
# it (a root of its own would keep every path private).
# It lives in this sandbox's private /usr/lib, which stays in view while
# the sandbox under test mounts over /tmp, where the checkout may lie.
stand_ins=/usr/lib/vorn-refusal-test
mkdir -p "$stand_ins"
real_mount=$(command -v mount)
cat > "$stand_ins/mount" <<SH
#!/bin/bash
target=\${!#}
if [[ \${VORN_SANDBOX_HOST:-alpha} == "\$VORN_SKIP_HOST" ]]; then
  [[ \$VORN_SKIP_MOUNT != / && \$target == */newroot"\$VORN_SKIP_MOUNT" ]] && exit 0
  [[ \$target == */newroot ]] && exec $real_mount --rbind / "\$target"
fi
exec $real_mount "\$@"
SH
chmod +x "$stand_ins/mount"

leftovers() { ls -a / /etc /usr/lib /usr/bin /usr/local /var/spool /var/mail /root /tmp /run /opt /dev 2>/dev/null | grep vornsandbox-probe; }

# Every path made private, skipped in turn in the first host.
for path in / /etc /usr/lib /usr/bin /usr/local /var/spool /root /tmp /run /opt; do
  VORN_SKIP_MOUNT=$path VORN_SKIP_HOST=alpha PATH="$stand_ins:$PATH" \
    "$sandbox" /bin/sh -c "touch $work/ran" > "$work/out" 2> "$work/err"
  rc=$?
  [ "$rc" = 125 ] || fail "$path skipped: exit $rc, expected 125: $(cat "$work/err")"
  grep -q "^vornsandbox: refusing to run: $path is not private" "$work/err" ||
    fail "$path skipped: no refusal naming it: $(cat "$work/err")"
  [ -e "$work/ran" ] && { fail "$path skipped: the command ran"; rm -f "$work/ran"; }
  [ -n "$(leftovers)" ] && fail "$path skipped: markers left: $(leftovers)"
done

# A test host whose /etc is not private: starting it fails, naming why, and
# its sshd never runs.
VORN_SKIP_MOUNT=/etc VORN_SKIP_HOST=beta PATH="$stand_ins:$PATH" "$sandbox" /bin/bash -c '
  "$VORN_TESTHOST" start beta; echo "start=$?"
  if ssh -o ConnectTimeout=2 beta true 2>/dev/null; then echo "beta answers"; fi
  "$VORN_TESTHOST" exec beta /bin/true; echo "exec=$?"
' > "$work/out" 2> "$work/err"
grep -qx "start=125" "$work/out" || fail "host: start did not fail: $(cat "$work/out" "$work/err")"
grep -q "vornsandbox: refusing to run: /etc is not private" "$work/err" ||
  fail "host: no refusal naming /etc: $(cat "$work/err")"
grep -q "beta answers" "$work/out" && fail "host: sshd of beta runs"
grep -qx "exec=125" "$work/out" || fail "host: exec on the refused host: $(cat "$work/out")"
[ -n "$(leftovers)" ] && fail "host: markers left: $(leftovers)"

# A stage that would install outside the private paths: refused before
# anything is copied.
mkdir -p "$work/stage/usr/lib/vorn" "$work/stage/usr/share/vorn-stage-probe"
VORN_STAGE=$work/stage "$sandbox" /bin/sh -c "touch $work/ran" > "$work/out" 2> "$work/err"
rc=$?
[ "$rc" = 125 ] || fail "stage outside: exit $rc, expected 125"
grep -q "^vornsandbox: refusing to run: the stage installs /usr/share" "$work/err" ||
  fail "stage outside: no refusal naming /usr/share: $(cat "$work/err")"
[ -e /usr/share/vorn-stage-probe ] && fail "stage outside: /usr/share/vorn-stage-probe was installed"
[ -e "$work/ran" ] && { fail "stage outside: the command ran"; rm -f "$work/ran"; }

# The same stand-in skipping nothing: the sandbox runs.
VORN_SKIP_MOUNT=/etc VORN_SKIP_HOST=nohost PATH="$stand_ins:$PATH" \
  "$sandbox" /bin/sh -c "touch $work/ran" 2> "$work/err" || fail "nothing skipped: $(cat "$work/err")"
[ -e "$work/ran" ] || fail "nothing skipped: the command did not run"

if [ "$failures" != 0 ]; then exit 1; fi
echo "the sandbox refuses every root it cannot prove private"
