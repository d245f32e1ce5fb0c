#!/usr/bin/env python3
"""vorn against GNU tar on counts that a busy machine does not change.

Wall times swing with the load of a shared machine; what a run does does
not. For the verification (TTf against tar -df) and the creation to a pipe
with 1 MB records (cfb - 2048 against tar -b 2048 -cf -) this prints, per
contender:

  instructions   user-space instructions (callgrind's Ir), the archiver
                 alone (not the reader at the pipe's end)
  calls          system calls of the archiver, with the busiest ones
  writes         write calls per descriptor, with the bytes written and
                 the most frequent sizes
  reads          of the reader at the pipe's end (cat): its calls and the
                 sizes it got, which tell how full the pipe was each time
                 it woke

The tree is small (--files files of 0 to 4 KB and --big files of 8 MB), so
that callgrind finishes in seconds. DIR must be outside any source tree.

  count_compare.py [--dir DIR] [--vorn PATH] [--files N] [--big N]
                   [--only verify,pipe] [--no-callgrind]
"""
import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, "..", "..", "build")


def generate(root, files, big, seed=43):
    marker = os.path.join(root, ".complete-%d-%d" % (files, big))
    if os.path.exists(marker):
        return
    if os.path.exists(root):
        shutil.rmtree(root)
    rnd = random.Random(seed)
    noise = os.urandom(1 << 20)
    dirs = [root]
    os.makedirs(root)
    for i in range(files):
        if i % 100 == 0:
            d = os.path.join(rnd.choice(dirs), "dir%04d" % i)
            os.makedirs(d)
            dirs.append(d)
        size = rnd.randint(0, 4096)
        with open(os.path.join(rnd.choice(dirs), "file%05d.dat" % i), "wb") as f:
            start = rnd.randint(0, len(noise) - size)
            f.write(noise[start:start + size])
    for i in range(big):
        with open(os.path.join(root, "big%d.dat" % i), "wb") as f:
            for _ in range(8):
                f.write(noise)
    open(marker, "w").close()


def instructions(line, cwd):
    """Callgrind's instruction count of the first program of a shell line."""
    with tempfile.TemporaryDirectory(dir=cwd) as tmp:
        log = os.path.join(tmp, "log")
        subprocess.run("valgrind --tool=callgrind --callgrind-out-file=%s/out --log-file=%s %s" % (tmp, log, line),
                       shell=True, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(log) as f:
            m = re.search(r"Collected : (\d+)", f.read())
        return int(m.group(1)) if m else None


def traced(line, cwd, reader):
    """System calls of the program of a shell line (children included),
    and of the reader at its pipe's end when there is one."""
    with tempfile.TemporaryDirectory(dir=cwd) as tmp:
        trace = os.path.join(tmp, "t")
        prog = "strace -f -qq -o %s -e trace=all -e signal=none %s" % (trace, line)
        if reader:
            prog += " | strace -qq -o %s.reader -e trace=read %s" % (trace, reader)
        r = subprocess.run(["bash", "-o", "pipefail", "-c", prog], cwd=cwd, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        calls = collections.Counter()
        writes = collections.defaultdict(collections.Counter)
        with open(trace) as f:
            for t in f:
                m = re.match(r"\d+\s+(\w+)\((\d*)", t)
                if not m:
                    continue
                calls[m.group(1)] += 1
                if m.group(1) == "write":
                    got = re.search(r"= (-?\d+)", t)
                    writes[int(m.group(2))][int(got.group(1)) if got else -1] += 1
        reads = collections.Counter()
        if reader:
            with open(trace + ".reader") as f:
                for t in f:
                    m = re.match(r"read\(0,.*= (\d+)", t)
                    if m:
                        reads[int(m.group(1))] += 1
        return r.returncode, calls, writes, reads


def sizes(counter, n=4):
    return ", ".join("%d B x%d" % (s, c) for s, c in counter.most_common(n))


def row(title, cases, cwd, use_callgrind, reader=None):
    print("\n%s" % title)
    for name, line in cases:
        code, calls, writes, reads = traced(line, cwd, reader)
        print("  %s   (%s; exit %d)" % (name, line, code))
        if use_callgrind:
            ir = instructions(line + (" | %s > /dev/null" % reader if reader else ""), cwd)
            print("    instructions  %s" % ("{:,}".format(ir) if ir else "?"))
        print("    calls         %d: %s" % (sum(calls.values()),
                                            ", ".join("%s %d" % c for c in calls.most_common(8))))
        for fd in sorted(writes):
            w = writes[fd]
            print("    writes fd %-3d %d calls, %d bytes; %s" % (fd, sum(w.values()),
                                                             sum(s * c for s, c in w.items() if s > 0), sizes(w)))
        if reads:
            print("    reader reads  %d calls, %d bytes; %s" % (sum(reads.values()),
                                                             sum(s * c for s, c in reads.items()), sizes(reads)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default="/work/bench-data/count-compare")
    ap.add_argument("--vorn", default=os.path.join(BUILD, "archiver", "vorn"))
    ap.add_argument("--files", type=int, default=2500)
    ap.add_argument("--big", type=int, default=3)
    ap.add_argument("--only", default="verify,pipe")
    ap.add_argument("--no-callgrind", action="store_true")
    a = ap.parse_args()
    only = set(a.only.split(","))
    vorn = os.path.abspath(a.vorn)
    os.makedirs(a.dir, exist_ok=True)
    generate(os.path.join(a.dir, "tree"), a.files, a.big)
    cwd = a.dir
    use_callgrind = not a.no_callgrind and shutil.which("valgrind")
    print("tree: %d files of 0-4 KB, %d of 8 MB; vorn: %s" % (a.files, a.big, vorn))
    if "verify" in only:
        subprocess.run("%s cf v.tar tree && tar -cf g.tar tree" % vorn, shell=True, cwd=cwd, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        row("verify against the tree (output to a file)",
            [("vorn TTf", "%s TTf v.tar 2>out.v >&2" % vorn), ("GNU tar -df", "tar -df g.tar >out.g 2>&1")],
            cwd, use_callgrind)
    if "pipe" in only:
        row("create to a pipe, 1 MB records",
            [("vorn cfb - 2048", "%s cfb - 2048 tree 2>/dev/null" % vorn),
             ("GNU tar -b 2048", "tar -b 2048 -cf - tree")], cwd, use_callgrind, reader="cat")
    for f in ("v.tar", "g.tar", "out.v", "out.g"):
        if os.path.exists(os.path.join(cwd, f)):
            os.unlink(os.path.join(cwd, f))


if __name__ == "__main__":
    main()
