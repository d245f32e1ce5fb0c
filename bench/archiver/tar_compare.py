#!/usr/bin/env python3
"""vorn against GNU tar (and bsdtar where it has the same work) on one tree.

Prints, in one run, the median and the minimum wall time of every contender
for each piece of work, and the ratio of vorn to the others (median over
median and minimum over minimum):

  create to a file and to a pipe, at the defaults and with 1 MB records
  list (names, and the long listing), extract, verify (TT against tar -d)
  member compression (vorn n against tar | compress -b13)
  double buffering (S) onto a device of 40 MB/s and of 400 MB/s, with the
  time of reading alone and of the device alone (the slower of them is the
  limit of S)
  cat of every file of the tree: the limit of every reading run

The runs of one row are interleaved (one run of every contender per round,
the order turning from round to round), so that the changing load of a
shared machine spreads over all contenders; the load average is printed at
the start and the end. A listing gets at least 25 rounds; a run that writes
a file or a tree starts with nothing left to write back (sync), and writes
a new file or into an empty directory. The tree is
generated once (about --mb MB in --files files, deep and wide, with hard and
symbolic links, half compressible); compression and S use one part of it
(--part-mb). DIR must be on a disk (not tmpfs) and outside any source tree.

  tar_compare.py [--dir DIR] [--vorn PATH] [--sink PATH] [--runs N]
                 [--files N] [--mb N] [--part-mb N] [--only ROW,...]
"""
import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, "..", "..", "build")

WORDS = [b"archive", b"volume", b"member", b"header", b"record", b"block", b"data", b"tape",
         b"catalog", b"restore", b"verify", b"label", b"device", b"compress", b"0000", b"    "]


def text_pool(rnd, size):
    lines = []
    n = 0
    while n < size:
        if rnd.random() < 0.3:
            line = b"%08d;%s;%d;%s\n" % (rnd.randint(0, 99999999), rnd.choice(WORDS), rnd.randint(0, 9999),
                                         rnd.choice(WORDS))
        else:
            line = b" ".join(rnd.choice(WORDS) for _ in range(rnd.randint(3, 14))) + b"\n"
        lines.append(line)
        n += len(line)
    return b"".join(lines)


def file_size(rnd):
    r = rnd.random()
    if r < 0.05:
        return 0
    if r < 0.75:
        return rnd.randint(1, 16 << 10)
    if r < 0.991:
        return rnd.randint(16 << 10, 160 << 10)
    return rnd.randint(1 << 20, 8 << 20)


