#!/bin/bash
# What a backup job costs beyond the archiver: a master backup of a tree
# through a stored job (records, label, list files, the front program, the
# output parsed into the summary) against `vorn` writing the same archive
# from the same tree directly, its output going to /dev/null. Runs
# alternate (who goes first, too); the medians of the wall-clock times and their ratio are
# printed. The aim is a ratio of at most 1.05.
#
# Run by hand (not by CI) through the sandbox, where the suite's programs
# are at their installed paths:
#   build/vornsandbox bench/jobrun/job_bench.sh [--size MB] [--runs N] [--dir DIR] [--build DIR]
#
# --size is the tree's size in MB (default 200; 2048 for the full
# measure); the tree has one file for every 50 KB (40,960 files at 2 GB)
# in directories of 500, sizes spread from 0 to 100 KB. DIR (default
# /var/tmp/vorn-job-bench) holds the tree, made once for each size and
# kept, and the archives, removed after each run.
set -eu

size_mb=200
runs=5
dir=/var/tmp/vorn-job-bench
build=$(cd "$(dirname "$0")/../../build" 2>/dev/null && pwd || echo "")
while [ $# -ge 2 ]; do
    case $1 in
    --size) size_mb=$2 ;;
    --runs) runs=$2 ;;
    --dir) dir=$2 ;;
    --build) build=$2 ;;
    *) echo "usage: $0 [--size MB] [--runs N] [--dir DIR] [--build DIR]" >&2; exit 2 ;;
    esac
    shift 2
done
run_job=$build/tests/jobrun/vorn-run-job
vorn=/usr/lib/vorn/bin/vorn
[ -x "$run_job" ] || { echo "no $run_job: build first, or give --build" >&2; exit 2; }
[ -x "$vorn" ] || { echo "no $vorn: run through build/vornsandbox" >&2; exit 2; }

files=$((size_mb * 1024 / 50))
tree=$dir/tree-$size_mb
if [ ! -e "$tree/.complete" ]; then
    echo "making $files files, $size_mb MB, in $tree (once)" >&2
    rm -rf "$tree" && mkdir -p "$tree"
    head -c $((100 * 1024)) /dev/urandom > "$dir/blob"
    for ((i = 0; i < files; i++)); do
        d=$tree/d$((i / 500))
        [ $((i % 500)) -eq 0 ] && mkdir -p "$d"
        head -c $(((i * 7919) % (100 * 1024 + 1))) "$dir/blob" > "$d/f$i"
    done
    touch "$tree/.complete"
fi

# The records of the job: its domain over the tree, a sequence, a job on
# a file resource whose medium is the archive file.
user=/usr/lib/vorn/pconfig
mkdir -p $user/vdomain $user/vsequence $user/vjob $user/asyncn $user/defaults /usr/lib/vorn/system/pconfig \
    /usr/lib/vorn/system/pipes /usr/lib/vorn/system/tmp /usr/lib/vorn/tmp /usr/lib/vorn/lists /etc/vorntest/devices
printf 'VORN_SYS_PCONF=/usr/lib/vorn/system/pconfig\nVORN_USER_PCONF=%s\n' $user > /etc/default/vorn.cfg
printf 'VT_MEDIA=1\nVT_WPROT=0\n' > /etc/vorntest/devices/d0
/usr/lib/vorn/bin/vorn.resmgr -update other d0 -dnode "$dir/job.vorn" -iface 0
printf "VDOM_ROOTDIR='%s'\nVDOM_INCLUDE='%s'\n" "$dir" "tree-$size_mb" > $user/vdomain/bench
printf "VJOB_VSEQUENCE='vsequence/bench'\nVJOB_VERIFY='NONE'\nVJOB_BACKUP='MASTER'\nVJOB_RESOURCE1='other!d0'\n" \
    > $user/vjob/bench
# The archiver's words the job gives, with the tree as the list's one name.
echo "tree-$size_mb" > "$dir/direct.lst"
direct=(-zBG -cDlV -L 15 -Z -b 64 -n -kf 0 "$dir/direct.vorn" -e -R -F "$dir/direct.lst")

now() { date +%s.%N; }
run_alone() {
    sync
    local start=$(now)
    (cd "$dir" && "$vorn" "${direct[@]}" > /dev/null 2>&1) || echo "vorn alone failed" >&2
    alone+=("$(echo "$(now) - $start" | bc)")
}
run_through() {
    printf "VSEQ_VDOMAIN='vdomain/bench'\n" > $user/vsequence/bench
    sync
    local start=$(now)
    "$run_job" -q vjob/bench > "$dir/job.out" 2>&1 || { echo "the job failed:" >&2; tail -20 "$dir/job.out" >&2; }
    through+=("$(echo "$(now) - $start" | bc)")
    grep -q 'Master \[PASSED!\]' "$dir/job.out" || echo "the job did not pass" >&2
}
# The number of members an archive lists (the job's holds the label too).
members() { "$vorn" tf "$1" 2>/dev/null | grep -c ' blocks'; }

alone=() through=()
for ((run = 1; run <= runs; run++)); do
    # Who goes first alternates, so that neither always finds the caches
    # as the other left them.
    if [ $((run % 2)) -eq 1 ]; then run_alone; run_through; else run_through; run_alone; fi
    if [ "$run" -eq 1 ]; then
        echo "members: vorn alone $(members "$dir/direct.vorn"), through the job $(members "$dir/job.vorn")" >&2
    fi
    rm -f "$dir/direct.vorn" "$dir/job.vorn"
    echo "run $run: vorn alone ${alone[-1]} s, through the job ${through[-1]} s" >&2
done

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
a=$(median "${alone[@]}")
t=$(median "${through[@]}")
echo "tree: $size_mb MB, $files files; runs: $runs"
printf 'vorn alone:       %.3f s (median)\n' "$a"
printf 'through the job:  %.3f s (median)\n' "$t"
printf 'ratio:            %.3f (aim: at most 1.050)\n' "$(echo "$t / $a" | bc -l)"
