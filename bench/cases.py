#!/usr/bin/env python3
"""The end-to-end benchmarks of pixo, each against the cost of the work itself.

Every case builds its own inputs under one temporary directory (on the file
system of /tmp), runs the two sides of its comparison several times in turn
and prints one line with the median ratio and its goal. The machines are
shared and noisy, so only ratios count, never absolute times.

    python3 bench/cases.py --bin build-bench/bin [--runs 5] [--cases 1,2,3]

bench/run builds pixo in release mode and calls this with its bin directory.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Authors of the sorting cases: half of them reach their directory through an
# alias group of pixo.def (the file says "au042", the directory is AU042),
# half are filed under their own mixed-case name ("Tama043").
AUTHORS = 200


def author_name(k):
    return f"au{k:03d}" if k % 2 == 0 else f"Tama{k:03d}"


def author_dir(k):
    return f"AU{k:03d}" if k % 2 == 0 else f"Tama{k:03d}"


def mag(author, size, rng):
    """A MAG file of size bytes as encoders write it: the signature, the
    machine code, the author field padded with blanks, a comment and the
    end-of-text byte, then picture data."""
    field = author.ljust(18).encode("ascii")
    header = b"MAKI02  PC98 " + field + b"drawn for the benchmark\x1a"
    header = header.ljust(128, b"\0")
    return header + rng.randbytes(size - len(header))


def host_name(stem, ext, k):
    """Every third name lower case on the host, the others upper case."""
    name = f"{stem}{k:05d}.{ext}"
    return name.lower() if k % 3 == 0 else name


def write_file(path, data, mtime):
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (mtime, mtime))


def crc16(data):
    """CRC-16 as LZH archives store it (reflected 0x8005, start 0)."""
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lzh(members):
    """An LZH archive of stored (-lh0-) members with level-0 headers."""
    out = bytearray()
    dos_time = ((2000 - 1980) << 9 | 1 << 5 | 2) << 16 | (12 << 11)
    for name, data in members:
        h = bytearray(b"-lh0-")
        h += len(data).to_bytes(4, "little") * 2
        h += dos_time.to_bytes(4, "little")
        h += bytes([0x20, 0, len(name)]) + name.encode("ascii")
        h += crc16(data).to_bytes(2, "little")
        out += bytes([len(h), sum(h) & 0xFF]) + h + data
    out.append(0)
    return bytes(out)


def mag_picture(seed, author="Sheet"):
    """A 640x400 MAG picture of 16 colours as an encoder writes it: most
    units copied from the line above or the unit to the left, a quarter
    of them literal, so that decoding does the work of real pictures."""
    rng = random.Random(seed)
    width, height = 640, 400
    units = width // 4
    flags_per_line = units // 2
    flag_a = bytearray((flags_per_line * height + 7) // 8)
    flag_b = bytearray()
    pixels = bytearray()
    previous = bytearray(flags_per_line)
    bit = 0
    for y in range(height):
        line = bytearray(flags_per_line)
        for i in range(flags_per_line):
            codes = []
            for x in (2 * i, 2 * i + 1):
                r = rng.random()
                if y == 0 or r < 0.25:
                    codes.append(0)
                elif r < 0.45 and x >= 1:
                    codes.append(1)  # the unit to the left
                else:
                    codes.append(4)  # the unit above
            line[i] = codes[0] << 4 | codes[1]
            for code in codes:
                if code == 0:
                    shade = (y // 25 + i // 10) % 16
                    pixels += bytes([shade << 4 | rng.randrange(16), rng.randrange(256)])
        for i in range(flags_per_line):
            if line[i] != previous[i]:
                flag_a[bit // 8] |= 0x80 >> (bit % 8)
                flag_b.append(line[i] ^ previous[i])
            bit += 1
        previous = line
    text = b"MAKI02  PC98" + author.ljust(18).encode("ascii") + b"for the sheet bench\x1a"
    palette = bytes(rng.randrange(256) for _ in range(48))
    a_at = 32 + len(palette)
    b_at = a_at + len(flag_a)
    p_at = b_at + len(flag_b)
    header = bytes(4) + (0).to_bytes(2, "little") * 2 + (width - 1).to_bytes(2, "little") + \
        (height - 1).to_bytes(2, "little") + a_at.to_bytes(4, "little") + \
        b_at.to_bytes(4, "little") + len(flag_b).to_bytes(4, "little") + \
        p_at.to_bytes(4, "little") + len(pixels).to_bytes(4, "little")
    return text + header + palette + bytes(flag_a) + bytes(flag_b) + bytes(pixels)


def pixo_def():
    lines = [";benchmark configuration", "*MAG=PIXOVIEW.EXE", "*PI=PIXOVIEW.EXE"]
    for k in range(0, AUTHORS, 2):
        lines.append(f"{author_dir(k)},{author_name(k)}")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def strace_counts(path):
    """The calls of an strace -c summary: their total and each call's."""
    by_name = {}
    with open(path) as f:
        for line in f:
            cols = line.split()
            if len(cols) >= 5 and cols[-1] != "total" and cols[3].isdigit():
                by_name[cols[-1]] = by_name.get(cols[-1], 0) + int(cols[3])
    return sum(by_name.values()), by_name


