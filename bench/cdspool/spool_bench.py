#!/usr/bin/env python3
"""The CD spooler between an archive writer and a recorder of fixed speed.

Per case: the recorder (rate_recorder) takes the stream at CD 4x
(614400 B/s) or DVD 16x (22160000 B/s); the writer either writes as fast
as the spool pipe takes it, or is bursty: on average 1.5 times the
recorder's rate, in pieces, with a stall every few seconds long enough to
drain 40 % of the ring. Printed per case: what the spooler reported (burn
rate, average and lowest ring fill), whether the buffer was healthy (it
never ran empty and its lowest fill stayed at or above 20 %), and the
spooler's own processor time per MB of stream.

Runs inside the sandbox (it needs vorn.cdspool and the resource manager at
their installed paths):

  build/vornsandbox python3 bench/cdspool/spool_bench.py --build build
      [--cd-mb N] [--dvd-mb N] [--cases cd,dvd]
"""
import argparse
import ctypes
import os
import subprocess
import sys
import time

SPOOL = "/usr/lib/vorn/bin/vorn.cdspool"
RESMGR = "/usr/lib/vorn/bin/vorn.resmgr"
PR_SET_CHILD_SUBREAPER = 36


def reply(args):
    r = subprocess.run([SPOOL] + args, stdout=subprocess.PIPE, text=True)
    values = {}
    for line in r.stdout.splitlines():
        name, _, value = line.partition("=")
        values[name] = value.strip('"')
    if r.returncode != 0:
        sys.exit("vorn.cdspool %s failed: %s" % (" ".join(args), r.stdout))
    return values


def write_stream(pipe, total, rate, bursty, ring):
    """Writes total bytes into the pipe; bursty writes follow a schedule of
    1.5 x rate with stalls that drain 40 % of the ring."""
    piece = os.urandom(1 << 20)
    stall = 0.4 * ring / rate
    stall_every = max(3 * stall, 2.0)
    fd = os.open(pipe, os.O_WRONLY)
    start = time.monotonic()
    next_stall = start + stall_every
    late = 0.0
    done = 0
    while done < total:
        n = min(len(piece), total - done)
        if bursty:
            now = time.monotonic()
            if now >= next_stall and done > ring:
                time.sleep(stall)
                late += stall
                next_stall = time.monotonic() + stall_every
            due = start + late + done / (1.5 * rate)
            if due > time.monotonic():
                time.sleep(due - time.monotonic())
        view = memoryview(piece)[:n]
        while view:
            w = os.write(fd, view)
            view = view[w:]
        done += n
    os.close(fd)


def reap_spooler():
    """Processor seconds of the spooler, which ended as an orphan of ours."""
    info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOWAIT)
    with open("/proc/%d/stat" % info.si_pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    cpu = (int(fields[11]) + int(fields[12])) / ticks  # utime, stime of the process itself
    os.waitpid(info.si_pid, 0)
    return cpu


def run_case(name, recorder, rate, cdwbuf_kb, total, bursty):
    subprocess.run([RESMGR, "-update", "cdrom", "bench", "-wcmd", "3", "%s %d" % (recorder, rate),
                    "-cdwbuf", str(cdwbuf_kb), "-volsz", "0", "-use_hdbuf", "0"], check=True)
    pipe = "/tmp/bench-%s" % name
    reply(["-N", "localhost:bench", "localhost:" + pipe, "3", "0"])
    reply(["-e", pipe])
    t = time.monotonic()
    write_stream(pipe, total, rate, bursty, cdwbuf_kb * 1024)
    report = reply(["-w", pipe])
    seconds = time.monotonic() - t
    cpu = reap_spooler()
    reply(["-t", pipe])
    mb = total / 1e6
    low, avg = int(report["CDS_BUFMIN"]), int(report["CDS_BUFAVG"])
    healthy = "yes" if 20 <= low <= 100 else "NO"
    print("%-10s %7.0f MB %7.1f s  burn %9s B/s  fill avg %3d%%  min %3d%%  healthy %-3s  cpu %6.2f ms/MB"
          % (name, mb, seconds, report["CDS_BURNRATE"], avg, low, healthy, 1000 * cpu / mb))
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--cd-mb", type=int, default=16)
    ap.add_argument("--dvd-mb", type=int, default=300)
    ap.add_argument("--cases", default="cd,dvd")
    a = ap.parse_args()
    if not os.environ.get("VORN_SB"):
        sys.exit("run it through the sandbox: build/vornsandbox python3 %s" % sys.argv[0])
    recorder = os.path.abspath(os.path.join(a.build, "bench/cdspool/rate_recorder"))
    if not os.access(recorder, os.X_OK):
        sys.exit("no %s: build the target rate_recorder" % recorder)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("cannot become a subreaper")
    # Speed, ring (KB) and stream size of each writer kind.
    cases = {"cd": (614400, 2048, a.cd_mb << 20), "dvd": (22160000, 32768, a.dvd_mb << 20)}
    for kind in a.cases.split(","):
        rate, ring, total = cases[kind]
        for bursty in (False, True):
            run_case("%s-%s" % (kind, "bursty" if bursty else "steady"), recorder, rate, ring, total, bursty)


if __name__ == "__main__":
    main()
