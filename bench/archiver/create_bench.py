#!/usr/bin/env python3
"""Archive creation speed: vorn against GNU tar on the same tree.

Generates a realistic tree (tens of thousands of files from empty to
hundreds of megabytes, deep and wide directories, hard and symbolic links)
once, then creates an archive of it with vorn and with GNU tar to a file on
the same disk, several times each, and prints the median wall and CPU time
of each, their ratio, and the time `cat` needs to read the tree (the limit).

  create_bench.py [--dir DIR] [--vorn PATH] [--runs N] [--files N] [--big-mb N]

DIR must be on a real disk (not tmpfs); default /var/tmp/vorn-bench.
"""
import argparse
import os
import random
import resource
import statistics
import subprocess
import sys
import time


def generate(root, files, big_mb, seed=6):
    rnd = random.Random(seed)
    marker = os.path.join(root, ".complete")
    if os.path.exists(marker):
        return
    os.makedirs(root, exist_ok=True)
    chunk = os.urandom(1 << 20)
    dirs = [root]
    made = 0
    # Wide and deep: each new directory hangs below a random earlier one.
    while made < files:
        parent = rnd.choice(dirs)
        depth = parent.count(os.sep) - root.count(os.sep)
        if len(dirs) < files // 40 and depth < 14:
            d = os.path.join(parent, "dir%05d" % len(dirs))
            os.makedirs(d, exist_ok=True)
            dirs.append(d)
            continue
        r = rnd.random()
        if r < 0.05:
            size = 0
        elif r < 0.80:
            size = rnd.randint(1, 16 << 10)
        elif r < 0.98:
            size = rnd.randint(16 << 10, 2 << 20)
        elif r < 0.999:
            size = rnd.randint(2 << 20, 40 << 20)
        else:
            size = big_mb << 20
        path = os.path.join(parent, "file%06d.dat" % made)
        with open(path, "wb") as f:
            left = size
            while left > 0:
                n = min(left, len(chunk))
                f.write(chunk[:n])
                left -= n
        made += 1
        if made % 50 == 0:
            os.link(path, path + ".hard")
        if made % 70 == 0:
            os.symlink(os.path.basename(path), path + ".sym")
    open(marker, "w").close()


def timed(cmd, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(cmd, cwd=cwd, shell=True, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def median_of(cmd, cwd, runs):
    results = [timed(cmd, cwd) for _ in range(runs)]
    return statistics.median(r[0] for r in results), statistics.median(r[1] for r in results)


def measure(cases, cwd, runs):
    """Runs each (name, shell line) runs times; prints and returns the medians."""
    medians = {}
    print("%-18s %10s %10s" % ("", "wall s", "cpu s"))
    for name, cmd in cases:
        wall, cpu = median_of(cmd, cwd, runs)
        medians[name] = (wall, cpu)
        print("%-18s %10.3f %10.3f" % (name, wall, cpu))
    return medians


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default="/var/tmp/vorn-bench")
    ap.add_argument("--vorn", default="/usr/lib/vorn/bin/vorn")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--files", type=int, default=30000)
    ap.add_argument("--big-mb", type=int, default=300)
    a = ap.parse_args()
    tree = os.path.join(a.dir, "tree")
    out = os.path.join(a.dir, "out.tar")
    print("generating tree in %s ..." % tree, file=sys.stderr)
    generate(tree, a.files, a.big_mb)
    # Warm the page cache once so every contender reads from memory.
    subprocess.run("find tree -type f -exec cat {} + > /dev/null", cwd=a.dir, shell=True)
    cases = [
        ("cat (read limit)", "find tree -type f -exec cat {} + > /dev/null"),
        ("GNU tar", "tar -cf %s tree" % out),
        ("vorn", "%s cf %s tree" % (a.vorn, out)),
        ("GNU tar -b 2048", "tar -b 2048 -cf %s tree" % out),
        ("vorn b 2048", "%s cfb %s 2048 tree" % (a.vorn, out)),
    ]
    medians = measure(cases, a.dir, a.runs)
    for v, t in (("vorn", "GNU tar"), ("vorn b 2048", "GNU tar -b 2048")):
        print("%s / %s: wall %.2f, cpu %.2f" % (v, t, medians[v][0] / medians[t][0], medians[v][1] / max(medians[t][1], 1e-9)))
    os.unlink(out)


if __name__ == "__main__":
    main()
