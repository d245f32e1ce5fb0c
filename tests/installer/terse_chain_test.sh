#!/bin/bash
# The installer chain end to end, as a package tool runs it: a distribution
# archive made of the stage tree, installed by
#   vorn.install -terse -stage2 ARCHIVE
# through the -install and -install2 stages: files, set-up script,
# vorn.cfg, install info, incoming records merged and deleted, marker.
# Then a second installation over it, a damaged archive and a user who is
# not root.
set -u
fail=0
check() {  # check WHAT COMMAND...: the command must succeed
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what" >&2; fail=1; fi
}
has() { grep -qxF -- "$2" "$1"; }            # has FILE LINE
contains() { grep -qF -- "$2" "$1"; }        # contains FILE TEXT
value() { /usr/lib/vorn/bin/vorn.uci -newvars "$1" | sed -n "s/^$2=//p"; }

records=/usr/lib/vorn/system/pconfig
work=$(mktemp -d /tmp/chain.XXXXXX)

# The distribution: the stage tree, a file only it has, the choice file
# of the binary sets and the release's version of the e-mail defaults.
dist=$work/dist
mkdir -p "$dist"
cp -a "$VORN_STAGE"/. "$dist"/
mkdir -p "$dist/usr/lib/vorn/system/install" "$dist/usr/lib/vorn/config" "$dist$records/incoming"
token=release-$$-$RANDOM
echo "$token" > "$dist/usr/lib/vorn/system/install/dist.id"
printf 'Which binaries?\nStandard binaries\n1\nLarge-file binaries\n2\n' > "$dist/usr/lib/vorn/config/vorn.instopts"
cat > "$dist$records/incoming/email" <<'EOF'
# E-mail notifier defaults of release 01.02.04
INCOMING_GROUP=defaults
INCOMING_NAME=email
INCOMING_ORIGNAME=email
NF_TYPE=email
NF_PROGRAM="|/usr/bin/mailx -s %S %n"
NF_FORMAT=HTML
NF_MAXLEN=0
EOF
tar cf "$work/dist.tar" -C "$dist" .

# The machine before: the administrator changed the mail program of the
# previous release's defaults.
mkdir -p "$records/defaults" "$records/original"
cat > "$records/defaults/email" <<'EOF'
NF_TYPE=email
NF_PROGRAM="|/usr/local/bin/mymail -s %S %n"
NF_FORMAT=TEXT
EOF
cat > "$records/original/email" <<'EOF'
NF_TYPE=email
NF_PROGRAM="|/usr/bin/mail -s %S %n"
NF_FORMAT=TEXT
EOF

mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
/usr/lib/vorn/bin/vorn.install -terse -stage2 -rpm -ossfx osr507 -host alpha.vorntest "$work/dist.tar" > "$work/out" 2> "$work/err"
status=$?
check "the chain ends with 0 (got $status)" test "$status" -eq 0
check "three stages ran" test "$(grep -c 'Re-Running Installation System To Finish Install!' "$work/err")" -eq 2
check "welcome printed" has "$work/out" "Vornsafe 01.02.04 Installation Manager"
check "closing printed" has "$work/out" "Command-line Installation / Setup Complete"
check "large-file default printed" has "$work/out" "Defaulting to Large-File Binaries"

check "files extracted" test "$(cat /usr/lib/vorn/system/install/dist.id 2>/dev/null)" = "$token"
check "set-up script got the binary set" contains /tmp/init.vorn.err "vorn.init: argument [2]"
check "transcript lists the archive" contains /tmp/init.vorn.err "./usr/lib/vorn/system/install/dist.id"
check "vorn.cfg in place" cmp -s /etc/default/vorn.cfg /usr/lib/vorn/bin/vorn.cfg
check "vorn.cfg is read by the suite" test "$(/usr/lib/vorn/bin/vorn.uci -basecfg | sed -n 's/^VORNCFG=//p')" = /usr/lib/vorn/config

vars=$records/defaults/default
check "install info applied: tracking" test "$(value "$vars" INSTALL_TRACK)" = RPM
check "install info applied: suffix" test "$(value "$vars" INSTALL_OSSFX)" = osr507
check "install info applied: large files" test "$(value "$vars" INSTALL_LARGEFILE)" = YES
check "install info applied: volution" test "$(value "$vars" INSTALL_VOLUTION)" = NO
check "install info read once" test ! -e /usr/lib/vorn/tmp/.install_info

