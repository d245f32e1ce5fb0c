#!/bin/sh
# scripts/demo-job.sh: the demo's job, run by scripts/demo inside the
# sandbox. A sample directory is backed up into a file archive with the
# built archiver `vorn`, the archive is verified bit for bit against the
# disk, listed, and restored into another directory, which must equal the
# sample byte for byte, with modes, owners, times and links.
set -e
vorn=/usr/lib/vorn/bin/vorn
demo=/tmp/demo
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

echo "== backup: vorn cvf $demo/sample.vorn sample"
"$vorn" cvf "$demo/sample.vorn" sample

echo
echo "== verify: vorn TTvf $demo/sample.vorn"
"$vorn" TTvf "$demo/sample.vorn"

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
