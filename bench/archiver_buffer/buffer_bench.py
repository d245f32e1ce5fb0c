#!/usr/bin/env python3
"""Double buffering (S) against plain writing, onto a slow device.

The device is rate_sink (built beside this script), which takes the archive
at a fixed rate through a FIFO holding one record, so that, like a tape
drive, it takes each record only as fast as it can write it. The benchmark tree is archived onto it with and
without S, in two forms: plain members, and compressed members (P without
S against nS, which packs the same archive). For each form the sink's rate
is --rate, or else set so that writing takes as long as reading and
building the archive alone (vorn onto /dev/null): the case where the
overlap counts most. Before
every run the tree's pages are dropped from the page cache, so that files
are read from the disk.
Printed per form: reading alone, the sink alone, without S, with S (median
of the runs). With S the run should take little more than the slower of
reading and writing; without it, close to their sum.

  buffer_bench.py --sink PATH [--dir DIR] [--vorn PATH] [--runs N] [--files N] [--rate MB/s]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time


def generate(root, files, seed=13):
    marker = os.path.join(root, ".complete")
    if os.path.exists(marker):
        return
    rnd = random.Random(seed)
    os.makedirs(root, exist_ok=True)
    words = [("word%d " % i).encode() for i in range(4000)]
    noise = os.urandom(1 << 20)
    for i in range(files):
        d = os.path.join(root, "d%03d" % (i % 97))
        os.makedirs(d, exist_ok=True)
        size = rnd.randint(1, 64 << 10) if rnd.random() < 0.99 else rnd.randint(1 << 20, 4 << 20)
        with open(os.path.join(d, "f%06d" % i), "wb") as f:
            if rnd.random() < 0.5:
                out = bytearray()
                while len(out) < size:
                    out += rnd.choice(words)
                f.write(out[:size])
            else:
                while size > 0:
                    piece = min(size, len(noise))
                    start = rnd.randint(0, len(noise) - piece)
                    f.write(noise[start:start + piece])
                    size -= piece
    open(marker, "w").close()


def evict(root):
    """Drops the tree's pages from the page cache, so that every run reads
    from the disk as a backup does (only this tree's pages are touched)."""
    for d, _, names in os.walk(root):
        for n in names:
            fd = os.open(os.path.join(d, n), os.O_RDONLY)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            os.close(fd)


def timed(argv, cwd, env=None, tree=None):
    if tree:
        evict(tree)
    t = time.monotonic()
    r = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode not in (0, 15):
        sys.exit("%s failed with %d" % (" ".join(argv), r.returncode))
    return time.monotonic() - t


def onto_sink(sink, argv, cwd, fifo, rate, tree=None):
    """Runs argv writing into the FIFO that the sink reads; (seconds, bytes)."""
    if tree:
        evict(tree)
    reader = subprocess.Popen([sink, fifo, "%.0f" % rate], stdout=subprocess.PIPE, text=True)
    elapsed = timed(argv, cwd)
    out, _ = reader.communicate()
    return elapsed, int(out.split()[0])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--sink", required=True, help="the built rate_sink program")
    p.add_argument("--dir", default="/var/tmp/vorn-buffer-bench")
    p.add_argument("--vorn", default="/usr/lib/vorn/bin/vorn")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--files", type=int, default=4000)
    p.add_argument("--rate", type=float, default=0,
                   help="the sink's rate in MB/s (default: writing as long as reading)")
    a = p.parse_args()
    tree = os.path.join(a.dir, "tree")
    generate(tree, a.files)
    fifo = os.path.join(a.dir, "device")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    forms = [
        ("plain members", ["cbf", "10"], ["cSbf", "10"]),
        ("compressed members", ["cPbfk", "10", "100000000"], ["cnSbfk", "10", "100000000"]),
        # Pack mode holds a compressed member back until it is complete, so
        # only a ring that takes a whole member lets its writing overlap the
        # next member's compression.
        ("compressed members, 256 buffers", ["cPbfk", "10", "100000000"],
         ["cnSbfk", "10", "100000000", "-zBUFFERS=256"]),
    ]
    for name, plain, buffered in forms:
        read = statistics.median(
            timed([a.vorn, plain[0], plain[1], "/dev/null"] + plain[2:] + ["tree"], a.dir, tree=tree)
            for _ in range(a.runs))
        # The archive's size decides the sink's rate: writing as long as reading.
        _, size = onto_sink(a.sink, [a.vorn, plain[0], plain[1], fifo] + plain[2:] + ["tree"], a.dir, fifo, 1e12)
        rate = a.rate * 1e6 if a.rate > 0 else size / read
        alone = statistics.median(
            onto_sink(a.sink, ["sh", "-c", "head -c %d /dev/zero > %s" % (size, fifo)], a.dir, fifo, rate)[0]
            for _ in range(a.runs))
        without = statistics.median(
            onto_sink(a.sink, [a.vorn, plain[0], plain[1], fifo] + plain[2:] + ["tree"], a.dir, fifo, rate, tree)[0]
            for _ in range(a.runs))
        with_s = statistics.median(
            onto_sink(a.sink, [a.vorn, buffered[0], buffered[1], fifo] + buffered[2:] + ["tree"], a.dir, fifo, rate,
                      tree)[0]
            for _ in range(a.runs))
        slower = max(read, alone)
        print("%s: archive %.1f MB, sink %.1f MB/s" % (name, size / 1e6, rate / 1e6))
        print("  reading alone %.2f s, sink alone %.2f s" % (read, alone))
        print("  without S %.2f s (%.0f%% of the slower), with S %.2f s (%.0f%% of the slower)" %
              (without, 100 * without / slower, with_s, 100 * with_s / slower))


if __name__ == "__main__":
    main()
