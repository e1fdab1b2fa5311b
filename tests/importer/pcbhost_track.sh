#!/usr/bin/env bash
# pcbhost_track.sh SOURCE_DIR BUILD_DIR WORK_DIR: one track record through the host
# program, checked call by call and field by field against the editor's defaults.
set -uo pipefail
src="$1"; bd="$2"; work="$3"
. "$src/tests/support/pcbhost.sh"

# Type 30 (12 mils), X1 10, X2 -20, Y1 30, Y2 40, DOS layer 6 (BottomLayer).
printf '1\n30 10 -20 30 40 6\n0\n0\n' >"$work/track.pcb"
run_json "$work/import.json" import "$(winpath "$work/track.pcb")" --log || exit 1
run_json "$work/defaults.json" defaults || exit 1

python3 - "$work/import.json" "$work/defaults.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
defaults = json.load(open(sys.argv[2], encoding="utf-8"))["Track"]["fields"]
problems = []
def expect(cond, what):
    if not cond: problems.append(what)

expect(d["result"] is True, "result %r" % d["result"])
expect(d["violations"] == [], "violations %r" % d["violations"])
tracks = [o for o in d["objects"] if o["kind"] == "Track"]
expect(len(d["objects"]) == 1 and len(tracks) == 1, "objects %r" % d["objects"])
if tracks:
    t = tracks[0]
    h = t["handle"]
    log = d["log"]
    start = next((i for i, e in enumerate(log) if e["name"] == "PcbApi_CreateObject"), None)
    expect(start is not None, "no CreateObject in the log")
    if start is not None:
        got = [(e["name"], e["args"]) for e in log[start:start + 8]]
        want = [("PcbApi_CreateObject", [4]),
                ("PcbApi_GetObjectBitField2", [1, h]), ("PcbApi_GetObjectBitField3", [1, h]),
                ("PcbApi_QueryTrack", [1, h]),
                ("PcbApi_GetObjectBitField2", [0, h]), ("PcbApi_GetObjectBitField3", [0, h]),
                ("PcbApi_QueryTrack", [0, h]),
                ("PcbApi_AddObjectToContainer", [d["board"], h])]
        expect(got == want, "calls\n  got  %r\n  want %r" % (got, want))
        expect(log[start]["result"] == h, "CreateObject result")
    expect(t["containers"] == [d["board"]], "containers %r" % t["containers"])
    f = t["fields"]
    set_by_builder = {"X": 100000, "Y": 300000, "X2": -200000, "Y2": 400000,
                      "Width": 120000, "Layer": 32, "Flags": 0}
    for k, v in set_by_builder.items():
        expect(f.get(k) == v, "%s = %r, want %r" % (k, f.get(k), v))
    for k, v in defaults.items():
        if k in set_by_builder or k == "IdByte":
            continue
        expect(f.get(k) == v, "%s = %r, host default %r" % (k, f.get(k), v))
for p in problems: print("wrong:", p)
sys.exit(1 if problems else 0)
PY
