#!/usr/bin/env python3
"""Benchmark: bench.py BUILD_DIR [--sizes 10k,100k,1M] [--runs N] [--rounds N] [--samples N] [--pairs N] [--profile N]

Writes deterministic synthetic DOS PCB 3 files of about 10 thousand, 100 thousand and
1 million lines into BUILD_DIR/bench/, imports each several times through the host
stand-ins with pcbbench.exe under wine, the sizes taking turns, and prints one table
with a column per size;
then types into an XP edit and an EDIT control with editbench.exe and prints their
costs per character. Expects the display and the wineserver to be up (make bench runs
it through tools/with-display). Ends with status 1 when a program failed (its standard
error is passed on) or a check of the imports did not hold.
"""

import argparse
import json
import os
import random
import subprocess
import tempfile
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

SIZES = {"10k": 10_000, "100k": 100_000, "1M": 1_000_000}
DEFAULT_RUNS = {"10k": 5, "100k": 5, "1M": 3}  # with the system's message polls
DEFAULT_QUIET_RUNS = {"10k": 25, "100k": 10, "1M": 5}  # polls answered by the forwarder
ROUNDS = 5  # over which each size's runs are spread
SAMPLES = 3  # of each unit cost, before and after each run
PAIRS = 5  # typing rounds of each control
SEED = 20240531

# Layers of the file: 1 top, 2..5 inner, 6 bottom, 7 top overlay, 13 multilayer.
COPPER = [1, 1, 1, 6, 6, 6, 2, 3]
OVERLAY = 7
MULTI = 13
MEMBER = 0x80

TRACK_TYPES = [30] * 50 + [31] * 25 + [32] * 15 + [33] * 10
THROUGH_CODES = [1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23]
SURFACE_CODES = [30, 31, 32, 33, 40]
VIA_CODES = [1, 2, 3, 7]
PATTERNS = ["DIP14", "DIP16", "SO8", "SO14", "AXIAL0.4", "RAD0.2", "SIP8", "TO220", "0805", "1206"]
PREFIXES = ["U", "R", "C", "D", "Q", "J", "L"]
BUILT_TYPES = {11, 15, 20, 30, 31, 32, 33}


def s16(v):
    """v as the signed 16-bit number that the reader keeps."""
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


