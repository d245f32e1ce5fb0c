#!/usr/bin/env python3
"""Member compression speed: vorn's compressed archive (key letter n)
against compress(1) on the same files.

Generates a tree of compressible files (text-like and record-like data,
from a few kilobytes to tens of megabytes) once, then, several times each,
archives it with vorn compressing every member, compresses every file with
one `compress -c` process, and archives it plainly with vorn and GNU tar
(the cost of the archive alone). Prints median wall and CPU times, the
ratios, and the compressed sizes.

  compress_bench.py [--dir DIR] [--vorn PATH] [--runs N] [--files N] [--big-mb N]
"""
import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archiver"))
from create_bench import measure  # noqa: E402

WORDS = [b"archive", b"volume", b"member", b"header", b"record", b"block", b"data", b"tape",
         b"catalog", b"restore", b"verify", b"label", b"device", b"compress"]


def content(rnd, size):
    parts = []
    n = 0
    while n < size:
        if rnd.random() < 0.3:
            line = b"%08d;%s;%d;%s\n" % (rnd.randint(0, 99999999), rnd.choice(WORDS), rnd.randint(0, 9999),
                                         rnd.choice(WORDS))
        else:
            line = b" ".join(rnd.choice(WORDS) for _ in range(rnd.randint(3, 14))) + b"\n"
        parts.append(line)
        n += len(line)
    return b"".join(parts)[:size]


def generate(root, files, big_mb, seed=11):
    marker = os.path.join(root, ".complete")
    if os.path.exists(marker):
        return
    rnd = random.Random(seed)
    os.makedirs(root, exist_ok=True)
    pool = content(rnd, 4 << 20)
    for i in range(files):
        d = os.path.join(root, "dir%03d" % (i % 50))
        os.makedirs(d, exist_ok=True)
        r = rnd.random()
        size = rnd.randint(8 << 10, 256 << 10) if r < 0.9 else rnd.randint(1 << 20, 8 << 20)
        if i == 0:
            size = big_mb << 20
        with open(os.path.join(d, "file%05d.txt" % i), "wb") as f:
            left = size
            while left > 0:
                start = rnd.randint(0, len(pool) // 2)
                piece = pool[start:start + min(left, len(pool) // 2)]
                f.write(piece)
                left -= len(piece)
    open(marker, "w").close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default="/var/tmp/vorn-compress-bench")
    ap.add_argument("--vorn", default="/usr/lib/vorn/bin/vorn")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--files", type=int, default=2000)
    ap.add_argument("--big-mb", type=int, default=64)
    a = ap.parse_args()
    tree = os.path.join(a.dir, "tree")
    print("generating tree in %s ..." % tree, file=sys.stderr)
    generate(tree, a.files, a.big_mb)
    subprocess.run("find tree -type f -exec cat {} + > /dev/null", cwd=a.dir, shell=True)
    cases = [
        ("GNU tar (plain)", "tar -cf plain.tar tree"),
        ("vorn (plain)", "%s cCf plain.tar tree" % a.vorn),
        ("compress -c", "find tree -type f -exec compress -c {} + > all.Z"),
        ("vorn n (members)", "%s cnf packed.tar tree" % a.vorn),
    ]
    medians = measure(cases, a.dir, a.runs)
    v, c = medians["vorn n (members)"], medians["compress -c"]
    print("vorn n / compress -c: wall %.2f, cpu %.2f" % (v[0] / c[0], v[1] / max(c[1], 1e-9)))
    sizes = {f: os.path.getsize(os.path.join(a.dir, f)) for f in ("plain.tar", "all.Z", "packed.tar")}
    print("sizes: plain %d, compress %d (%.1f%%), vorn n %d (%.1f%%)" %
          (sizes["plain.tar"], sizes["all.Z"], 100.0 * sizes["all.Z"] / sizes["plain.tar"], sizes["packed.tar"],
           100.0 * sizes["packed.tar"] / sizes["plain.tar"]))
    for f in sizes:
        os.unlink(os.path.join(a.dir, f))


if __name__ == "__main__":
    main()
