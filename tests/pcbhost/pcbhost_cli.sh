#!/usr/bin/env bash
# pcbhost_cli.sh SOURCE_DIR BUILD_DIR WORK_DIR: the host program's commands end to end.
# Runs inside the display and wineserver that the test run provides.
set -uo pipefail
src="$1"; bd="$2"; work="$3"
. "$src/tests/support/pcbhost.sh"

# describe
run_ok describe && { [ "$out" = "DOS PCB 3 files (*.PCB)" ] || fail "describe printed '$out'"; }

# recognise: name, first line(s) as printf format, expected answer
while IFS='|' read -r name content expected; do
  printf "$content" >"$work/$name"
  run_ok recognise "$(winpath "$work/$name")" || continue
  [ "$out" = "$expected" ] || fail "recognise $name ($content): '$out', expected $expected"
done <<'CASES'
int.pcb|42\n0\n0\n|true
blanks.pcb| \t-17 \r\nrest|true
hex.pcb|$1F\n|true
word.pcb|PCB\n42\n|false
float.pcb|4.2\n|false
empty.pcb||false
CASES
run_ok recognise "$(winpath "$work/missing.pcb")" &&
  { [ "$out" = "false" ] || fail "recognise of a missing file: '$out'"; }
run_ok recognise "$(winpath "$work/int.pcb")" --host-says-missing &&
  { [ "$out" = "false" ] || fail "recognise with the host saying missing: '$out'"; }

# Usage errors: exit 2 and a message.
for args in "" "frobnicate" "recognise" "import" "import $(winpath "$work/int.pcb") --confirm maybe"; do
  # shellcheck disable=SC2086
  run $args
  [ "$rc" = 2 ] || fail "'pcbhost $args' exited $rc, expected 2"
  grep -q usage "$work/stderr" || fail "'pcbhost $args' printed no usage"
done

# Importing an unrecognised file touches nothing in the editor.
run_json "$work/unrecognised.json" import "$(winpath "$work/word.pcb")" &&
python3 - "$work/unrecognised.json" <<'PY' || fail "import of an unrecognised file"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
problems = []
def expect(cond, what):
    if not cond: problems.append(what)
expect(d["recognised"] is False, "recognised")
expect(d["result"] is False, "result")
expect(d["progress"]["caption"] is None, "progress caption")
expect(d["progress"]["updates"] == 0, "progress updates")
expect(not d["calls"], "calls: %r" % d["calls"])
expect(d["objects"] == [], "objects")
expect(d["confirmations"] == [], "confirmations")
for p in problems: print("  wrong:", p)
sys.exit(1 if problems else 0)
PY

# A recognised, empty board imports as a success; --no-editor still runs the plug-in.
printf '0\n0\n0\n' >"$work/zero.pcb"
run_json "$work/zero.json" import "$(winpath "$work/zero.pcb")" &&
run_json "$work/noeditor.json" import "$(winpath "$work/zero.pcb")" --no-editor &&
python3 - "$work/zero.json" "$work/noeditor.json" <<'PY' || fail "import of an empty board"
import json, sys
zero = json.load(open(sys.argv[1], encoding="utf-8"))
none = json.load(open(sys.argv[2], encoding="utf-8"))
problems = []
def expect(cond, what):
    if not cond: problems.append(what)
expect(zero["recognised"] is True and zero["result"] is True, "zero: result")
expect(isinstance(zero["board"], int) and zero["board"] != 0, "zero: board handle")
expect(zero["progress"]["updates"] == 3, "zero: progress updates %r" % zero["progress"])
expect(zero["progress"]["caption"] is not None and "(PCB 3.12)" in zero["progress"]["caption"],
       "zero: progress caption")
expect(none["recognised"] is True and none["result"] is True, "no editor: result")
expect(none["board"] is None and none["progress"] is None, "no editor: board/progress")
expect(none["objects"] == [] and not none["calls"], "no editor: objects/calls")
for p in problems: print("  wrong:", p)
sys.exit(1 if problems else 0)
PY

# A 14-byte file whose text count is absurd: the text loop ends at the end of the
# file, so the import finishes at once, builds nothing and ends the progress bar.
printf '0\r\n2000000000\n' >"$work/absurd.pcb"
run_json "$work/absurd.json" import "$(winpath "$work/absurd.pcb")" &&
python3 - "$work/absurd.json" <<'PY' || fail "import of the absurd count"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
problems = []
def expect(cond, what):
    if not cond: problems.append(what)
expect(d["result"] is True, "result")
expect(d["objects"] == [], "objects %r" % d["objects"][:3])
expect(d["progress"] == {"caption": d["progress"]["caption"], "total": 2, "updates": 3, "finished": 1},
       "progress %r" % d["progress"])
expect(d["calls"].get("PcbApi_Percent_Finish") == 1, "Percent_Finish calls")
expect("PcbApi_CreateObject" not in d["calls"], "objects were created")
expect(d["violations"] == [], "violations %r" % d["violations"])
for p in problems: print("  wrong:", p)
sys.exit(1 if problems else 0)
PY

[ "$failures" = 0 ] && echo "all pcbhost checks passed"
exit $((failures > 0))