class Generator:
    """One file's records; counts what the import should create."""

    def __init__(self, rnd):
        self.rnd = rnd
        self.records = []  # (Type, X1, X2, Y1, Y2, Attr)
        self.texts = []  # (text, height, x, y, layer, flag word text)
        self.components = []  # (designator, pattern, comment, first, count, x, y)

    def xy(self):
        return self.rnd.randint(500, 30000), self.rnd.randint(500, 30000)

    def add(self, t, x1, x2, y1, y2, attr):
        self.records.append((t, s16(x1), s16(x2), s16(y1), s16(y2), attr & 0xFFFF))

    def track(self, layer, member=0):
        x, y = self.xy()
        r = self.rnd
        if r.random() < 0.5:
            x2, y2 = x + r.randint(-800, 800), y
        else:
            x2, y2 = x, y + r.randint(-800, 800)
        self.add(r.choice(TRACK_TYPES), x, x2, y, y2, layer | member)

    def free_primitive(self):
        r = self.rnd
        p = r.random()
        x, y = self.xy()
        if p < 0.70:
            self.track(r.choice(COPPER))
        elif p < 0.79:  # via: a code that can be one, no pad number, a plain word
            self.add(20, x, r.choice(VIA_CODES), y, 0, MULTI)
        elif p < 0.84:  # free pad with a number
            self.add(20, x, r.choice(THROUGH_CODES) | (r.randint(0, 1) << 8), y, r.randint(1, 99), MULTI)
        elif p < 0.91:
            self.add(11, x, r.randint(20, 400), y, r.randint(1, 15), r.choice(COPPER + [OVERLAY]))
        elif p < 0.97:
            self.add(15, x, x + r.randint(50, 2000), y, y + r.randint(50, 2000), r.choice(COPPER))
        else:  # free surface-mount pad
            w, h = r.randint(20, 120), r.randint(20, 120)
            self.add(15, x, x + w, y, y + h, (r.randint(1, 99) << 8) | r.choice([1, 6]))

    def component(self, number):
        r = self.rnd
        first = len(self.records) + 1
        x, y = self.xy()
        pins = r.choice([2, 2, 2, 3, 8, 14, 16])
        kind = r.random()
        for pin in range(1, pins + 1):
            px, py = x + 100 * (pin % 8), y + 300 * (pin // 8)
            if kind < 0.55:  # through-hole
                code = r.choice(THROUGH_CODES)
                self.add(20, px, code | (r.randint(0, 1) << 8), py, pin, MULTI | MEMBER)
            elif kind < 0.85:  # surface-mount by rectangle
                self.add(15, px, px + 60, py, py + 90, (pin << 8) | r.choice([1, 6]) | MEMBER)
            else:  # surface-mount by pad code
                self.add(20, px, r.choice(SURFACE_CODES) | (r.randint(0, 1) << 8), py, pin, 1 | MEMBER)
        for _ in range(4):  # outline on the overlay
            self.track(OVERLAY, MEMBER)
        if r.random() < 0.3:
            self.add(11, x, r.randint(20, 60), y, 15, OVERLAY | MEMBER)
        designator = f"{r.choice(PREFIXES)}{number}"
        if r.random() < 0.5:  # a component text and the record that carries its characters
            chars = designator[:8].encode("ascii")
            w = [chars[i] | ((chars[i + 1] if i + 1 < len(chars) else 0) << 8) if i < len(chars) else 0
                 for i in (0, 2, 4, 6)]
            self.add(50, x, r.randint(4, 6), y - 100, r.choice([0, 1, 16, 32]), OVERLAY | MEMBER)
            # Characters 1-2 in X1, 3-4 in Y1, 5-6 in X2, 7-8 in Y2; line order X1 X2 Y1 Y2.
            self.add(0, w[0], w[2], w[1], w[3], len(chars) | MEMBER)
        count = len(self.records) + 1 - first
        self.components.append((designator, r.choice(PATTERNS), f"comment {number}", first, count, x, y))

    def free_text(self, number):
        r = self.rnd
        x, y = self.xy()
        flag = r.choice(["0", "1", "2", "3", "16", "17", "32", "48", "1.0"])
        self.texts.append((f"TEXT {number} REV {r.randint(1, 9)}", r.randint(1, 8), x, y,
                           r.choice([1, 6, 7]), flag))

    def expected_objects(self):
        """Host objects the import creates: free and member primitives, texts, components
        with their two texts each (the editor gives new components none)."""
        built = sum(1 for rec in self.records if rec[0] in BUILT_TYPES and not rec[5] & MEMBER)
        for (_, _, _, first, count, _, _) in self.components:
            built += sum(1 for rec in self.records[first - 1:first - 1 + count]
                         if rec[0] in BUILT_TYPES or rec[0] == 50)
        return built + len(self.texts) + 3 * len(self.components)

    def text(self):
        out = [f"{len(self.records)}"]
        out += [" ".join(str(v) for v in rec) for rec in self.records]
        out.append(f"{len(self.texts)}")
        for (text, height, x, y, layer, flag) in self.texts:
            out += [text, f"{height} {x} {y} {layer}", f"{flag} 0 0 0 0"]
        out.append(f"{len(self.components)}")
        for (des, pattern, comment, first, count, x, y) in self.components:
            out += [des, pattern, comment, f"0 0 0 0 {first} {count} {x} {y}"]
        return "\r\n".join(out) + "\r\n"


def generate(lines, seed):
    """A file of about `lines` lines: one component per 60 lines and one free text per
    150, the rest free primitives, with the component blocks spread among them."""
    g = Generator(random.Random(seed))
    components = max(1, lines // 60)
    texts = max(1, lines // 150)
    target = lines - 3 - 3 * texts - 4 * components  # primitive records
    free = max(1, target - 12 * components)  # a component has about 12 records
    done = 0
    while len(g.records) < target:
        if done < components and g.rnd.random() < components / (components + free):
            done += 1
            g.component(done)
        else:
            g.free_primitive()
    while done < components:
        done += 1
        g.component(done)
    for i in range(texts):
        g.free_text(i + 1)
    return g


def winpath(p):
    return "Z:" + os.path.realpath(p).replace("/", "\\")


class ProgramFailed(Exception):
    pass


def run_program(build_dir, exe, args):
    """stdout of a program of the build run under wine, with the peak resident size of
    the wine process; raises ProgramFailed after passing its stderr on when it fails."""
    cmd = [os.path.join(HERE, "wine-exec"), build_dir, os.path.join(build_dir, "bin", exe)] + args
    env = dict(os.environ, CORVEL_BENCH_TAG=f"{os.getpid()}-{random.getrandbits(64):x}")
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=err, text=True, env=env)
        p.wait()
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    if p.returncode != 0:
        sys.stderr.write(stderr)
        raise ProgramFailed(f"{exe} failed (exit {p.returncode})")
    for line in stdout.splitlines():
        if line.startswith("{"):
            try:
                return json.loads(line)
            except ValueError:
                break
    sys.stderr.write(stdout + stderr)
    raise ProgramFailed(f"no result from {exe}")


def median(v):
    v = sorted(v)
    n = len(v)
    return 0.0 if not n else (v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2)


def spread(v):
    """(median, min, max) of a list of figures."""
    return (median(v), min(v), max(v)) if v else (0.0, 0.0, 0.0)


TIME_UNITS = [(1.0, "s"), (1e-3, "ms"), (1e-6, "us"), (1e-9, "ns")]


def fmt_num(x):
    a = abs(x)
    return f"{x:.3g}" if a < 100 else f"{x:,.0f}"


def fmt_time(v):
    """median (min-max) of seconds, in the unit of the median; "-" for none."""
    if not v:
        return "-"
    m, lo, hi = spread(v)
    scale, unit = next(((s, u) for s, u in TIME_UNITS if abs(m or hi) >= s), TIME_UNITS[-1])
    return f"{fmt_num(m / scale)} ({fmt_num(lo / scale)}-{fmt_num(hi / scale)}) {unit}"


def fmt_plain(v, scale=1.0, unit=""):
    if not v:
        return "-"
    m, lo, hi = spread([x / scale for x in v])
    return f"{fmt_num(m)} ({fmt_num(lo)}-{fmt_num(hi)}){(' ' + unit) if unit else ''}"


# A quiet run is left out when it blocked beyond the wall-clock time of the plug-in's file
# calls (which wait for the wine server) by more than this share of its CPU time: that
# blocking may have fallen inside the stand-in's timed spans, and would count there as
# the stand-in's CPU time.
BLOCK_SHARE = 0.01


def derive(f):
    """The figures derived from one file's entry in pcbbench's output. A run gets "own",
    the plug-in's own CPU time, and "left_out": None, "blocked" or "below zero"."""
    samples = f["samples"]
    timer = samples["timer_seconds"]
    inside = samples["timer_inside_seconds"]
    # A sample is the difference of two noisy batches; no cost is below nothing.
    outside_samples = [max(0.0, t - i) for t, i in zip(timer, inside)]
    outside = median(outside_samples)
    runs = []
    for x in f["runs"]:
        cpu = x["cpu_seconds"]
        d = {"quiet": x["quiet"], "result": x["result"], "seconds": x["seconds"], "cpu": cpu,
             "inside": x["inside_seconds"], "files": x["file_seconds"], "entries": x["entries"],
             "calls": sum(e["calls"] for e in x["entries"].values()),
             "floor": x["floor_cpu_seconds"], "working_set": x["working_set"],
             "polls": x["polls"], "poll_seconds": x["poll_seconds"]}
        if "waited_seconds" in x:
            d["waited"] = x["waited_seconds"]
            # The rest of the span, to within the clock reads' few microseconds.
            d["blocked"] = max(0.0, x["span_seconds"] - cpu - d["waited"])
            running = cpu / (cpu + d["waited"]) if cpu > 0 else 0.0
        else:  # no waits measured: taken as never blocking
            d["waited"] = d["blocked"] = None
            running = min(1.0, cpu / x["seconds"]) if x["seconds"] > 0 else 0.0
        # The stand-in's wall-clock time, less the share of the waits for a processor that
        # fell into it: preemption strikes a running thread anywhere alike.
        d["inside_cpu"] = d["inside"] * running
        d["own"] = cpu - d["inside_cpu"] - d["calls"] * outside
        d["left_out"] = None
        if d["quiet"]:
            if d["blocked"] is not None and d["blocked"] - d["files"] > BLOCK_SHARE * cpu:
                d["left_out"] = "blocked"
            elif d["own"] < 0:
                d["left_out"] = "below zero"
        runs.append(d)
    quiet = [d for d in runs if d["quiet"]]
    return {
        "runs": runs, "quiet": quiet, "kept": [d for d in quiet if not d["left_out"]],
        "blocked": sum(d["left_out"] == "blocked" for d in quiet),
        "below_zero": sum(d["left_out"] == "below zero" for d in quiet),
        "timer": [max(0.0, t) for t in timer], "timer_below_zero": sum(t < 0 for t in timer),
        "timer_inside": inside, "timer_outside": outside_samples,
    }


def times(runs):
    """Wall-clock, CPU, waiting and blocked times of some runs, each a list."""
    return {"time": [d["seconds"] for d in runs], "cpu": [d["cpu"] for d in runs],
            "waited": [d["waited"] or 0.0 for d in runs], "blocked": [d["blocked"] or 0.0 for d in runs],
            "files": [d["files"] for d in runs]}


def summarise(name, g, r, clock):
    """One column of the table: the derived figures of a file and the checks of its imports."""
    v = derive(r)
    records = r["primitives"] + r["texts"] + r["components"]
    runs = [d for d in v["runs"] if not d["quiet"]]
    quiet, kept = v["quiet"], v["kept"]
    mid = sorted(kept, key=lambda d: d["own"])[len(kept) // 2] if kept else None
    every = sorted(quiet, key=lambda d: d["cpu"])[len(quiet) // 2]
    creates = every["entries"].get("PcbApi_CreateObject", {}).get("calls", 0)
    problems = []
    if not all(d["result"] for d in v["runs"]):
        problems.append("an import returned False")
    if creates != g.expected_objects():
        problems.append(f"{creates} objects created, {g.expected_objects()} expected")
    if r["lines"] != g.lines:
        problems.append(f"{r['lines']} lines read, {g.lines} written")
    if not kept:
        problems.append("every run with polls answered was left out: no own time")
    notes = []
    if v["timer_below_zero"]:
        notes.append(f"{v['timer_below_zero']} of {len(v['timer'])} timer samples came out below 0 "
                     f"(the difference of two batches), taken as 0")
    return {
        "name": name, "lines": r["lines"], "records": records, "objects": creates,
        "runs": f"{len(runs)} / {len(quiet)}", "clock": clock, "waits": every["waited"] is not None,
        "real": times(runs), "quiet": times(quiet),
        "left_out": f"{v['blocked']} + {v['below_zero']} of {len(quiet)}",
        "rate": [records / d["seconds"] for d in runs],
        "polls": [d["polls"] for d in runs],
        "poll_timed": [d["poll_seconds"] / d["polls"] for d in runs if d["polls"]],
        "poll_wall": r["samples"]["poll_seconds"], "poll_cpu": r["samples"]["poll_cpu_seconds"],
        "ws": [d["working_set"] for d in v["runs"]],
        "heap": r["heap_peak_bytes"], "heap_per_record": r["heap_peak_bytes"] / records,
        "inside": [d["inside"] for d in kept],
        "inside_cpu": [d["inside_cpu"] for d in kept],
        "calls": [d["calls"] for d in kept],
        "timer": v["timer"], "timer_inside": v["timer_inside"], "timer_outside": v["timer_outside"],
        "own": [d["own"] for d in kept],
        "own_per_record": [d["own"] / records for d in kept],
        "floor": r["samples"]["floor_cpu_seconds"],
        # Against the floor sampled right before and after the run, under the same load.
        "ratio": [d["own"] / (sum(d["floor"]) / 2) for d in kept if sum(d["floor"]) > 0],
        "entries": mid["entries"] if mid else {}, "inside_mid": mid["inside"] if mid else 0.0,
        "problems": problems, "notes": notes,
    }


def print_rows(spec, rows):
    w0 = max(len(k) for k, _ in spec)
    cells = [[f(s) if f else "" for s in rows] for _, f in spec]
    widths = [max(len(rows[i]["name"]), *(len(c[i]) for c in cells)) for i in range(len(rows))]
    head = " " * w0 + " | " + " | ".join(r["name"].rjust(w) for r, w in zip(rows, widths))
    print(head)
    print("-" * len(head))
    for (k, f), c in zip(spec, cells):
        if f is None:
            print(k)
        else:
            print(k.ljust(w0) + " | " + " | ".join(v.rjust(w) for v, w in zip(c, widths)))


def fmt_bytes(n):
    for scale, unit in ((1 << 20, "MiB"), (1 << 10, "KiB")):
        if n >= scale:
            return f"{fmt_num(n / scale)} {unit}"
    return f"{fmt_num(n)} B"


def print_table(rows):
    waits = all(r["waits"] for r in rows)

    def times_rows(kind):
        spec = [("  import time", lambda s: fmt_time(s[kind]["time"])),
                ("  thread CPU time", lambda s: fmt_time(s[kind]["cpu"]))]
        if waits:
            spec += [("  waiting for a processor", lambda s: fmt_time(s[kind]["waited"])),
                     ("  blocked", lambda s: fmt_time(s[kind]["blocked"]))]
        spec.append(("  in the plug-in's file calls, wall", lambda s: fmt_time(s[kind]["files"])))
        return spec

    spec = [
        ("lines", lambda s: f"{s['lines']:,}"),
        ("records (prim + text + comp)", lambda s: f"{s['records']:,}"),
        ("host objects created", lambda s: f"{s['objects']:,}"),
        ("runs: with polls / polls answered", lambda s: s["runs"]),
        ("with the system's message polls:", None),
        *times_rows("real"),
        ("  records per second", lambda s: fmt_plain(s["rate"], 1e3, "k")),
        ("  message polls", lambda s: f"{median(s['polls']):,.0f}"),
        ("  each poll, as timed", lambda s: fmt_time(s["poll_timed"])),
        ("  empty-queue poll, wall (samples)", lambda s: fmt_time(s["poll_wall"])),
        ("  empty-queue poll, CPU (samples)", lambda s: fmt_time(s["poll_cpu"])),
        ("polls answered by the forwarder:", None),
        *times_rows("quiet"),
        ("  left out: blocked elsewhere + own < 0", lambda s: s["left_out"]),
        ("the polls-answered runs kept:", None),
        ("  time inside the stand-in", lambda s: fmt_time(s["inside"])),
        ("  stand-in's CPU time", lambda s: fmt_time(s["inside_cpu"])),
        ("  entry calls", lambda s: f"{median(s['calls']):,.0f}" if s["calls"] else "-"),
        ("  timer per entry call (samples)", lambda s: fmt_time(s["timer"])),
        ("    inside the timed span (samples)", lambda s: fmt_time(s["timer_inside"])),
        ("    outside it (samples)", lambda s: fmt_time(s["timer_outside"])),
        ("  plug-in's own CPU time", lambda s: fmt_time(s["own"])),
        ("    per record", lambda s: fmt_time(s["own_per_record"])),
        ("  reader floor, CPU (samples)", lambda s: fmt_time(s["floor"])),
        ("  own time / floor", lambda s: fmt_plain(s["ratio"])),
        ("memory:", None),
        ("  working set, with the stand-in's document", lambda s: fmt_plain(s["ws"], 1 << 20, "MiB")),
        ("  plug-in's own heap, peak in an import", lambda s: fmt_bytes(s["heap"])),
        ("    per record", lambda s: fmt_bytes(s["heap_per_record"])),
    ]
    print_rows(spec, rows)
    print()
    print("Each figure: median (min-max) over the runs of its kind, spread over the bench's")
    print("rounds, or over the unit-cost samples taken around the runs. CPU times are the")
    print("importing thread's, from " + ", ".join(sorted({r["clock"] for r in rows})) + ".")
    print("plug-in's own CPU time = thread CPU time - the stand-in's CPU time - entry calls x")
    print("  the timer's cost outside the timed spans; the stand-in's CPU time = its wall-clock")
    print("  time x CPU / (CPU + waiting for a processor). A polls-answered run is left out")
    print("  when it blocked beyond the wall-clock time of the plug-in's file calls by more")
    print(f"  than {BLOCK_SHARE:.0%} of its CPU time (blocking elsewhere may lie in the stand-in's spans),")
    print("  or when its own time comes out below 0. The floor: the first line, the line count")
    print("  and every field read once, with the importer's own reader; each run kept is set")
    print("  against the floor sampled right before and after it. Working set: of the bench")
    print("  process after each import; the plug-in's heap: what it held at most in blocks of")
    print("  the C library's malloc family during one more import, above what it held before.")
    for r in rows:
        if r["clock"] != "schedstat":
            print(f"NOTE {r['name']}: thread CPU time from GetThreadTimes, in steps of 10 ms or more")
        for n in r["notes"]:
            print(f"NOTE {r['name']}: {n}")
        for p in r["problems"]:
            print(f"WARNING {r['name']}: {p}")


def print_profile(row, top):
    total = row["inside_mid"]
    if not row["entries"]:
        return
    print(f"\nstand-in entry points by wall-clock time, {row['name']} (median polls-answered run kept):")
    items = sorted(row["entries"].items(), key=lambda kv: -kv[1]["seconds"])[:top]
    for name, e in items:
        share = e["seconds"] / total * 100 if total > 0 else 0.0
        per = e["seconds"] / e["calls"] * 1e9 if e["calls"] else 0.0
        print(f"  {name:<40} {e['calls']:>10,} calls  {e['seconds'] * 1e3:9.1f} ms  "
              f"{per:6.0f} ns/call  {share:5.1f}%")


def print_typing(t):
    """The typing section: per control, the cost per character in each window."""
    small, large = t["window"], t["length"]
    names = []
    per = {}  # (control, length) -> per-round medians; (control, length, key) -> counts
    by_pair = {}
    for rnd in t["rounds"]:
        c = rnd["control"]
        if c not in names:
            names.append(c)
        for w in rnd["windows"]:
            m = median(w["seconds"])
            per.setdefault((c, w["length"]), []).append(m)
            by_pair.setdefault((rnd["pair"], w["length"]), {})[c] = m
            for k in ("to_control", "to_thread"):
                per.setdefault((c, w["length"], k), []).extend(w[k])
    pairs = len({rnd["pair"] for rnd in t["rounds"]})
    print()
    print(f"Typing: one WM_CHAR sent, then the queue pumped; {pairs} pair{'s' if pairs != 1 else ''} "
          f"of rounds, the controls taking turns.")
    print(f"Per character, median (min-max) over the rounds of each round's median over "
          f"{small} characters:")
    rows = []
    for c in names:
        rounds = len(per[(c, small)])
        growth = [per[(c, large)][i] / per[(c, small)][i] for i in range(rounds)]
        rows.append({
            "name": c,
            "small": fmt_time(per[(c, small)]), "large": fmt_time(per[(c, large)]),
            "growth": fmt_plain(growth),
            "msg_small": f"{median(per[(c, small, 'to_control')]):g} / {median(per[(c, small, 'to_thread')]):g}",
            "msg_large": f"{median(per[(c, large, 'to_control')]):g} / {median(per[(c, large, 'to_thread')]):g}",
        })
    spec = [
        (f"at {small:,} characters", lambda s: s["small"]),
        (f"at {large:,} characters", lambda s: s["large"]),
        (f"growth, {small:,} to {large:,}", lambda s: s["growth"]),
        (f"messages at {small:,}: control / thread", lambda s: s["msg_small"]),
        (f"messages at {large:,}: control / thread", lambda s: s["msg_large"]),
    ]
    print_rows(spec, rows)
    if len(names) == 2:
        a, b = names
        for n in (small, large):
            ratios = [p[b] / p[a] for (_, length), p in by_pair.items() if length == n and a in p and b in p]
            print(f"{b} / {a} at {n:,} characters: {fmt_plain(ratios)} (per pair)")
    print("messages: those the window system delivered (sent, or taken from the queue) to the")
    print("  control, and to any window of the thread, per character.")
    if not t.get("type_all"):
        print(f"The text before the window at {large:,} characters is set in one message, with the "
              f"caret put at its end.")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build_dir")
    ap.add_argument("--sizes", default="10k,100k,1M", help="comma-separated: " + ", ".join(SIZES))
    ap.add_argument("--runs", type=int, default=0,
                    help="import runs of each kind per size (default: %s with polls, %s quiet)"
                         % (DEFAULT_RUNS, DEFAULT_QUIET_RUNS))
    ap.add_argument("--rounds", type=int, default=ROUNDS, help="rounds over which each size's runs are spread")
    ap.add_argument("--samples", type=int, default=SAMPLES, help="unit-cost samples before and after each run")
    ap.add_argument("--pairs", type=int, default=PAIRS, help="pairs of typing rounds (XP edit, EDIT)")
    ap.add_argument("--profile", type=int, default=8, help="entry points to list for the largest size")
    a = ap.parse_args()
    build_dir = os.path.abspath(a.build_dir)
    names = [s for s in a.sizes.split(",") if s]
    for n in names:
        if n not in SIZES:
            raise SystemExit(f"bench: unknown size {n}")
    out_dir = os.path.join(build_dir, "bench")
    os.makedirs(out_dir, exist_ok=True)

    gens, args = [], ["--rounds", str(a.rounds), "--samples", str(a.samples)]
    for n in names:
        g = generate(SIZES[n], SEED + SIZES[n])
        text = g.text()
        g.lines = text.count("\n")
        path = os.path.join(out_dir, f"synthetic-{n}.pcb")
        with open(path, "w", encoding="latin-1", newline="") as f:
            f.write(text)
        runs = a.runs or DEFAULT_RUNS[n]
        quiet = a.runs or DEFAULT_QUIET_RUNS[n]
        print(f"bench: {n}: {g.lines:,} lines, {len(g.records):,} primitives, "
              f"{len(g.texts):,} texts, {len(g.components):,} components; {runs} + {quiet} runs",
              file=sys.stderr, flush=True)
        gens.append(g)
        args += ["--file", winpath(path), "--runs", str(runs), "--quiet-runs", str(quiet)]
    rows = []
    failures = []
    print(f"bench: importing, rounds: {a.rounds}", file=sys.stderr, flush=True)
    try:
        r = run_program(build_dir, "pcbbench.exe", args)
        rows = [summarise(n, g, f, r["cpu_clock"]) for n, g, f in zip(names, gens, r["files"])]
    except ProgramFailed as e:
        failures.append(f"import: {e}")
    if rows:
        print()
        print_table(rows)
        if a.profile > 0:
            print_profile(rows[-1], a.profile)
    print(f"bench: typing into an XP edit and an EDIT control, pairs of rounds: {a.pairs}",
          file=sys.stderr, flush=True)
    try:
        print_typing(run_program(build_dir, "editbench.exe", ["--pairs", str(a.pairs)]))
    except ProgramFailed as e:
        failures.append(f"typing: {e}")
    for f in failures:
        print(f"FAILED {f}")
    return 1 if failures or any(r["problems"] for r in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
