#!/usr/bin/env bash
# harness.sh SOURCE_DIR BUILD_DIR WORK_DIR: a test program that crashes (also where wine
# swallows the fault), or ends without its own result, or runs no test, fails through
# tools/wine-exec within seconds, with one line that names what happened; passing and
# ordinarily failing programs are left as they are. A crash inside an import run by
# tools/pcbhost fails it the same way, and tools/with-display killed outright leaves
# nothing of its session behind.
set -uo pipefail
src="$1"; bd="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Seconds: generous for a loaded machine; a crash that waits for a debugger never ends.
limit=30

# check NAME STATUS WANT LINE [ALSO]: a run that ended with STATUS and wrote
# $work/NAME.out and .err. WANT: the status expected (0, 1, or nonzero); LINE: an extended
# regular expression for the one line of wine-exec's that the run must have printed, or
# empty for none; ALSO: one for a line that its output must hold as well.
check() {
  local name="$1" status="$2" want="$3" line="$4" also="${5:-}" elapsed lines reported
  elapsed="$(cat "$work/$name.time")"
  case "$want" in
    nonzero) [ "$status" -ne 0 ] || fail "$name exited 0" ;;
    *) [ "$status" -eq "$want" ] || fail "$name exited $status, expected $want" ;;
  esac
  [ "$elapsed" -le "$limit" ] || fail "$name took ${elapsed}s"
  # Not counted: wine-exec's note that wine itself failed to start the program at first.
  reported="$(grep '^wine-exec: ' "$work/$name.err" | grep -v 'could not start .*, trying again$')"
  lines="$(printf '%s' "$reported" | grep -c '^')"
  if [ -z "$line" ]; then
    [ "$lines" -eq 0 ] || fail "$name: wine-exec reported: $reported"
  elif [ "$lines" -ne 1 ] || ! grep -Eq "$line" <<<"$reported"; then
    fail "$name: expected one line matching: $line"
    sed 's/^/  stderr: /' "$work/$name.err" | tail -n 5
  fi
  if [ -n "$also" ] && ! cat "$work/$name.out" "$work/$name.err" | grep -Eq "$also"; then
    fail "$name: its output lacks a line matching: $also"
  fi
  if grep -Eq 'starting debugger|fault-report: ' "$work/$name.err"; then
    fail "$name: a crash report was passed on as it is"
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
ended='^wine-exec: harness_probe\.exe ended'
null="page fault on write access to 0+ at address $hex"
exe='in harness_probe\.exe$'
dll='in harness_probe_dll\.dll$'
overflow="stack overflow at address $hex"
# In frames smaller than a page the thread may have no room left even for the report.
small="($overflow $exe|unhandled $overflow \(no stack left to handle it\)\$)"
stopped='(; still running [0-9]+s later, stopped)?'
# test @ status @ wine-exec's line @ a line that the output also holds. Wine swallows the
# faults in a window procedure, a hook, a timer callback and a DLL's load or unload; wine
# may leave a program running after a thread's overflow, and wine-exec then stops it.
cases="
Passes@0@
FailsAnExpectation@1@
PassesWhatIsHandled@0@
WritesToNull@nonzero@$crashed in Probe\.WritesToNull: $null $exe
WritesToNullInAWorkerThread@nonzero@$crashed in Probe\.WritesToNullInAWorkerThread: $null $exe
WritesToNullInAWindowProcedure@nonzero@$crashed in Probe\.WritesToNullInAWindowProcedure: $null $exe
WritesToNullInATimerCallback@nonzero@$crashed in Probe\.WritesToNullInATimerCallback: $null $exe
WritesToNullInAHook@nonzero@$crashed in Probe\.WritesToNullInAHook: $null $exe
WritesToNullInADllsLoad@nonzero@$crashed in Probe\.WritesToNullInADllsLoad: $null $dll
WritesToNullInADllsUnload@nonzero@$crashed in Probe\.WritesToNullInADllsUnload: $null $dll
WritesToNullInADllsUnloadAtExit@nonzero@$crashed: $null $dll@^\[  PASSED  \] 1 test\.
DividesByZero@nonzero@$crashed in Probe\.DividesByZero: divide by zero at address $hex $exe
ExecutesAnIllegalInstruction@nonzero@$crashed in Probe\.ExecutesAnIllegalInstruction: illegal instruction at address $hex $exe
ExecutesAPrivilegedInstruction@nonzero@$crashed in Probe\.ExecutesAPrivilegedInstruction: privileged instruction at address $hex $exe
CallsThroughANullPointer@nonzero@$crashed in Probe\.CallsThroughANullPointer: page fault on (read|execute) access to 0+ at address 0+ outside any module\$
Aborts@nonzero@$crashed in Probe\.Aborts: abort\(\) called\$
WritesToNullAfterAPartialLine@nonzero@$crashed in Probe\.WritesToNullAfterAPartialLine: $null $exe@^half a line\$
RaisesAnExceptionAfterAPartialLine@nonzero@$crashed in Probe\.RaisesAnExceptionAfterAPartialLine: unhandled exception 0xe0000001 (in thread [0-9a-f]+ )?at address $hex\$@^half a line\$
CallsAnUnimplementedFunction@nonzero@$crashed in Probe\.CallsAnUnimplementedFunction: unimplemented function probe\.dll\.Nothing called at address $hex\$
ThrowsFromAThread@nonzero@$crashed in Probe\.ThrowsFromAThread: terminate called after throwing an instance of 'std::runtime_error' \(what\(\): nobody catches this\)\$
OverflowsItsStackInSmallFrames@nonzero@$crashed in Probe\.OverflowsItsStackInSmallFrames: $small
OverflowsItsStackInPageFrames@nonzero@$crashed in Probe\.OverflowsItsStackInPageFrames: $overflow $exe
OverflowsAWorkerStackInSmallFrames@nonzero@$crashed( in Probe\.OverflowsAWorkerStackInSmallFrames)?: ($overflow in harness_probe\.exe|unhandled $overflow \(no stack left to handle it\))$stopped\$
OverflowsAWorkerStackInPageFrames@nonzero@$crashed( in Probe\.OverflowsAWorkerStackInPageFrames)?: $overflow in harness_probe\.exe$stopped\$
ExitsWithoutSummary@nonzero@$ended \(exit 0\) without gtest's closing summary\$
LeavesOnlyAChildsSummary@nonzero@$ended \(exit 0\) without gtest's closing summary\$@^\[  PASSED  \] 1 test\.
FailsThenExitsWithZero@nonzero@$ended with exit 0 after its tests gave 1\$
NoSuchTest@nonzero@^wine-exec: harness_probe\.exe ran no test \(exit 0\)\$
"