def generate(root, files, total_mb, parts=6, seed=30):
    """Files spread over `parts` top directories (part0 ...), each a tree of
    its own: wide and deep, every 50th file with a hard link, every 70th
    with a symbolic link. Half of the files are text, half random bytes.
    Big files are added to the parts until the tree holds total_mb."""
    marker = os.path.join(root, ".complete")
    if os.path.exists(marker):
        return
    if os.path.exists(root):
        shutil.rmtree(root)
    rnd = random.Random(seed)
    text = text_pool(rnd, 8 << 20)
    noise = os.urandom(8 << 20)
    total = 0

    def write(path, size):
        with open(path, "wb") as f:
            pool = text if rnd.random() < 0.5 else noise
            left = size
            while left > 0:
                piece = min(left, len(pool) // 2)
                start = rnd.randint(0, len(pool) - piece)
                f.write(pool[start:start + piece])
                left -= piece

    dirs = []
    for p in range(parts):
        d = os.path.join(root, "part%d" % p)
        os.makedirs(d)
        dirs.append([d])
    for i in range(files):
        tree = dirs[i % parts]
        parent = rnd.choice(tree)
        depth = parent.count(os.sep) - root.count(os.sep)
        if len(tree) < files // (40 * parts) and depth < 12 and rnd.random() < 0.3:
            d = os.path.join(parent, "dir%05d" % len(tree))
            os.makedirs(d)
            tree.append(d)
            parent = d
        path = os.path.join(parent, "file%06d.dat" % i)
        size = file_size(rnd)
        write(path, size)
        total += size
        if i % 50 == 0:
            os.link(path, path + ".hard")
        if i % 70 == 0:
            os.symlink(os.path.basename(path), path + ".sym")
    i = files
    while total < total_mb << 20:
        size = rnd.randint(8 << 20, 64 << 20)
        write(os.path.join(rnd.choice(dirs[i % parts]), "big%06d.dat" % i), size)
        total += size
        i += 1
    open(marker, "w").close()


def evict(root):
    """Drops the tree's pages from the page cache (only this tree's)."""
    for d, _, names in os.walk(root):
        for n in names:
            path = os.path.join(d, n)
            if os.path.islink(path):
                continue
            fd = os.open(path, os.O_RDONLY)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            os.close(fd)


def fresh_file(path):
    if os.path.exists(path):
        os.unlink(path)
    os.sync()


def warm(root):
    subprocess.run("find %s -type f -exec cat {} + > /dev/null" % root, shell=True, check=True)


def tree_bytes(root):
    n = 0
    for d, _, names in os.walk(root):
        for f in names:
            p = os.path.join(d, f)
            if not os.path.islink(p):
                n += os.path.getsize(p)
    return n


class Case:
    """One contender of a row: a shell line run in cwd; before runs first
    (not timed); check(returncode) says whether the run counts."""

    def __init__(self, name, line, before=None, ok=(0,), sink=None):
        self.name, self.line, self.before, self.ok, self.sink = name, line, before, ok, sink
        self.walls, self.cpus = [], []


def run_once(case, cwd, fifo):
    if case.before:
        case.before()
    reader = None
    if case.sink:
        reader = subprocess.Popen([case.sink[0], fifo, "%.0f" % case.sink[1]], stdout=subprocess.DEVNULL)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    r = subprocess.run(["bash", "-o", "pipefail", "-c", case.line], cwd=cwd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    # Before the device is reaped: its spinning is not the contender's time.
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if reader:
        reader.wait()
    if r.returncode not in case.ok:
        sys.exit("%s: `%s` ended with %d\n%s" % (case.name, case.line, r.returncode, r.stderr.decode()[-2000:]))
    case.walls.append(wall)
    case.cpus.append((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))


def run_row(title, cases, cwd, runs, fifo):
    for round_no in range(runs):
        turn = round_no % len(cases)
        for case in cases[turn:] + cases[:turn]:
            run_once(case, cwd, fifo)
    print("\n%s" % title)
    print("  %-30s %9s %9s %9s" % ("", "median s", "min s", "cpu s"))
    for c in cases:
        print("  %-30s %9.3f %9.3f %9.3f" % (c.name, statistics.median(c.walls), min(c.walls),
                                             statistics.median(c.cpus)))
    return {c.name: c for c in cases}


def ratio(row, a, b):
    x, y = row[a], row[b]
    print("  %-30s %9.2f %9.2f" % ("%s / %s" % (a, b), statistics.median(x.walls) / statistics.median(y.walls),
                                   min(x.walls) / min(y.walls)))


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default="/work/bench-data/tar-compare")
    ap.add_argument("--vorn", default=os.path.join(BUILD, "archiver", "vorn"))
    ap.add_argument("--sink", default=os.path.join(BUILD, "bench", "archiver_buffer", "rate_sink"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--files", type=int, default=30000)
    ap.add_argument("--mb", type=int, default=2048)
    ap.add_argument("--part-mb", type=int, default=300, help="size of the part used for n and S")
    ap.add_argument("--only", default="", help="comma-separated rows: cat,create,pipe,list,extract,verify,n,S")
    a = ap.parse_args()
    only = set(a.only.split(",")) if a.only else None
    want = lambda row: only is None or row in only  # noqa: E731
    vorn = os.path.abspath(a.vorn)
    bsdtar = shutil.which("bsdtar")
    os.makedirs(a.dir, exist_ok=True)
    tree = os.path.join(a.dir, "tree")
    print("generating %s ..." % tree, file=sys.stderr)
    generate(tree, a.files, a.mb)
    # The part for compression and S: the first top directories up to --part-mb.
    parts, n = [], 0
    for p in sorted(os.listdir(tree)):
        if os.path.isdir(os.path.join(tree, p)) and n < a.part_mb << 20:
            parts.append(os.path.join("tree", p))
            n += tree_bytes(os.path.join(tree, p))
    part = " ".join(parts)
    fifo = os.path.join(a.dir, "device")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    for f in ("v.tar", "g.tar", "b.tar"):
        if os.path.exists(os.path.join(a.dir, f)):
            os.unlink(os.path.join(a.dir, f))
    warm(tree)
    size = tree_bytes(tree)
    print("tree: %.0f MB, %d files; part for n and S: %s" % (size / 1e6, a.files, part))
    print("vorn: %s; %s; bsdtar: %s" % (vorn, subprocess.run(["tar", "--version"], capture_output=True,
                                                                text=True).stdout.splitlines()[0],
                                          bsdtar or "not installed"))
    print("load average at the start: %s (%d processors)" % (loadavg(), os.cpu_count()))
    cwd = a.dir

    def three(name, v, g, b):
        cases = [Case("vorn " + name, v), Case("GNU tar " + name, g)]
        if bsdtar and b:
            cases.append(Case("bsdtar " + name, b))
        return cases

    def ratios(row, name):
        ratio(row, "vorn " + name, "GNU tar " + name)
        if "bsdtar " + name in row:
            ratio(row, "vorn " + name, "bsdtar " + name)

    if want("cat"):
        run_row("the limit: cat of every file", [Case("cat", "find tree -type f -exec cat {} + > /dev/null")],
                cwd, a.runs, fifo)
    if want("create"):
        for name, v, g, b in (("", "", "", ""), ("b 2048", " -b 2048", " -b 2048", " -b 2048")):
            vb = "cfb v.tar 2048" if name else "cf v.tar"
            cases = three(name or "cf", "%s %s tree" % (vorn, vb), "tar%s -cf g.tar tree" % g,
                          "bsdtar%s -cf b.tar tree" % b)
            # Each run makes a new file and starts with nothing left to
            # write back from the one before: that writing back is no
            # contender's time. An archive that replaced the last one by
            # emptying it would also wait at its close for ext4 to write
            # the whole file out (its guard for files rewritten after
            # truncation), which is the disk's time as well.
            for c, archive in zip(cases, ("v.tar", "g.tar", "b.tar")):
                c.before = lambda archive=archive: fresh_file(os.path.join(cwd, archive))
            row = run_row("create to a file" + (", 1 MB records" if name else ", defaults"), cases, cwd, a.runs, fifo)
            ratios(row, name or "cf")
    if want("pipe"):
        for name, opt in (("", ""), ("b 2048", " -b 2048")):
            vb = "cfb - 2048" if name else "cf -"
            label = name or "cf -"
            row = run_row("create to a pipe" + (", 1 MB records" if name else ", defaults"),
                          three(label, "%s %s tree | cat > /dev/null" % (vorn, vb),
                                "tar%s -cf - tree | cat > /dev/null" % opt,
                                "bsdtar%s -cf - tree | cat > /dev/null" % opt), cwd, a.runs, fifo)
            ratios(row, label)
    need_archives = any(want(r) for r in ("list", "extract", "verify"))
    if need_archives:
        subprocess.run("%s cf v.tar tree && tar -cf g.tar tree" % vorn, shell=True, cwd=cwd, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if bsdtar:
            subprocess.run("bsdtar -cf b.tar tree", shell=True, cwd=cwd, check=True)
    def warm_archives():
        warm(tree)
        subprocess.run("cat v.tar g.tar %s > /dev/null" % ("b.tar" if bsdtar else ""), shell=True, cwd=cwd)

    if want("list"):
        warm_archives()
        # A listing takes some 50 ms, where one interruption weighs: more rounds.
        short_runs = max(a.runs, 25)
        row = run_row("list names", three("tf", "%s tf v.tar" % vorn, "tar -tf g.tar", "bsdtar -tf b.tar"),
                      cwd, short_runs, fifo)
        ratios(row, "tf")
        row = run_row("long listing", three("tvf", "%s tvf v.tar" % vorn, "tar -tvf g.tar", "bsdtar -tvf b.tar"),
                      cwd, short_runs, fifo)
        ratios(row, "tvf")
    if want("extract"):
        out = os.path.join(a.dir, "out")

        def clean():
            if os.path.exists(out):
                subprocess.run(["rm", "-rf", out], check=True)
            os.makedirs(out)
            os.sync()

        cases = three("xf", "cd out && %s xf ../v.tar" % vorn, "cd out && tar -xf ../g.tar",
                      "cd out && bsdtar -xf ../b.tar")
        for c in cases:
            c.before = clean
        warm_archives()
        row = run_row("extract into an empty directory", cases, cwd, a.runs, fifo)
        ratios(row, "xf")
        clean()
    if want("verify"):
        warm_archives()
        row = run_row("verify against the tree", [Case("vorn TTf", "%s TTf v.tar" % vorn),
                                                  Case("GNU tar -df", "tar -df g.tar")], cwd, a.runs, fifo)
        ratio(row, "vorn TTf", "GNU tar -df")
    if want("n"):
        for p in parts:
            warm(os.path.join(a.dir, p))
        row = run_row("member compression (%s)" % part,
                      [Case("vorn cnf", "%s cnf v.tar %s" % (vorn, part),
                            before=lambda: fresh_file(os.path.join(cwd, "v.tar"))),
                       # compress ends with 2 when the output is no smaller.
                       Case("GNU tar | compress -b13",
                            "tar -cf - %s | (compress -b13 > g.tar.Z; test $? -le 2)" % part,
                            before=lambda: fresh_file(os.path.join(cwd, "g.tar.Z")))],
                      cwd, a.runs, fifo)
        ratio(row, "vorn cnf", "GNU tar | compress -b13")
    if want("S"):
        if not os.access(a.sink, os.X_OK):
            sys.exit("no rate_sink at %s (build bench/archiver_buffer)" % a.sink)
        # The archive's size decides how long the device alone takes.
        archive = subprocess.run("%s cf - %s | wc -c" % (vorn, part), shell=True, cwd=cwd, check=True,
                                 capture_output=True, text=True)
        archive_bytes = int(archive.stdout.split()[0])
        
        def cold():
            for p in parts:
                evict(os.path.join(a.dir, p))

        for rate in (40, 400):
            sink = (a.sink, rate * 1e6)
            cases = [Case("reading alone (to /dev/null)", "%s cbf 10 /dev/null %s" % (vorn, part), before=cold),
                     Case("device alone", "dd if=/dev/zero of=device bs=1M count=%d iflag=count_bytes status=none"
                          % archive_bytes, sink=sink),
                     Case("vorn without S", "%s cf device %s" % (vorn, part), before=cold, sink=sink),
                     Case("vorn S", "%s cSf device %s" % (vorn, part), before=cold, sink=sink),
                     Case("GNU tar", "tar -cf device %s" % part, before=cold, sink=sink)]
            row = run_row("double buffering onto a device of %d MB/s (%.0f MB, files read from the disk)" %
                          (rate, archive_bytes / 1e6), cases, cwd, a.runs, fifo)
            ratio(row, "vorn S", "GNU tar")
            slower = max(row["reading alone (to /dev/null)"], row["device alone"],
                         key=lambda c: statistics.median(c.walls))
            ratio(row, "vorn S", slower.name)
            ratio(row, "vorn without S", slower.name)
        warm(tree)
    print("\nload average at the end: %s" % loadavg())
    for f in ("v.tar", "g.tar", "b.tar", "g.tar.Z"):
        if os.path.exists(os.path.join(a.dir, f)):
            os.unlink(os.path.join(a.dir, f))


if __name__ == "__main__":
    main()
