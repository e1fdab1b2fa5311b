#!/usr/bin/env bash
# with_display.sh SOURCE_DIR WORK_DIR: tools/with-display's wait for a build folder that
# another run holds is bounded and says who holds it, and a waiter whose caller is gone
# gives up; neither runs its command. Needs no wine: both end before the session starts.
set -uo pipefail
src="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pids=()
trap 'kill "${pids[@]}" 2>/dev/null' EXIT

# hold DIR: another run's lock on DIR, with its line saying who it is; sets holder.
hold() {
  mkdir -p "$1"
  echo "pid 4242 (ctest --test-dir $1) since 2024-01-01 00:00:00" >"$1/run.lock"
  ( exec 8>>"$1/run.lock"; flock 8; exec sleep 60 ) &
  holder=$!; pids+=("$holder")
  until ! flock -n "$1/run.lock" true; do sleep 0.05; done
}

# waits_until FILE PATTERN SECONDS: whether FILE shows PATTERN within SECONDS.
waits_until() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The wait is bounded: a clear message with the folder and its holder, and no run.
dir="$work/busy"
hold "$dir"
t0=$SECONDS rc=0
CORVEL_LOCK_WAIT=2 timeout 20 "$src/tools/with-display" "$dir" touch "$work/busy.ran" \
  2>"$work/busy.err" </dev/null || rc=$?
elapsed=$((SECONDS - t0))
[ "$rc" -ne 0 ] || fail "a bounded wait exited 0"
[ "$rc" -ne 124 ] && [ "$elapsed" -le 10 ] || fail "a wait of at most 2s took ${elapsed}s"
grep -q "gave up after 2s waiting for $dir, in use by pid 4242 (ctest --test-dir $dir)" \
  "$work/busy.err" || fail "the bounded wait's message does not name the folder and its holder"
grep -q CORVEL_LOCK_WAIT "$work/busy.err" || fail "the bounded wait's message does not name its setting"
[ ! -e "$work/busy.ran" ] || fail "the command ran without the folder"
[ "$failures" = 0 ] || sed 's/^/  stderr: /' "$work/busy.err"
kill "$holder" 2>/dev/null

# A waiter whose caller is killed gives up, and does not run its command later.
dir="$work/orphan"
hold "$dir"
bash -c '"$1" "$2" touch "$3" 2>"$4" </dev/null & echo $! >"$5"; wait' _ \
  "$src/tools/with-display" "$dir" "$work/orphan.ran" "$work/orphan.err" "$work/orphan.pid" &
caller=$!; pids+=("$caller")
if waits_until "$work/orphan.err" "waiting for $dir" 20; then
  waiter="$(cat "$work/orphan.pid")"; pids+=("$waiter")
  kill -KILL "$caller"
  for ((i = 0; i < 50; i++)); do kill -0 "$waiter" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$waiter" 2>/dev/null; then
    # Stopped before the folder is free: it would start a session there.
    fail "the waiter still waits 5s after its caller was killed"
    kill "$waiter"
  fi
  wait "$caller" 2>/dev/null
  grep -q "gave up waiting for $dir: the caller (pid $caller) is gone" "$work/orphan.err" ||
    fail "the waiter did not say why it gave up"
  [ ! -e "$work/orphan.ran" ] || fail "the waiter ran its command"
else
  fail "with-display did not say that it waits for $dir"
fi
[ "$failures" = 0 ] || sed 's/^/  stderr: /' "$work/orphan.err"

[ "$failures" = 0 ] && echo "all with-display checks passed"
exit $((failures > 0))
