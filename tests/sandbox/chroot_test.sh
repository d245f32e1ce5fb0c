# The sandbox run from inside a chroot, as on a machine set up with
# debootstrap: where the chroot's root is a plain directory the sandbox
# refuses (its mounts could not be kept private); where it is a mount point
# the sandbox and its test hosts keep every write to themselves, also
# writes made on a test host through "vorn-testhost exec".
set -u
src=${VORN_SOURCE_DIR:?} bin=${VORN_BINARY_DIR:?}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The chroot: this sandbox's own system paths and the checkout, bound at
# their paths below a plain directory.
root=$(mktemp -d /tmp/chroot.XXXXXX)
for link in bin lib lib32 lib64 sbin; do
  [ -L /$link ] && ln -s "$(readlink /$link)" "$root/$link"
done
for d in /usr /etc /var /root /dev "$src" "$bin"; do
  mkdir -p "$root$d" && mount --rbind "$d" "$root$d" || { echo "cannot bind $d"; exit 1; }
done
mkdir -p "$root/proc" "$root/tmp" "$root/run"
mount -t proc proc "$root/proc" || { echo "cannot mount proc"; exit 1; }

in_chroot() { chroot "$root" /usr/bin/env HOME=/root PATH="$PATH" "$bin/vornsandbox" /bin/bash -c "$1"; }

# A plain directory as root: refused before anything runs.
out=$(in_chroot "touch /etc/vorn.chroot-ran" 2>&1)
rc=$?
[ "$rc" = 125 ] || fail "plain root: exit $rc, expected 125: $out"
case $out in
  *"vornsandbox: refusing to run: / is not a mount point"*) ;;
  *) fail "plain root: no refusal naming the root: $out" ;;
esac
[ -e /etc/vorn.chroot-ran ] && fail "plain root: the command ran"

# The root made a mount point: the sandbox runs, alpha and beta each keep
# their files, and none reaches this machine (the sandbox this test runs in).
mount --rbind "$root" "$root" || { echo "cannot bind the chroot onto itself"; exit 1; }
# mktemp made the root 0700, the build's stage is 0755: installing the
# stage must leave the root's own mode and times alone.
root_before=$(stat -c '%a %u:%g %Y' "$root")
out=$(in_chroot '
  echo alpha > /etc/vorn.where && echo alpha > /usr/lib/vorn/where && echo alpha > /vorn.where || exit 1
  "$VORN_TESTHOST" start beta || exit 1
  "$VORN_TESTHOST" exec beta /bin/sh -c "echo beta > /etc/vorn.where; echo beta > /usr/lib/vorn/where; echo beta > /vorn.where; pwd" || exit 1
  echo "alpha has $(cat /etc/vorn.where) $(cat /usr/lib/vorn/where) $(cat /vorn.where)"
  echo "beta has $("$VORN_TESTHOST" exec beta cat /etc/vorn.where /usr/lib/vorn/where /vorn.where | tr "\n" " ")"
  echo "through ssh $(rcmd beta cat /etc/vorn.where)"
' 2>&1)
rc=$?
[ "$rc" = 0 ] || fail "mount point root: exit $rc: $out"
for want in "^/$" "^alpha has alpha alpha alpha$" "^beta has beta beta beta $" "^through ssh beta$"; do
  printf '%s\n' "$out" | grep -q "$want" || fail "mount point root: no line '$want' in: $out"
done
[ "$(stat -c '%a %u:%g %Y' "$root")" = "$root_before" ] ||
  fail "the chroot's root changed from $root_before to $(stat -c '%a %u:%g %Y' "$root")"
for f in /etc/vorn.where /usr/lib/vorn/where /vorn.where "$root/etc/vorn.where" "$root/vorn.where"; do
  [ -e "$f" ] && fail "a write inside reached $f: $(cat "$f")"
done

umount -R -l "$root"
if [ "$failures" != 0 ]; then exit 1; fi
echo "the sandbox refuses a chroot it cannot isolate and isolates one it can"
