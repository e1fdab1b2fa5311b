#!/usr/bin/env bash
# harness.sh SOURCE_DIR BUILD_DIR WORK_DIR: a test program that crashes, or ends without
# gtest's closing summary, fails through tools/wine-exec within seconds, with one line
# that names what happened; passing and ordinarily failing programs are left as they are.
# A crash inside an import run by tools/pcbhost fails it the same way.
set -uo pipefail
src="$1"; bd="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Seconds: generous for a loaded machine; a crash that waits for a debugger never ends.
limit=30

# check NAME STATUS WANT LINE: a run that ended with STATUS and wrote $work/NAME.err.
# WANT: the status expected (0, 1, or nonzero); LINE: an extended regular expression for
# the one line of wine-exec's that the run must have printed, or empty for none.
check() {
  local name="$1" status="$2" want="$3" line="$4" elapsed lines
  elapsed="$(cat "$work/$name.time")"
  case "$want" in
    nonzero) [ "$status" -ne 0 ] || fail "$name exited 0" ;;
    *) [ "$status" -eq "$want" ] || fail "$name exited $status, expected $want" ;;
  esac
  [ "$elapsed" -le "$limit" ] || fail "$name took ${elapsed}s"
  lines="$(grep -c '^wine-exec: ' "$work/$name.err")"
  if [ -z "$line" ]; then
    [ "$lines" -eq 0 ] || fail "$name: wine-exec reported: $(grep '^wine-exec: ' "$work/$name.err")"
  elif [ "$lines" -ne 1 ] || ! grep -Eq "$line" "$work/$name.err"; then
    fail "$name: expected one line matching: $line"
    sed 's/^/  stderr: /' "$work/$name.err" | tail -n 5
  fi
  if grep -q 'starting debugger' "$work/$name.err"; then
    fail "$name: wine's report of the exception was passed on as it is"
  fi
}

# timed NAME COMMAND...: runs COMMAND, for at most a little more than the limit, with its
# output in $work/NAME.out and .err, its status in .status and its seconds in .time.
timed() {
  local name="$1" t0=$SECONDS rc=0; shift
  timeout -k 5 $((limit + 5)) "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || rc=$?
  echo $((SECONDS - t0)) >"$work/$name.time"
  echo "$rc" >"$work/$name.status"
}

hex='(0x)?[0-9A-Fa-f]+'
crashed='^wine-exec: harness_probe\.exe crashed'
overflow="unhandled stack overflow at address $hex"
stopped='(; still running [0-9]+s later, stopped)?'
# test | status | wine-exec's line. Wine may leave a program running after a thread's
# overflow, and wine-exec then stops it.
cases="
Passes|0|
FailsAnExpectation|1|
WritesToNull|nonzero|$crashed in Probe\.WritesToNull: unhandled page fault on write access to 0+ at address $hex\$
ThrowsFromAThread|nonzero|$crashed in Probe\.ThrowsFromAThread: terminate called after throwing an instance of 'std::runtime_error' \(what\(\): nobody catches this\)\$
OverflowsItsStackInSmallFrames|nonzero|$crashed in Probe\.OverflowsItsStackInSmallFrames: $overflow \(no stack left to handle it\)\$
OverflowsItsStackInPageFrames|nonzero|$crashed in Probe\.OverflowsItsStackInPageFrames: $overflow\$
OverflowsAWorkerStackInSmallFrames|nonzero|$crashed( in Probe\.OverflowsAWorkerStackInSmallFrames)?: $overflow \(no stack left to handle it\)$stopped\$
OverflowsAWorkerStackInPageFrames|nonzero|$crashed( in Probe\.OverflowsAWorkerStackInPageFrames)?: $overflow$stopped\$
ExitsWithoutSummary|nonzero|^wine-exec: harness_probe\.exe ended \(exit 0\) without gtest's closing summary\$
"

# All runs at once; each is checked when all have ended.
while IFS='|' read -r test _ _; do
  [ -n "$test" ] || continue
  timed "$test" "$src/tools/wine-exec" --gtest "$bd" "$bd/bin/harness_probe.exe" \
    "--gtest_filter=Probe.$test" &
done <<<"$cases"

# The plug-in's import crashes in the host's progress callback: tools/pcbhost ends
# non-zero with the same line (on the variant of this build folder).
printf '1\n30 10 -20 30 40 6\n0\n0\n' >"$work/track.pcb"
read -r variant <"$bd/corvel-variant"
base="$bd"; [ "$variant" = x86_64 ] && base="${bd%-x86_64}"
timed pcbhost env PCBHOST_CRASH_ON_PROGRESS=1 BUILD_DIR="$base" VARIANTS="$variant" \
  "$src/tools/pcbhost" import "$work/track.pcb" &
wait

while IFS='|' read -r test want line; do
  [ -n "$test" ] || continue
  check "$test" "$(cat "$work/$test.status")" "$want" "$line"
done <<<"$cases"
check pcbhost "$(cat "$work/pcbhost.status")" nonzero \
  "^wine-exec: pcbhost\.exe crashed: unhandled page fault on write access to 0+ at address $hex\$"

[ "$failures" = 0 ] && echo "all harness checks passed"
exit $((failures > 0))