def callgrind_instructions(path, program):
    """The instructions a callgrind profile counts in the code of program
    itself (its object file, templates inlined into it among them) and in
    all user code, the libraries' too: what callgrind_annotate gives each
    function, summed by the object file it names."""
    annotate = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=100", path],
                              capture_output=True, text=True, check=True).stdout
    own = total = 0
    for line in annotate.splitlines():
        cols = line.split()
        if len(cols) < 3 or not cols[0][0].isdigit() or not line.rstrip().endswith("]"):
            continue
        ir = int(cols[0].replace(",", ""))
        total += ir
        if line.rstrip().endswith(f"[{program}]"):
            own += ir
    return own, total


class Bench:
    def __init__(self, bin_dir, runs, verbose, work_on_disk=False):
        self.bin = os.path.abspath(bin_dir)
        self.peak_rss = os.path.join(self.bin, "peak_rss")
        self.runs = runs
        self.verbose = verbose
        self.base = tempfile.mkdtemp(prefix="pixo-bench-", dir=tempfile.gettempdir())
        # Drive C: of every pixo run; the logs and floor scripts lie beside it.
        self.c = os.path.join(self.base, "c")
        for d in ("PROG", "TOOLS", "TMP"):
            os.makedirs(os.path.join(self.c, d))
        self.pixo = self.install("pixo", "PROG")
        with open(os.path.join(self.c, "PROG", "pixo.def"), "wb") as f:
            f.write(pixo_def())
        self.lha = self.install("LHA.EXE", "TOOLS")
        self.out = os.path.join(self.base, "pixo.out")
        self.rng = random.Random(12)
        self.mtime = 946814400  # 2000-01-02 12:00 UTC, an even second
        self.failed = False
        # Case 5 unpacks into work directories on a RAM disk, as TMP is
        # usually set, unless told otherwise or there is none.
        self.ram = None
        if not work_on_disk and os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
            self.ram = tempfile.mkdtemp(prefix="pixo-bench-", dir="/dev/shm")

    def install(self, program, folder):
        target = os.path.join(self.c, folder, program)
        try:
            os.link(os.path.join(self.bin, program), target)
        except OSError:
            shutil.copy2(os.path.join(self.bin, program), target)
        return target

    def close(self):
        shutil.rmtree(self.base, ignore_errors=True)
        if self.ram:
            shutil.rmtree(self.ram, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.c, *parts)

    # --- running -----------------------------------------------------------

    def timed(self, argv, cwd=None, env=None):
        """Runs argv with standard output to a file; its wall time in seconds
        and its peak resident set size in KiB, as bin/peak_rss measures it.
        A failure stops the bench."""
        os.sync()  # every run starts without the previous run's dirty pages
        rss_file = os.path.join(self.base, "peak_rss")
        with open(self.out, "wb") as out:
            start = time.perf_counter()
            status = subprocess.call([self.peak_rss, rss_file, *argv], cwd=cwd, env=env,
                                     stdout=out, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
        if status != 0:
            with open(self.out, "rb") as f:
                tail = f.read()[-2000:].decode("utf-8", "replace")
            sys.exit(f"bench: {argv[0]} ended with status {status}:\n{tail}")
        with open(rss_file) as f:
            return elapsed, int(f.read())

    def run_pixo(self, *args, dospath=None, tmp_dir=None, wrap=(), read_ahead=None):
        """Runs pixo on drive C:; tmp_dir, when given, is drive T: and TMP;
        wrap, the command (strace) that runs it; read_ahead, when given,
        its PIXO_READ_AHEAD ("0": one thread)."""
        drives = f"C={self.c}" + (f";T={tmp_dir}" if tmp_dir else "")
        env = {"PIXO_DRIVES": drives, "LC_ALL": "C", "TMP": "T:\\" if tmp_dir else "C:\\TMP",
               "PATH": "/usr/bin:/bin"}
        if dospath:
            env["DOSPATH"] = dospath
        # PIXO_READ_AHEAD=0 bash bench/run measures pixo on one thread.
        if "PIXO_READ_AHEAD" in os.environ:
            env["PIXO_READ_AHEAD"] = os.environ["PIXO_READ_AHEAD"]
        if read_ahead is not None:
            env["PIXO_READ_AHEAD"] = read_ahead
        return self.timed([*wrap, self.pixo, *args], cwd=self.c, env=env)

    def rsync(self, src, dst, fresh=True):
        """One rsync -rt of C:\\src into C:\\dst, emptied first when fresh;
        its wall time."""
        if fresh:
            shutil.rmtree(self.path(dst), ignore_errors=True)
        return self.timed([shutil.which("rsync") or "rsync", "-rt", self.path(src) + "/", self.path(dst) + "/"])[0]

    def run_script(self, lines):
        script = os.path.join(self.base, "floor.sh")
        with open(script, "w") as f:
            f.write("set -e\n" + "\n".join(lines) + "\n")
        return self.timed(["/bin/sh", script], cwd=self.c)[0]

    def pixo_output(self):
        with open(self.out, "rb") as f:
            return f.read()

    def report(self, number, what, ratios, goal, detail=""):
        ratio = statistics.median(ratios)
        ok = ratio <= goal
        self.failed |= not ok
        verdict = "(no goal)" if goal == float("inf") else \
            f"(goal <= {goal}) {'ok' if ok else 'MISSED'}"
        print(f"{number} {what}: {ratio:.2f} {verdict}", flush=True)
        if self.verbose:
            print(f"    ratios {' '.join(f'{r:.2f}' for r in ratios)}{detail}", flush=True)

    def report_peak(self, number, what, rss_kib, goal_mib):
        peak = max(rss_kib) / 1024
        ok = peak < goal_mib
        self.failed |= not ok
        print(f"{number} peak memory of {what}: {peak:.1f} MiB (goal < {goal_mib}) "
              f"{'ok' if ok else 'MISSED'}", flush=True)

    # --- inputs ------------------------------------------------------------

    def make_images(self, folder, count, author_of, stem="IMG", sizes=(2048, 8192)):
        """count MAG files of 2 to 8 KB (or between sizes) in C:\\folder; the
        host names by author directory."""
        os.makedirs(self.path(folder))
        by_author = {}
        for k in range(1, count + 1):
            a = author_of(k)
            name = host_name(stem, "MAG", k)
            size = self.rng.randint(*sizes)
            write_file(self.path(folder, name), mag(author_name(a), size, self.rng), self.mtime)
            by_author.setdefault(author_dir(a), []).append(name)
        return by_author

    def make_big_image(self, folder, size):
        """One image C:\\folder\\HUGE.MAG of size bytes (a multiple of 1 MiB)
        by the author of case 4."""
        os.makedirs(self.path(folder))
        src = self.path(folder, "HUGE.MAG")
        block = self.rng.randbytes(1 << 20)
        with open(src, "wb") as f:
            f.write(mag(author_name(1), 1 << 20, self.rng))
            for _ in range(size // len(block) - 1):
                f.write(block)
        os.utime(src, (self.mtime, self.mtime))

    def cp_floor(self, src, dst, by_author):
        """One cp -p per author directory, the directories made beforehand."""
        shutil.rmtree(self.path(dst), ignore_errors=True)
        for d in by_author:
            os.makedirs(self.path(dst, d))
        lines = []
        for d, names in by_author.items():
            lines.append("cp -p " + " ".join(f"{src}/{n}" for n in names) + f" {dst}/{d}/")
        return self.run_script(lines)

    def count_files(self, folder):
        return sum(len(files) for _, _, files in os.walk(self.path(folder)))

    # --- the cases ---------------------------------------------------------

    def sorting(self):
        """Cases 1, 2 and 6: 20,000 images of 200 authors sorted into an empty
        destination, against cp -p; the second run over them; peak memory.
        Cases 11, 12 and 21: the first run, and the second in one thread and
        with the next files read ahead, against rsync."""
        files = 20000
        by_author = self.make_images("SRC1", files, lambda k: self.rng.randrange(AUTHORS))
        first, second, one_thread, floor, rss = [], [], [], [], []
        rsync_empty, rsync_again = [], []
        for _ in range(self.runs):
            floor.append(self.cp_floor("SRC1", "FLOOR1", by_author))
            shutil.rmtree(self.path("FLOOR1"))
            rsync_empty.append(self.rsync("SRC1", "RSYNC1"))
            shutil.rmtree(self.path("DST1"), ignore_errors=True)
            t, kib = self.run_pixo("-dC:\\DST1", "C:\\SRC1\\*.MAG")
            first.append(t)
            rss.append(kib)
            if self.count_files("DST1") != files:
                sys.exit("bench: the first sorting run did not file every image")
            rsync_again.append(self.rsync("SRC1", "RSYNC1", fresh=False))
            t, kib = self.run_pixo("-dC:\\DST1", "C:\\SRC1\\*.MAG")
            second.append(t)
            rss.append(kib)
            stays = self.pixo_output().count(b" stay at directory!")
            if stays != files or self.count_files("DST1") != files:
                sys.exit(f"bench: the second run left {stays} of {files} files in place")
            one_thread.append(self.run_pixo("-dC:\\DST1", "C:\\SRC1\\*.MAG", read_ahead="0")[0])
            if self.pixo_output().count(b" stay at directory!") != files:
                sys.exit("bench: the second run in one thread did not leave every file in place")
        shutil.rmtree(self.path("DST1"))
        shutil.rmtree(self.path("RSYNC1"))
        detail = f"; median pixo {statistics.median(first):.3f} s, cp -p {statistics.median(floor):.3f} s"
        self.report(1, f"sort {files} files vs cp -p", [p / f for p, f in zip(first, floor)], 1.5,
                    detail)
        self.report(2, f"second run over {files} files vs the first",
                    [s / f for s, f in zip(second, first)], 0.5,
                    f"; median second run {statistics.median(second):.3f} s")
        self.report_peak(6, "case 1", rss, 16)
        self.report(11, f"first run over {files} files vs rsync -rt into an empty directory",
                    [p / r for p, r in zip(first, rsync_empty)], 0.7,
                    f"; median pixo {statistics.median(first):.3f} s, "
                    f"rsync {statistics.median(rsync_empty):.3f} s")
        self.report(12, f"second run over {files} files in one thread vs rsync -rt up to date",
                    [p / r for p, r in zip(one_thread, rsync_again)], 1.5,
                    f"; median pixo {statistics.median(one_thread):.3f} s, "
                    f"rsync {statistics.median(rsync_again):.3f} s")
        self.report(21, f"second run over {files} files, the next files read ahead, vs rsync -rt up to date",
                    [p / r for p, r in zip(second, rsync_again)], 1.0,
                    f"; median pixo {statistics.median(second):.3f} s, "
                    f"rsync {statistics.median(rsync_again):.3f} s")
        shutil.rmtree(self.path("SRC1"))

    def tree(self):
        """Case 18: 20,000 images in a tree of 200 folders (20 folders of 10
        folders of 100 files each), a folder argument with -r, against the
        same files in one folder, a folder argument without it."""
        files, tops, subs = 20000, 20, 10
        per_dir = files // (tops * subs)
        self.make_images("SRC16", files, lambda k: self.rng.randrange(AUTHORS))
        names = sorted(os.listdir(self.path("SRC16")))
        for i, name in enumerate(names):
            leaf = i // per_dir
            folder = self.path("SRC16T", f"D{leaf // subs:02d}", f"S{leaf % subs}")
            os.makedirs(folder, exist_ok=True)
            os.link(self.path("SRC16", name), os.path.join(folder, name))
        flat, tree = [], []
        for _ in range(self.runs):
            shutil.rmtree(self.path("DST16"), ignore_errors=True)
            flat.append(self.run_pixo("-dC:\\DST16", "C:\\SRC16")[0])
            if self.count_files("DST16") != files:
                sys.exit("bench: the run over one folder did not file every image")
            shutil.rmtree(self.path("DST16"))
            tree.append(self.run_pixo("-r", "-dC:\\DST16", "C:\\SRC16T")[0])
            if self.count_files("DST16") != files:
                sys.exit("bench: the run over the tree did not file every image")
        for name in ("DST16", "SRC16T", "SRC16"):
            shutil.rmtree(self.path(name))
        self.report(18, f"sort {files} files in {tops * subs} folders (-r) vs one folder",
                    [t / f for t, f in zip(tree, flat)], 1.1,
                    f"; median tree {statistics.median(tree):.3f} s, "
                    f"one folder {statistics.median(flat):.3f} s")

    def syscalls(self):
        """Case 13: the system calls of a second run over 10,000 files, per
        file that stays, as strace -c counts them (child processes and all)."""
        files = 10000
        self.make_images("SRC13", files, lambda k: self.rng.randrange(AUTHORS))
        self.run_pixo("-dC:\\DST13", "C:\\SRC13\\*.MAG")
        counts = os.path.join(self.base, "strace.txt")
        # One thread: the calls a staying file costs, wherever they are made
        # (reading ahead moves four of them to other threads, and under
        # strace it wakes them for every batch).
        self.run_pixo("-dC:\\DST13", "C:\\SRC13\\*.MAG", read_ahead="0",
                      wrap=[shutil.which("strace") or "strace", "-f", "-c", "-o", counts])
        stays = self.pixo_output().count(b" stay at directory!")
        if stays != files:
            sys.exit(f"bench: the traced second run left {stays} of {files} files in place")
        calls, by_name = strace_counts(counts)
        per_file = calls / files
        ok = per_file <= 6
        self.failed |= not ok
        print(f"13 system calls per staying file, second run over {files} files: {per_file:.1f} "
              f"(goal <= 6) {'ok' if ok else 'MISSED'}", flush=True)
        if self.verbose:
            top = sorted(by_name.items(), key=lambda kv: -kv[1])[:8]
            print("    " + ", ".join(f"{n} {c / files:.2f}" for n, c in top), flush=True)
        shutil.rmtree(self.path("DST13"))
        shutil.rmtree(self.path("SRC13"))

    def instructions(self):
        """Case 19: the instructions of pixo's own code a staying file (not
        the C library's, nor the kernel's), as callgrind counts them: second
        runs over 1,000 and over 3,000 files of case 1's kind, the
        difference over the 2,000 files between them, so that what a run
        costs once (start-up, pixo.def, each author directory) drops out."""
        valgrind = shutil.which("valgrind") or "valgrind"
        profile = os.path.join(self.base, "callgrind.out")
        own, total = [], []
        sizes = (1000, 3000)
        for files, tag in zip(sizes, "AB"):
            src, dst = f"SRC19{tag}", f"DST19{tag}"
            self.make_images(src, files, lambda k: k % AUTHORS)
            self.run_pixo(f"-dC:\\{dst}", f"C:\\{src}\\*.MAG")
            # One thread: under valgrind, which runs one thread at a time,
            # the deciding thread would wait for the readers in a spin.
            self.run_pixo(f"-dC:\\{dst}", f"C:\\{src}\\*.MAG", read_ahead="0",
                          wrap=[valgrind, "--tool=callgrind", f"--callgrind-out-file={profile}"])
            stays = self.pixo_output().count(b" stay at directory!")
            if stays != files:
                sys.exit(f"bench: the second run under callgrind left {stays} of {files} in place")
            o, t = callgrind_instructions(profile, self.pixo)
            own.append(o)
            total.append(t)
            shutil.rmtree(self.path(src))
            shutil.rmtree(self.path(dst))
        between = sizes[1] - sizes[0]
        per_file = (own[1] - own[0]) / between
        all_user = (total[1] - total[0]) / between
        goal = 30000
        ok = per_file <= goal
        self.failed |= not ok
        print(f"19 instructions of pixo's own code per staying file: {per_file / 1000:.1f} k "
              f"(goal <= {goal // 1000} k) {'ok' if ok else 'MISSED'}", flush=True)
        if self.verbose:
            print(f"    with the libraries' (libstdc++, libc): {all_user / 1000:.1f} k a file; "
                  f"whole runs {own[0] / 1e6:.1f} M and {own[1] / 1e6:.1f} M of pixo's own",
                  flush=True)

    def one_directory(self):
        """Cases 14, 15 and 20: 200,000 small images in one directory, sorted
        in one run, against 20,000 of them: the cost per file, the peak
        memory against 16 MiB and 64 bytes a listed file, and the cost per
        file of the second run over them, where every file stays."""
        small, large = 20000, 200000
        # Names of 8.3 form (I000001.MAG): a run of long names would all
        # share one prefix of their short names.
        self.make_images("SRC12", large, lambda k: self.rng.randrange(AUTHORS), stem="I",
                         sizes=(160, 640))
        # The 20,000 are the first of the same files, in a directory of their own.
        os.makedirs(self.path("SRC12S"))
        for name in sorted(os.listdir(self.path("SRC12")))[:small]:
            os.link(self.path("SRC12", name), self.path("SRC12S", name))
        per_small, per_large, rss = [], [], []
        again_small, again_large = [], []
        for _ in range(self.runs):
            shutil.rmtree(self.path("DST12"), ignore_errors=True)
            t, _ = self.run_pixo("-dC:\\DST12", "C:\\SRC12S\\*.MAG")
            per_small.append(t / small)
            # The second run over them: every file stays.
            t, _ = self.run_pixo("-dC:\\DST12", "C:\\SRC12S\\*.MAG")
            again_small.append(t / small)
            shutil.rmtree(self.path("DST12"))
            t, kib = self.run_pixo("-dC:\\DST12", "C:\\SRC12\\*.MAG")
            per_large.append(t / large)
            rss.append(kib)
            if self.count_files("DST12") != large:
                sys.exit(f"bench: the run over {large} files did not file every one")
            t, kib = self.run_pixo("-dC:\\DST12", "C:\\SRC12\\*.MAG")
            again_large.append(t / large)
            rss.append(kib)
            stays = self.pixo_output().count(b" stay at directory!")
            if stays != large:
                sys.exit(f"bench: the second run over {large} files left {stays} in place")
        shutil.rmtree(self.path("DST12"))
        shutil.rmtree(self.path("SRC12S"))
        shutil.rmtree(self.path("SRC12"))
        self.report(14, f"cost per file at {large} files vs at {small}",
                    [b / s for b, s in zip(per_large, per_small)], 1.3,
                    f"; median {statistics.median(per_large) * 1e6:.1f} us vs "
                    f"{statistics.median(per_small) * 1e6:.1f} us a file")
        self.report_peak(15, f"the run over {large} files", rss,
                         round(16 + 64 * large / (1 << 20), 1))
        self.report(20, f"second run: cost per staying file at {large} files vs at {small}",
                    [b / s for b, s in zip(again_large, again_small)], 1.3,
                    f"; median {statistics.median(again_large) * 1e6:.1f} us vs "
                    f"{statistics.median(again_small) * 1e6:.1f} us a file")

    def dry_run(self):
        """Cases 7 and 8: the run of case 1 with --dry-run, against the real
        run; the peak memory of the dry run, which must not grow with the
        bytes it "copies"."""
        files = 20000
        self.make_images("SRC7", files, lambda k: self.rng.randrange(AUTHORS))
        dry, real, rss = [], [], []
        for _ in range(self.runs):
            t, kib = self.run_pixo("--dry-run", "-dC:\\DST7", "C:\\SRC7\\*.MAG")
            dry.append(t)
            rss.append(kib)
            said = self.pixo_output()
            if os.path.exists(self.path("DST7")):
                sys.exit("bench: the dry run wrote its destination")
            t, _ = self.run_pixo("-dC:\\DST7", "C:\\SRC7\\*.MAG")
            real.append(t)
            if self.pixo_output().split(b"pixo: summary")[0] != said.split(b"pixo: summary")[0]:
                sys.exit("bench: the dry run did not say what the real run said")
            shutil.rmtree(self.path("DST7"))
        self.report(7, f"dry run over {files} files vs the real run",
                    [d / r for d, r in zip(dry, real)], 1.0,
                    f"; median dry run {statistics.median(dry):.3f} s, real {statistics.median(real):.3f} s")
        self.report_peak(8, "the dry run of case 7", rss, 32)
        shutil.rmtree(self.path("SRC7"))

    def full_directory(self):
        """Case 3: 5,000 images of one author into a directory that holds
        50,000 files already, against the same into an empty destination."""
        files, present = 5000, 50000
        author = 1
        self.make_images("SRC3", files, lambda k: author, stem="NEW")
        full = self.path("DST3F", author_dir(author))
        os.makedirs(full)
        for k in range(1, present + 1):
            open(os.path.join(full, host_name("OLD", "MAG", k)), "wb").close()
        empty, crowded = [], []
        for _ in range(self.runs):
            shutil.rmtree(self.path("DST3E"), ignore_errors=True)
            empty.append(self.run_pixo("-dC:\\DST3E", "C:\\SRC3\\*.MAG")[0])
            crowded.append(self.run_pixo("-dC:\\DST3F", "C:\\SRC3\\*.MAG")[0])
            new = [n for n in os.listdir(full) if n.upper().startswith("NEW")]
            if len(new) != files:
                sys.exit(f"bench: {len(new)} of {files} images reached the full directory")
            for n in new:
                os.unlink(os.path.join(full, n))
        shutil.rmtree(self.path("DST3E"))
        shutil.rmtree(self.path("DST3F"))
        shutil.rmtree(self.path("SRC3"))
        self.report(3, f"sort {files} files into {present} vs into none",
                    [c / e for c, e in zip(crowded, empty)], 1.3,
                    f"; median {statistics.median(crowded):.3f} s vs {statistics.median(empty):.3f} s")

    def big_file(self):
        """Case 4: one image of 1 GiB, against cp -p."""
        size = 1 << 30
        self.make_big_image("SRC4", size)
        floor, times = [], []
        for _ in range(self.runs):
            floor.append(self.cp_floor("SRC4", "FLOOR4", {author_dir(1): ["HUGE.MAG"]}))
            shutil.rmtree(self.path("FLOOR4"))
            shutil.rmtree(self.path("DST4"), ignore_errors=True)
            times.append(self.run_pixo("-dC:\\DST4", "C:\\SRC4\\HUGE.MAG")[0])
            if os.path.getsize(self.path("DST4", author_dir(1), "HUGE.MAG")) != size:
                sys.exit("bench: the 1 GiB copy is incomplete")
        shutil.rmtree(self.path("DST4"))
        shutil.rmtree(self.path("SRC4"))
        self.report(4, "copy 1 GiB vs cp -p", [p / f for p, f in zip(times, floor)], 1.3,
                    f"; median pixo {statistics.median(times):.3f} s, cp -p {statistics.median(floor):.3f} s")

    def archives(self):
        """Case 5: 640 LZH archives in batch mode, against running LHA.EXE on
        each of them directly."""
        count = 640
        os.makedirs(self.path("SRC5"))
        names = []
        for k in range(1, count + 1):
            image = mag(author_name(self.rng.randrange(AUTHORS)), self.rng.randint(2048, 8192),
                        self.rng)
            data = lzh([(f"RD{k:05d}.DOC", b"drawn for the benchmark\r\n"),
                        (f"IM{k:05d}.MAG", image)])
            name = host_name("ARC", "LZH", k)
            write_file(self.path("SRC5", name), data, self.mtime)
            names.append(name)
        floor, times = [], []
        # Both sides unpack into the same kind of place: the RAM disk where
        # there is one, else the disk of the sources.
        work_base = self.ram or self.base
        work = os.path.join(work_base, "WORK5")
        tmp = os.path.join(work_base, "TMP5")
        for _ in range(self.runs):
            shutil.rmtree(work, ignore_errors=True)
            os.makedirs(work)
            floor.append(self.run_script(
                [f"{self.lha} e -n2 SRC5/{n} {work}/" for n in names]))
            if len(os.listdir(work)) != 2 * count:
                sys.exit("bench: LHA.EXE did not unpack every archive")
            shutil.rmtree(self.path("DST5"), ignore_errors=True)
            shutil.rmtree(tmp, ignore_errors=True)
            os.makedirs(tmp)
            times.append(self.run_pixo("-dC:\\DST5", "C:\\SRC5\\*.LZH", dospath="C:\\TOOLS;",
                                       tmp_dir=tmp)[0])
            if self.count_files("DST5") != count:
                sys.exit("bench: batch mode did not file every archive")
        shutil.rmtree(work)
        shutil.rmtree(tmp)
        shutil.rmtree(self.path("DST5"))
        shutil.rmtree(self.path("SRC5"))
        where = "work on a RAM disk" if self.ram else "work on disk"
        self.report(5, f"{count} LZH archives vs LHA.EXE alone ({where})",
                    [p / f for p, f in zip(times, floor)], 1.3,
                    f"; median pixo {statistics.median(times):.3f} s, LHA.EXE {statistics.median(floor):.3f} s")


    def moves(self):
        """Cases 9 and 10: moves, which put every copy on the disk (its data,
        then its name) before the source goes. 2,000 images of 2 to 8 KB of
        200 authors, and one image of 256 MiB, each against cp -p and rm of
        the sources, and against cp -p, sync of each copy and rm."""
        files = 2000
        by_author = self.make_images("PRISTINE9", files, lambda k: self.rng.randrange(AUTHORS))
        self.moving(9, f"move {files} files", "PRISTINE9", by_author, files)
        self.make_big_image("PRISTINE10", 256 << 20)
        self.moving(10, "move 256 MiB", "PRISTINE10", {author_dir(1): ["HUGE.MAG"]}, 1)

    def moving(self, number, what, pristine, by_author, files):
        floor, synced, moves, copies = [], [], [], []

        def fresh(*folders):
            for name in folders:
                shutil.rmtree(self.path(name), ignore_errors=True)
            shutil.copytree(self.path(pristine), self.path("SRCM"))
            os.makedirs(self.path("FLOORM"))
            for d in by_author:
                os.makedirs(self.path("FLOORM", d))

        def script(sync):
            lines = []
            for d, names in by_author.items():
                copied = " ".join(f"FLOORM/{d}/{n}" for n in names)
                lines.append("cp -p " + " ".join(f"SRCM/{n}" for n in names) + f" FLOORM/{d}/" +
                             (f" && sync {copied}" if sync else "") + " && rm " +
                             " ".join(f"SRCM/{n}" for n in names))
            return lines

        for _ in range(self.runs):
            fresh("SRCM", "DSTM", "FLOORM")
            floor.append(self.run_script(script(False)))
            fresh("SRCM", "FLOORM")
            synced.append(self.run_script(script(True)))
            fresh("SRCM", "FLOORM")
            copies.append(self.run_pixo("-dC:\\DSTM", "C:\\SRCM\\*.MAG")[0])
            shutil.rmtree(self.path("DSTM"))
            moves.append(self.run_pixo("-m", "-dC:\\DSTM", "C:\\SRCM\\*.MAG")[0])
            if self.count_files("DSTM") != files or self.count_files("SRCM") != 0:
                sys.exit(f"bench: case {number} did not move every file")
        for name in ("SRCM", "DSTM", "FLOORM", pristine):
            shutil.rmtree(self.path(name), ignore_errors=True)
        detail = (f"; median move {statistics.median(moves):.3f} s, copy "
                  f"{statistics.median(copies):.3f} s, cp -p and rm "
                  f"{statistics.median(floor):.3f} s, cp -p, sync and rm "
                  f"{statistics.median(synced):.3f} s")
        # What a move pays to put each copy on the disk is the disk's own
        # flush: no goal against the floor that never waits for it.
        self.report(number, f"{what} vs cp -p and rm", [m / f for m, f in zip(moves, floor)],
                    float("inf"), detail)
        self.report(number, f"{what} vs cp -p, sync and rm",
                    [m / s for m, s in zip(moves, synced)], 1.5)


    def sheet(self):
        """Cases 16 and 17: a contact sheet of 200 MAG pictures of 640x400
        written as a PNG, against the viewer decoding them alone (its summary
        lines); the peak memory of a sheet of 2,000 of them."""
        count = 200
        folder = self.path("SHEET16")
        os.makedirs(folder)
        # Eight pictures of their own; the others differ in their palettes.
        bases = [mag_picture(seed) for seed in range(8)]
        palette_at = bases[0].index(b"\x1a") + 1 + 32
        names = []
        for k in range(count):
            data = bytearray(bases[k % len(bases)])
            data[palette_at:palette_at + 48] = self.rng.randbytes(48)
            name = f"P{k:04d}.MAG"
            write_file(os.path.join(folder, name), bytes(data), self.mtime)
            names.append(os.path.join(folder, name))
        viewer = os.path.join(self.bin, "PIXOVIEW.EXE")
        out = os.path.join(self.base, "sheet.png")
        env = {"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}
        decode, sheet = [], []
        for _ in range(self.runs):
            decode.append(self.timed([viewer, *names], env=env)[0])
            if self.pixo_output().count(b"MAG 640x400") != count:
                sys.exit("bench: the viewer did not decode every picture")
            sheet.append(self.timed([viewer, "--sheet", "--png", out, folder], env=env)[0])
        self.report(16, f"sheet of {count} pictures of 640x400 vs decoding them alone",
                    [s / d for s, d in zip(sheet, decode)], 1.5,
                    f"; median sheet {statistics.median(sheet):.3f} s, decoding "
                    f"{statistics.median(decode):.3f} s")
        # Ten times as many pictures (links to the same files) in one sheet.
        many = self.path("SHEET17")
        os.makedirs(many)
        for k in range(10 * count):
            os.link(names[k % count], os.path.join(many, f"Q{k:05d}.MAG"))
        rss = [self.timed([viewer, "--sheet", "--png", out, many], env=env)[1]]
        self.report_peak(17, f"a sheet of {10 * count} pictures", rss, 64)
        shutil.rmtree(folder)
        shutil.rmtree(many)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the bin directory of a release build")
    parser.add_argument("--runs", type=int, default=5, help="runs of each side (at least 5)")
    parser.add_argument("--cases", default="1,3,4,5,7,9,13,14,16,18,19",
                        help="which to run: 1 (also gives 2, 6, 11, 12 and 21), 3, 4, 5, 7 (also "
                        "gives 8), 9 (also gives 10), 13, 14 (also gives 15 and 20), 16 (also gives "
                        "17), "
                        "18, 19")
    parser.add_argument("--work-on-disk", action="store_true",
                        help="case 5: unpack on the disk of the sources, not on /dev/shm")
    parser.add_argument("-v", "--verbose", action="store_true",
                        help="print every ratio and the median times")
    args = parser.parse_args()
    bench = Bench(args.bin, args.runs, args.verbose, args.work_on_disk)
    try:
        cases = {"1": bench.sorting, "3": bench.full_directory, "4": bench.big_file,
                 "5": bench.archives, "7": bench.dry_run, "9": bench.moves,
                 "13": bench.syscalls, "14": bench.one_directory, "16": bench.sheet,
                 "18": bench.tree, "19": bench.instructions}
        for c in args.cases.split(","):
            cases[c.strip()]()
    finally:
        bench.close()
    return 1 if bench.failed else 0


if __name__ == "__main__":
    sys.exit(main())
