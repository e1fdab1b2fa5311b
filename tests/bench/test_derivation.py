"""tools/bench.py's derived figures, on made-up pcbbench output whose CPU, stand-in,
wait and blocked times are known."""

import contextlib
import io
import os
import re
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import bench  # noqa: E402

NS, US, MS = 1e-9, 1e-6, 1e-3
CALLS = 100_000
TIMER = 12 * NS  # what timing adds to an entry call
TIMER_INSIDE = 9 * NS  # of it inside the timed span
OWN = 3 * MS
STANDIN = 8 * MS  # the stand-in's CPU time, the timer's part inside its spans included


def made_run(own=OWN, standin=STANDIN, waited=0.0, waited_in_standin=None, files=0.5 * MS,
             blocked_files=0.4 * MS, blocked_standin=0.0, blocked_other=0.0, quiet=True):
    """A run as pcbbench reports it, made of the given times. The waits for a processor
    fall on the stand-in in proportion to its CPU time, or as much as waited_in_standin."""
    cpu = own + standin + CALLS * (TIMER - TIMER_INSIDE)
    if waited_in_standin is None:
        waited_in_standin = waited * standin / cpu
    span = cpu + waited + blocked_files + blocked_standin + blocked_other
    return {
        "quiet": quiet, "result": True, "seconds": span - 20 * US, "span_seconds": span,
        "cpu_seconds": cpu, "waited_seconds": waited, "file_seconds": files,
        "inside_seconds": standin + waited_in_standin + blocked_standin,
        "polls": 0 if quiet else 1000, "poll_seconds": 0.0 if quiet else 0.9 * blocked_other,
        "working_set": 24 << 20, "floor_cpu_seconds": [1.4 * MS, 1.6 * MS],
        "entries": {"PcbApi_CreateObject": {"calls": CALLS - 10, "seconds": standin / 2},
                    "PcbApi_QueryTrack": {"calls": 10, "seconds": standin / 2}},
    }


# name, run, own time expected (None: left out), why left out
RUNS = [
    ("quiet, no waits", made_run(), OWN, None),
    ("waits for a processor spread alike", made_run(waited=4 * MS), OWN, None),
    ("span 10 us short of CPU + waits (the clock reads)", made_run(blocked_files=-10 * US), OWN, None),
    ("blocked in the file calls only", made_run(files=4 * MS, blocked_files=3.9 * MS), OWN, None),
    # The share is 1% of 11.3 ms; the file calls' 0.1 ms of CPU time hides as much blocking.
    ("blocked elsewhere, under the share", made_run(blocked_other=0.2 * MS), OWN, None),
    ("blocked inside the stand-in (own would be -2 ms)", made_run(blocked_standin=5 * MS), None, "blocked"),
    ("blocked elsewhere, over the share", made_run(blocked_other=0.3 * MS), None, "blocked"),
    ("waits all in the stand-in, little own time",
     made_run(own=0.1 * MS, waited=4 * MS, waited_in_standin=4 * MS), None, "below zero"),
    ("with polls: blocks on the server, kept", made_run(quiet=False, blocked_other=900 * MS), OWN, None),
]
TIMER_SAMPLES = [12 * NS, 12.5 * NS, -3 * NS, 11.5 * NS, 12 * NS]  # one came out below 0
INSIDE_SAMPLES = [TIMER_INSIDE] * len(TIMER_SAMPLES)


def made_file():
    return {
        "lines": 10_000, "primitives": 9_000, "texts": 100, "components": 150,
        "heap_peak_bytes": 160_000, "runs": [run for _, run, _, _ in RUNS],
        "samples": {"timer_seconds": TIMER_SAMPLES, "timer_inside_seconds": INSIDE_SAMPLES,
                    "poll_seconds": [40 * US] * 3, "poll_cpu_seconds": [15 * US] * 3,
                    "floor_seconds": [1.6 * MS] * 3, "floor_cpu_seconds": [1.5 * MS] * 3},
    }


class MadeGenerator:
    lines = 10_000

    @staticmethod
    def expected_objects():
        return CALLS - 10


class Derivation(unittest.TestCase):
    def test_each_run(self):
        derived = bench.derive(made_file())
        for (name, run, own, why), d in zip(RUNS, derived["runs"]):
            with self.subTest(name):
                self.assertEqual(d["left_out"], why)
                if own is not None:
                    self.assertAlmostEqual(d["own"], own, delta=1 * NS)
                blocked = run["span_seconds"] - run["cpu_seconds"] - run["waited_seconds"]
                self.assertAlmostEqual(d["blocked"], max(0.0, blocked), delta=1 * NS)

    def test_counts_and_timer(self):
        derived = bench.derive(made_file())
        self.assertEqual((derived["blocked"], derived["below_zero"], len(derived["kept"])), (2, 1, 5))
        self.assertEqual(derived["timer_below_zero"], 1)
        self.assertEqual(min(derived["timer"]), 0.0)
        self.assertAlmostEqual(bench.median(derived["timer_outside"]), TIMER - TIMER_INSIDE, delta=0.01 * NS)

    def test_table_prints_no_negative_figure_and_the_runs_left_out(self):
        row = bench.summarise("10k", MadeGenerator, made_file(), "schedstat")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            bench.print_table([row])
        text = out.getvalue()
        self.assertIsNone(re.search(r"(^|[\s(])-\d", text, re.M), text)
        self.assertRegex(text, r"left out: blocked elsewhere \+ own < 0 +\| +2 \+ 1 of 8")
        self.assertIn("1 of 5 timer samples came out below 0", text)
        self.assertEqual(row["problems"], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
