#!/bin/sh
# scripts/demo-job.sh ROOT: the demo's job, run by scripts/demo inside the
# sandbox: a sample directory is archived with the built `vorn`, which
# prints a line per member and its summary; then vorn lists the archive,
# and GNU tar too (the first 257 bytes of each header are classic tar).
set -e
vorn=/usr/lib/vorn/bin/vorn
demo=/tmp/demo
rm -rf "$demo"
mkdir -p "$demo/sample/docs" "$demo/sample/empty"
cd "$demo"
printf 'Vornsafe demo file\n' > sample/readme.txt
head -c 200000 /dev/urandom > sample/docs/data.bin
seq 1 20000 > sample/docs/numbers.txt
ln sample/readme.txt sample/docs/readme-again.txt
ln -s ../readme.txt sample/docs/readme-link
mkfifo sample/pipe

echo "== vorn cvf $demo/sample.tar sample"
"$vorn" cvf "$demo/sample.tar" sample

echo
echo "== vorn tvf $demo/sample.tar"
"$vorn" tvf "$demo/sample.tar"

echo
echo "== the same archive, as GNU tar lists it"
tar -tvf "$demo/sample.tar" sample
