#!/bin/sh
# scripts/demo-job.sh [ROOT]: the demo's job, run by scripts/demo (and by
# its test) inside the sandbox. ROOT is the source tree (VORN_SOURCE_DIR
# when not given), its build in VORN_BINARY_DIR or else ROOT/build. A sample
# directory is backed up unattended: a scheduled job is stored with vornmenu -set (which puts
# its line into root's crontab), the command of that line runs as cron
# would run it (the action runner vorn.action starts the job runner
# vorn.nightly, which backs the sample up into a file resource and
# verifies it byte for byte), and the summary it wrote and mailed is shown.
# The archive is then listed and restored into another directory, which
# must equal the sample byte for byte, with modes, owners, times and links.
set -e
root=${1:-$VORN_SOURCE_DIR}
build=${VORN_BINARY_DIR:-$root/build}
bin=/usr/lib/vorn/bin
vorn=$bin/vorn
demo=/tmp/demo
records=/usr/lib/vorn/pconfig
rm -rf "$demo"
mkdir -p "$demo/sample/docs" "$demo/sample/empty" "$demo/restored"
cd "$demo"
printf 'Vornsafe demo file\n' > sample/readme.txt
head -c 200000 /dev/urandom > sample/docs/data.bin
seq 1 20000 > sample/docs/numbers.txt
ln sample/readme.txt sample/docs/readme-again.txt
ln -s ../readme.txt sample/docs/readme-link
chmod 0750 sample/docs
chmod 0640 sample/docs/numbers.txt
touch -d '2024-02-29 12:34:56' sample/docs/data.bin
mkfifo sample/pipe

echo "== the suite's records, a file resource and mail to root on this machine"
for group in schj schent action vjob vsequence vdomain notifier defaults asyncn; do
  mkdir -p "$records/$group"
done
mkdir -p /usr/lib/vorn/system/pconfig /usr/lib/vorn/system/tmp /usr/lib/vorn/tmp /usr/lib/vorn/lists
printf 'VORN_SYS_PCONF=/usr/lib/vorn/system/pconfig\nVORN_USER_PCONF=%s\n' "$records" > /etc/default/vorn.cfg
printf 'NF_TYPE=email\nNF_FORMAT=TEXT\nNF_PROGRAM="|/usr/bin/mail -s %%S %%n"\n' > "$records/defaults/email"
"$root/tests/support/mailprint.sh" mail root
"$bin/vorn.resmgr" -update other demo0 -dnode "$demo/sample.vorn" -iface 2
printf "VDOM_ROOTDIR='%s'\nVDOM_INCLUDE=sample\n" "$demo" > "$records/vdomain/demo"
printf "VSEQ_VDOMAIN='vdomain/demo'\n" > "$records/vsequence/demo"

echo
echo "== a scheduled job: a master backup every day at 23:00, verified byte for byte, mailed to root"
crontab -r 2>/dev/null || true
"$bin/vornmenu" -set schj/demo SCHJ_BTYPES=M,M,M,M,M,M,M SCHENT_WDAY='*' \
  SCHENT_ENABLED=YES VJOB_VSEQUENCE=vsequence/demo VJOB_RESOURCE1='other!demo0' VJOB_VERIFY=BIT-LEVEL \
  MAILTO=root
crontab -l
line=$(crontab -l | grep 'schent/demo' | cut -f6-)

echo
echo "== the crontab line's command, run now as cron would: $line"
status=0
sh -c "$line" || status=$?
echo "exit status $status"

echo
echo "== the summary it wrote: /usr/lib/vorn/lists/demo/vorn_summary.log"
cat /usr/lib/vorn/lists/demo/vorn_summary.log
echo
echo "== the mail root got: $(grep '^Subject: ' /var/mail/root | tail -1)"
[ "$status" -eq 0 ] || { echo "the unattended backup failed" >&2; exit 1; }

echo
echo "== list: vorn tvf $demo/sample.vorn"
"$vorn" tvf "$demo/sample.vorn"

echo
echo "== restore: vorn xvf $demo/sample.vorn -zWHERE=$demo/restored"
"$vorn" xvf "$demo/sample.vorn" -zWHERE="$demo/restored"

echo
echo "== compare the restored tree with the sample"
describe() {
  (cd "$1" && find . -mindepth 1 | sort | while read -r f; do
     stat -c '%n %F %a %u:%g %s %Y %h' "$f"
     if [ -L "$f" ]; then readlink "$f"; elif [ -f "$f" ]; then cksum < "$f"; fi
   done)
}
describe "$demo/sample" > "$demo/sample.desc"
describe "$demo/restored/sample" > "$demo/restored.desc"
if diff -u "$demo/sample.desc" "$demo/restored.desc"; then
  echo "restored tree is identical: $(wc -l < "$demo/sample.desc") lines of names, metadata and checksums"
else
  echo "restored tree differs from the sample" >&2
  exit 1
fi
