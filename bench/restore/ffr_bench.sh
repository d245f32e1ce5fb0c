#!/bin/bash
# A fast restore against a full sequential restore of the same file: one
# file from the end of an archive on the virtual tape, restored once
# through the block list and the fast-restore reader (which positions the
# tape at the file's records), once by the archiver reading the tape from
# its start. The archive is written by a stored job whose indexed listing
# fills the archive catalog. Both times, the records each restore read
# (counted by the tape) and their ratio are printed; the aim is a fast
# restore in under 10 % of the sequential one.
#
# Run by hand (not by CI) through the sandbox, where the suite's programs
# are at their installed paths:
#   build/vornsandbox bench/restore/ffr_bench.sh [--size MB] [--dir DIR] [--runs N] [--build DIR]
#
# --size is the archive's size in MB (default 100, a run of about a minute;
# 2048 for the full measure: the virtual tape keeps its medium in its file
# in DIR, so give DIR room for twice the size, the tree and the medium). The tree has one file for every 100 KB in directories of
# 500; DIR (default /var/tmp/vorn-ffr-bench) holds it, made once for each
# size and kept, and the virtual tape's medium. Each restore runs N times
# (default 3) and the shortest time counts, so that a busy machine's
# hiccups weigh less.
set -eu

size_mb=100
runs=3
dir=/var/tmp/vorn-ffr-bench
build=$(cd "$(dirname "$0")/../../build" 2>/dev/null && pwd || echo "")
while [ $# -ge 2 ]; do
    case $1 in
    --size) size_mb=$2 ;;
    --dir) dir=$2 ;;
    --runs) runs=$2 ;;
    --build) build=$2 ;;
    *) echo "usage: $0 [--size MB] [--dir DIR] [--runs N] [--build DIR]" >&2; exit 2 ;;
    esac
    shift 2
done
run_job=$build/tests/jobrun/vorn-run-job
run_restore=$build/tests/verify/vorn-run-restore
vtape=$build/tests/vtape/vorn-vtape
vorn=/usr/lib/vorn/bin/vorn
for p in "$run_job" "$run_restore" "$vtape"; do [ -x "$p" ] || { echo "no $p: build first, or give --build" >&2; exit 2; }; done
[ -x "$vorn" ] || { echo "no $vorn: run through build/vornsandbox" >&2; exit 2; }

files=$((size_mb * 1024 / 100))
tree=$dir/tree-$size_mb
mkdir -p "$dir"
if [ ! -e "$tree/.complete" ]; then
    echo "making $files files, $size_mb MB, in $tree (once)" >&2
    rm -rf "$tree" && mkdir -p "$tree"
    head -c $((100 * 1024)) /dev/urandom > "$dir/blob"
    for ((i = 0; i < files; i++)); do
        d=$tree/d$((i / 500))
        [ $((i % 500)) -eq 0 ] && mkdir -p "$d"
        cp "$dir/blob" "$d/f$i"
    done
    touch "$tree/.complete"
fi

# The virtual tape, with room for the archive.
mount=$dir/vt
medium=$dir/medium
mkdir -p "$mount"
rm -f "$medium"
"$vtape" --capacity $(( (size_mb + 64) * 1024 * 1024 * 11 / 10 )) --medium "$medium" "$mount" &
vtape_pid=$!
trap 'kill $vtape_pid 2>/dev/null; wait $vtape_pid 2>/dev/null || true' EXIT
for ((i = 0; i < 100; i++)); do [ -e "$mount/tape" ] && break; sleep 0.1; done
[ -e "$mount/tape" ] || { echo "the virtual tape did not come up" >&2; exit 1; }

# The records: a domain over the tree, a sequence, a job on the tape whose
# listing indexes the archive.
user=/usr/lib/vorn/pconfig
mkdir -p $user/vdomain $user/vsequence $user/vjob $user/asyncn $user/defaults /usr/lib/vorn/system/pconfig \
    /usr/lib/vorn/system/pipes /usr/lib/vorn/system/tmp /usr/lib/vorn/tmp /usr/lib/vorn/lists /etc/vorntest/devices
printf 'VORN_SYS_PCONF=/usr/lib/vorn/system/pconfig\nVORN_USER_PCONF=%s\n' $user > /etc/default/vorn.cfg
/usr/lib/vorn/bin/vorn.resmgr -update tape vt0 -dnode "$mount/tape" -nrnode "$mount/ntape" -tblk 0 -locth 0
printf "VDOM_ROOTDIR='%s'\nVDOM_INCLUDE='%s'\n" "$dir" "tree-$size_mb" > $user/vdomain/bench
printf "VSEQ_VDOMAIN='vdomain/bench'\n" > $user/vsequence/bench
printf "VJOB_VSEQUENCE='vsequence/bench'\nVJOB_BACKUP='MASTER'\nVJOB_VERIFY='LISTING'\nVJOB_INDEX='YES'\nVJOB_RESOURCE1='tape!vt0'\n" \
    > $user/vjob/bench
echo "writing the archive to the virtual tape" >&2
"$run_job" -q vjob/bench > "$dir/job.out" 2>&1 || { echo "the job failed:" >&2; tail -20 "$dir/job.out" >&2; exit 1; }

# The last plain file the archive holds.
last=$("$vorn" tf "$mount/tape" -b 64 2>/dev/null | sed -n 's/^\(\.\/[^,]*\/f[0-9]*\), [0-9]* blocks.*/\1/p' | tail -1)
[ -n "$last" ] || { echo "no file found in the archive" >&2; exit 1; }
name=$dir/${last#./}

now() { date +%s.%N; }
reads() { grep -a -m1 '^reads ' "$mount/medium" | cut -d' ' -f2; }
# restore WORDS...: one restore of the file into a fresh root; its time in
# seconds and the records it read go to $took and $read.
restore_once() {
    rm -rf "$dir/root" && mkdir "$dir/root"
    local before start
    before=$(reads)
    start=$(now)
    "$run_restore" "$@" -root "$dir/root" vjob/bench "$name" > "$dir/restore.out" 2>&1 ||
        { echo "the restore failed:" >&2; tail -20 "$dir/restore.out" >&2; exit 1; }
    took=$(echo "$(now) - $start" | bc)
    read=$(( $(reads) - before ))
    cmp -s "$name" "$dir/root/${last#./}" || { echo "the restored file differs" >&2; exit 1; }
}
# The same, N times: the shortest time.
restore() {
    local best=
    for ((run = 0; run < runs; run++)); do
        restore_once "$@"
        if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
    done
    took=$best
}

restore -ffr
fast=$took fast_read=$read
restore
full=$took full_read=$read
records=$(sed -n '/^entries /{s/^entries *//p;q}' "$mount/medium")
echo "archive: $size_mb MB, $files files, $records tape records; file: $last"
echo "best of $runs runs each"
printf 'fast restore:        %.3f s, %d records read\n' "$fast" "$fast_read"
printf 'sequential restore:  %.3f s, %d records read\n' "$full" "$full_read"
printf 'ratio:               %.3f (aim: under 0.100)\n' "$(echo "$fast / $full" | bc -l)"