# The plug-in's import crashes in the host's progress callback: tools/pcbhost ends
# non-zero with the same line (on the variant of this build folder).
printf '1\n30 10 -20 30 40 6\n0\n0\n' >"$work/track.pcb"
read -r variant <"$bd/corvel-variant"
base="$bd"; [ "$variant" = x86_64 ] && base="${bd%-x86_64}"
timed pcbhost env PCBHOST_CRASH_ON_PROGRESS=1 BUILD_DIR="$base" VARIANTS="$variant" \
  "$src/tools/pcbhost" import "$work/track.pcb" &

# tools/with-display killed outright (no trap of its own runs) leaves nothing of its
# session running within seconds: no display, no wineserver or wine service of its
# prefix, not its command. Its own build folder, whose prefix shares this one's files but
# for the registry, which wine writes in place where it is shared.
killed_session() {
  local wd="$work/killed" pid i left
  mkdir -p "$wd/wineprefix"
  cp "$bd/corvel-variant" "$wd/"
  for f in "$bd/wineprefix"/* "$bd/wineprefix"/.update-timestamp; do
    case "$f" in
      *.reg) cp "$f" "$wd/wineprefix/" ;;
      */wineserver) ;;
      *) cp -al "$f" "$wd/wineprefix/" ;;
    esac
  done
  env -u DISPLAY "$src/tools/with-display" "$wd" sleep "613.$$" </dev/null >"$work/killed.log" 2>&1 &
  pid=$!
  for ((i = 0; i < 300; i++)); do
    pgrep -f "^sleep 613\.$$\$" >/dev/null && break
    sleep 0.1
  done
  pgrep -f "^sleep 613\.$$\$" >/dev/null || { echo "the session never ran its command"; kill "$pid"; return 1; }
  kill -KILL "$pid"
  { wait "$pid"; } 2>/dev/null
  # Everything of the session has the prefix in its environment.
  for ((i = 0; i < 150; i++)); do
    left="$(grep -lsz "^WINEPREFIX=$wd/wineprefix\$" /proc/[0-9]*/environ | cut -d/ -f3 | tr '\n' ' ')"
    [ -z "$left" ] && break
    sleep 0.1
  done
  if [ -n "$left" ]; then
    echo "still running 15s after with-display was killed:"
    for i in $left; do tr '\0' ' ' <"/proc/$i/cmdline"; echo; done
    kill -KILL $left 2>/dev/null
    return 1
  fi
  ! flock -n "$wd/run.lock" true || return 0
  echo "the build folder is still locked"
  return 1
}
( t0=$SECONDS; killed_session >"$work/killed.err" 2>&1; echo $? >"$work/killed.status"
  echo $((SECONDS - t0)) >"$work/killed.time" ) &
# Then the probe's runs, a few at a time: dozens of wine programs starting at once slow
# down the rest of the suite, which runs beside this script. Each is checked when all
# have ended.
while IFS='@' read -r test _ _ _; do
  [ -n "$test" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge 8 ]; do wait -n; done
  timed "$test" "$src/tools/wine-exec" --gtest "$bd" "$bd/bin/harness_probe.exe" \
    "--gtest_filter=Probe.$test" &
done <<<"$cases"
wait

while IFS='@' read -r test want line also; do
  [ -n "$test" ] || continue
  check "$test" "$(cat "$work/$test.status")" "$want" "$line" "$also"
done <<<"$cases"
check pcbhost "$(cat "$work/pcbhost.status")" nonzero \
  "^wine-exec: pcbhost\.exe crashed: $null in pcbhost\.exe\$"
if [ "$(cat "$work/killed.status")" != 0 ]; then
  fail "with-display killed outright: $(cat "$work/killed.err")"
  sed 's/^/  with-display: /' "$work/killed.log"
fi
rm -rf "$work/killed"

[ "$failures" = 0 ] && echo "all harness checks passed"
exit $((failures > 0))
