#!/usr/bin/env python3
"""Import benchmark: bench.py BUILD_DIR [--sizes 10k,100k,1M] [--runs N] [--profile N]

Writes deterministic synthetic DOS PCB 3 files of about 10 thousand, 100 thousand and
1 million lines into BUILD_DIR/bench/, imports each several times through the host
stand-ins with pcbbench.exe under wine, and prints one table with a column per size.
Expects the display and the wineserver to be up (make bench runs it through
tools/with-display).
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
DEFAULT_RUNS = {"10k": 5, "100k": 5, "1M": 3}
FLOOR_RUNS = 3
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


def run_bench(build_dir, path, runs):
    """pcbbench's JSON for one file, with the peak resident size of the wine process
    (from the rusage of the finished child) as "max_rss"."""
    exe = os.path.join(build_dir, "bin", "pcbbench.exe")
    cmd = [os.path.join(HERE, "wine-exec"), build_dir, exe, winpath(path),
           "--runs", str(runs), "--floor-runs", str(FLOOR_RUNS)]
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=err, text=True)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    if p.returncode != 0:
        sys.stderr.write(stderr)
        raise SystemExit(f"bench: pcbbench failed on {path} (exit {p.returncode})")
    for line in stdout.splitlines():
        if line.startswith("{"):
            r = json.loads(line)
            r["max_rss"] = usage.ru_maxrss * 1024  # kilobytes on Linux
            return r
    sys.stderr.write(stdout + stderr)
    raise SystemExit(f"bench: no result from pcbbench on {path}")


def median(v):
    v = sorted(v)
    n = len(v)
    return 0.0 if not n else (v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2)


def fmt_s(s):
    return f"{s * 1000:.1f} ms" if s < 1 else f"{s:.2f} s"


def fmt_signed(s):
    return fmt_s(s) if s >= 0 else "-" + fmt_s(-s)


def fmt_mib(b):
    return f"{b / (1 << 20):.1f} MiB" if b else "n/a"


def summarise(name, g, r):
    runs = r["runs"]
    t = r["median_seconds"]
    records = r["primitives"] + r["texts"] + r["components"]
    clock = r["clock_unit_seconds"]
    peek = r["peek_unit_seconds"]
    floor = r["floor_median"]
    quiet = r["quiet_runs"]
    for x in runs + quiet:
        x["calls"] = sum(e["calls"] for e in x["entries"].values())
        # Of the two clock reads around each timed call, about one falls outside the span.
        x["overhead"] = (x["calls"] + x["polls"]) * clock
        x["own_timed"] = x["seconds"] - x["inside_seconds"] - x["poll_seconds"] - x["overhead"]
        x["own_unit"] = x["seconds"] - x["inside_seconds"] - x["polls"] * peek - x["overhead"]
    mid = sorted(runs, key=lambda x: x["seconds"])[len(runs) // 2]
    creates = mid["entries"].get("PcbApi_CreateObject", {}).get("calls", 0)
    own_timed = median([x["own_timed"] for x in runs])
    own_unit = median([x["own_unit"] for x in runs])
    # Polls answered at once: what is left is the plug-in's own time (and the forwarder's).
    own_quiet = median([x["seconds"] - x["inside_seconds"] - x["calls"] * clock for x in quiet])
    mem = r["memory"]
    problems = []
    if not all(x["result"] for x in runs + quiet):
        problems.append("an import returned False")
    if creates != g.expected_objects():
        problems.append(f"{creates} objects created, {g.expected_objects()} expected")
    if r["lines"] != g.lines:
        problems.append(f"{r['lines']} lines read, {g.lines} written")
    return {
        "name": name, "lines": r["lines"], "records": records, "median": t,
        "min": min(x["seconds"] for x in runs), "max": max(x["seconds"] for x in runs),
        "runs": len(runs), "rate": records / t if t > 0 else 0.0,
        "ws": mem["peak_working_set"], "pf": mem["peak_pagefile"], "rss": r["max_rss"],
        "inside": median([x["inside_seconds"] for x in runs]), "calls": mid["calls"],
        "polls": median([x["polls"] for x in runs]), "peek_unit": peek,
        "poll_cost": median([x["polls"] * peek for x in runs]),
        "poll_timed": median([x["poll_seconds"] for x in runs]),
        "overhead": median([x["overhead"] for x in runs]),
        "floor": floor, "own_timed": own_timed, "own_unit": own_unit,
        "ratio_timed": own_timed / floor if floor > 0 else float("inf"),
        "ratio_unit": own_unit / floor if floor > 0 else float("inf"),
        "quiet": median([x["seconds"] for x in quiet]),
        "quiet_inside": median([x["inside_seconds"] for x in quiet]),
        "own_quiet": own_quiet, "ratio_quiet": own_quiet / floor if floor > 0 else float("inf"),
        "clock_unit": clock, "entries": mid["entries"], "objects": creates,
        "problems": problems,
    }


def print_table(rows):
    spec = [
        ("lines", lambda s: f"{s['lines']:,}"),
        ("records (prim + text + comp)", lambda s: f"{s['records']:,}"),
        ("host objects created", lambda s: f"{s['objects']:,}"),
        ("import runs", lambda s: str(s["runs"])),
        ("median import time", lambda s: fmt_s(s["median"])),
        ("  (min .. max)", lambda s: f"{fmt_s(s['min'])} .. {fmt_s(s['max'])}"),
        ("records per second", lambda s: f"{s['rate']:,.0f}"),
        ("peak working set (psapi)", lambda s: fmt_mib(s["ws"])),
        ("peak pagefile usage (psapi)", lambda s: fmt_mib(s["pf"])),
        ("peak resident (wine process)", lambda s: fmt_mib(s["rss"])),
        ("time inside the stand-in", lambda s: fmt_s(s["inside"])),
        ("  entry calls", lambda s: f"{s['calls']:,}"),
        ("message polls", lambda s: f"{s['polls']:,.0f}"),
        ("  unit cost (empty queue)", lambda s: f"{s['peek_unit'] * 1e6:.2f} us"),
        ("  polls x unit cost", lambda s: fmt_s(s["poll_cost"])),
        ("  polls as timed", lambda s: fmt_s(s["poll_timed"])),
        ("timing overhead outside spans", lambda s: fmt_s(s["overhead"])),
        ("reader floor (3 passes)", lambda s: fmt_s(s["floor"])),
        ("plug-in's own time (a)", lambda s: fmt_signed(s["own_unit"])),
        ("  own time / floor (a)", lambda s: f"{s['ratio_unit']:.2f}"),
        ("plug-in's own time (b)", lambda s: fmt_signed(s["own_timed"])),
        ("  own time / floor (b)", lambda s: f"{s['ratio_timed']:.2f}"),
        ("median import, polls answered", lambda s: fmt_s(s["quiet"])),
        ("  time inside the stand-in", lambda s: fmt_s(s["quiet_inside"])),
        ("plug-in's own time (c)", lambda s: fmt_signed(s["own_quiet"])),
        ("  own time / floor (c)", lambda s: f"{s['ratio_quiet']:.2f}"),
    ]
    w0 = max(len(k) for k, _ in spec)
    cells = [[f(s) for s in rows] for _, f in spec]
    widths = [max(len(rows[i]["name"]), *(len(c[i]) for c in cells)) for i in range(len(rows))]
    head = " " * w0 + " | " + " | ".join(r["name"].rjust(w) for r, w in zip(rows, widths))
    print(head)
    print("-" * len(head))
    for (k, _), c in zip(spec, cells):
        print(k.ljust(w0) + " | " + " | ".join(v.rjust(w) for v, w in zip(c, widths)))
    print()
    print("plug-in's own time = import time - time inside the stand-in - time in polls")
    print("  - timing overhead (one clock read per timed call, "
          + ", ".join(f"{r['clock_unit'] * 1e9:.0f} ns" for r in rows) + "),")
    print("  with the time in polls as (a) polls x unit cost, (b) timed around each poll,")
    print("  (c) none: as many runs again with every poll answered \"no message\" by the")
    print("  counting forwarder itself. Medians over the runs. The floor reads the first")
    print("  line, counts the lines and reads every field once, with the importer's reader.")
    for r in rows:
        for p in r["problems"]:
            print(f"WARNING {r['name']}: {p}")


def print_profile(row, top):
    total = row["inside"]
    print(f"\nstand-in entry points by time, {row['name']} (median run):")
    items = sorted(row["entries"].items(), key=lambda kv: -kv[1]["seconds"])[:top]
    for name, e in items:
        share = e["seconds"] / total * 100 if total > 0 else 0.0
        per = e["seconds"] / e["calls"] * 1e6 if e["calls"] else 0.0
        print(f"  {name:<40} {e['calls']:>10,} calls  {fmt_s(e['seconds']):>10}  "
              f"{per:7.2f} us/call  {share:5.1f}%")


def run_edit_bench(build_dir):
    """The XP edit's typing line from editbench.exe, or None when it failed."""
    cmd = [os.path.join(HERE, "wine-exec"), build_dir, os.path.join(build_dir, "bin", "editbench.exe")]
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        code = subprocess.call(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        out.seek(0)
        err.seek(0)
        lines = [l for l in out.read().splitlines() if l.strip()]
        if code != 0 or not lines:
            sys.stderr.write(err.read())
            return None
    return lines[-1]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build_dir")
    ap.add_argument("--sizes", default="10k,100k,1M", help="comma-separated: " + ", ".join(SIZES))
    ap.add_argument("--runs", type=int, default=0, help="import runs per size (default 5, 3 for 1M)")
    ap.add_argument("--profile", type=int, default=8, help="entry points to list for the largest size")
    a = ap.parse_args()
    build_dir = os.path.abspath(a.build_dir)
    names = [s for s in a.sizes.split(",") if s]
    for n in names:
        if n not in SIZES:
            raise SystemExit(f"bench: unknown size {n}")
    out_dir = os.path.join(build_dir, "bench")
    os.makedirs(out_dir, exist_ok=True)

    rows = []
    for n in names:
        g = generate(SIZES[n], SEED + SIZES[n])
        text = g.text()
        g.lines = text.count("\n")
        path = os.path.join(out_dir, f"synthetic-{n}.pcb")
        with open(path, "w", encoding="latin-1", newline="") as f:
            f.write(text)
        runs = a.runs or DEFAULT_RUNS[n]
        print(f"bench: {n}: {g.lines:,} lines, {len(g.records):,} primitives, "
              f"{len(g.texts):,} texts, {len(g.components):,} components; {runs} runs",
              file=sys.stderr, flush=True)
        rows.append(summarise(n, g, run_bench(build_dir, path, runs)))
    print()
    print_table(rows)
    if a.profile > 0 and rows:
        print_profile(rows[-1], a.profile)
    print("bench: typing into an XP edit", file=sys.stderr, flush=True)
    edit = run_edit_bench(build_dir)
    print()
    print(edit or "WARNING editbench failed")
    return 1 if any(r["problems"] for r in rows) or not edit else 0


if __name__ == "__main__":
    sys.exit(main())