check "merge kept the administrator's program" test "$(value "$records/defaults/email" NF_PROGRAM)" = "|/usr/local/bin/mymail -s %S %n"
check "merge took the new format" test "$(value "$records/defaults/email" NF_FORMAT)" = HTML
check "merge added the new key" test "$(value "$records/defaults/email" NF_MAXLEN)" = 0
check "original copy holds the release's values" test "$(value "$records/original/email" NF_PROGRAM)" = "|/usr/bin/mailx -s %S %n"
check "incoming record deleted" test ! -e "$records/incoming/email"
check "release comments in the live record" contains "$records/defaults/email" "# E-mail notifier defaults of release 01.02.04"

case $(readlink /usr/lib/vorn/bin/links/rcmd) in */rcmd) ;; *) echo "FAIL: links/rcmd is not the remote shell" >&2; fail=1 ;; esac
check "transport stored" test "$(value "$vars" USING_SSH)" = NO
check "default printer notifier" test "$(value "$records/defaults/printer" NF_TYPE)" = printer
check "mail programs filled in" test -n "$(value "$records/defaults/email" NF_TEXTMAIL)"
check "marker written" test "$(cat /usr/lib/vorn/config/.installed)" = 01.02.04
check "devices.def made" test -f /usr/lib/vorn/config/devices.def
check "menu program in place" test "$(stat -c %s /usr/lib/vorn/bin/vornmenu)" -gt 9999

# Trace lines only with the debug setting; every program the lines name
# for the administrator to run is one of the suite's.
for trace in 'maybe_write_ii:' 'mwii:' 'pcmerge:' 'merge_one:' 'dip:'; do
  check "no trace line $trace without VORN_DEBUG" test -z "$(grep -F -- "$trace" "$work/err")"
done
named=$(grep -o "\`\`[^' ]*" "$work/out" | sed 's/^``//' | grep -E '^(vorn|/usr/lib/vorn/bin/)' | sort -u)
check "the closing lines name a program" test -n "$named"
for program in $named; do
  check "the output names $program, which is installed" test -x "/usr/lib/vorn/bin/${program##*/}"
done

# A second installation of the same release is an upgrade and writes the
# same bootstrap configuration; with VORN_DEBUG, the trace lines.
cp /usr/lib/vorn/bin/vorn.cfg "$work/first.cfg"
VORN_DEBUG=enable /usr/lib/vorn/bin/vorn.install -terse -stage2 -rpm -host alpha.vorntest "$work/dist.tar" \
  > "$work/out2" 2> "$work/err2"
status=$?
check "trace line of the first stage with VORN_DEBUG" has "$work/err2" "maybe_write_ii: from stage2, error=0"
check "trace line of the merge with VORN_DEBUG" has "$work/err2" "pcmerge: entering"
check "second installation ends with 0 (got $status)" test "$status" -eq 0
check "second installation is an upgrade" has "$work/out2" "Installation of Vornsafe 01.02.04 files proceeding..."
check "same bootstrap configuration" cmp -s "$work/first.cfg" /usr/lib/vorn/bin/vorn.cfg
check "previous configuration kept" cmp -s /etc/default/vorn.cfg00 "$work/first.cfg"

# A damaged archive: installation failed, exit 1, the transcript says why.
rm -f /usr/lib/vorn/config/.installed
head -c 3000 "$work/dist.tar" > "$work/damaged.tar"
: > /tmp/init.vorn.err
/usr/lib/vorn/bin/vorn.install -terse -stage2 -rpm "$work/damaged.tar" > "$work/out3" 2> "$work/err3"
status=$?
check "damaged archive ends with 1 (got $status)" test "$status" -eq 1
check "damaged archive: installation failed" has "$work/out3" "INSTALLATION FAILED"
check "damaged archive: the transcript says why" contains /tmp/init.vorn.err "the distribution archive is damaged, nothing was installed"
check "damaged archive: no marker" test ! -e /usr/lib/vorn/config/.installed
check "damaged archive: no install info" test ! -e /usr/lib/vorn/tmp/.install_info

# A user whose id has zero low 16 bits is not root.
rm -rf /usr/lib/vorn/system/install
setpriv --reuid=65536 --regid=65536 --clear-groups /usr/lib/vorn/bin/vorn.install -terse "$work/dist.tar" \
  > "$work/out4" 2> "$work/err4"
check "uid 65536 gets the root page" has "$work/out4" "Vornsafe may only be installed as  root  ."
check "uid 65536 installs nothing" test ! -e /usr/lib/vorn/system/install/dist.id

if [ "$fail" -ne 0 ]; then
  for f in out err out2 err2 out3 err3 out4 err4; do echo "== $f"; cat "$work/$f"; done
  echo "== transcript"; cat /tmp/init.vorn.err
fi
exit $fail
