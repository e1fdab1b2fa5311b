# Sourced by the scripts that drive pcbhost.exe, after they set src, bd and work.
# A host program that fails is reported with its exit status and error output, and what
# depends on its output is then not looked at.
#
# All commands run in one pcbhost session (pcbhost.exe session DIR), one process for
# the whole script: on a loaded machine, starting a process under wine costs seconds.

exe="$bd/bin/pcbhost.exe"
rm -rf "$work"; mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

winpath() { local p; p="$(realpath -m -- "$1")"; printf 'Z:%s' "${p//\//\\}"; }

# Seconds one command may take before the session counts as hung.
command_limit=60
session_pid=""; session_dir=""; sessions=0; requests=0

session_start() {
  sessions=$((sessions + 1)); requests=0
  session_dir="$work/session$sessions"
  mkdir -p "$session_dir"
  "$src/tools/wine-exec" "$bd" "$exe" session "$(winpath "$session_dir")" \
    >"$session_dir.out" 2>"$session_dir.err" </dev/null &
  session_pid=$!
}

session_end() {
  [ -n "$session_pid" ] || return 0
  : >"$session_dir/end"
  local i
  for ((i = 0; i < 100; i++)); do kill -0 "$session_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$session_pid" 2>/dev/null
  wait "$session_pid" 2>/dev/null
  session_pid=""
}
trap session_end EXIT

# run ARGS...: runs one host command: its output in $out, its exit status in $rc, its
# error output in $work/stderr. A session that ended under a command (a crash) or hangs
# gives rc 125 with the session's own error output; the next command starts a new one.
run() {
  [ -n "$session_pid" ] || session_start
  requests=$((requests + 1))
  local req="$session_dir/$requests" t0=$SECONDS
  if [ $# -gt 0 ]; then printf '%s\n' "$@"; fi >"$req.args.new"
  mv "$req.args.new" "$req.args"
  local why=""
  while [ ! -e "$req.status" ]; do
    kill -0 "$session_pid" 2>/dev/null || why="the session ended"
    [ $((SECONDS - t0)) -le "$command_limit" ] || why="no answer in ${command_limit}s"
    if [ -n "$why" ]; then
      session_end
      rc=125; out=""
      { echo "pcbhost $*: $why"; cat "$session_dir.err"; } >"$work/stderr"
      return 0
    fi
    sleep 0.02
  done
  rc="$(<"$req.status")"
  out="$(<"$req.out")"
  cp "$req.err" "$work/stderr"
}

# run_ok ARGS...: run, for a command that must succeed; returns 1 when it did not.
run_ok() {
  run "$@"
  [ "$rc" -eq 0 ] && return 0
  fail "pcbhost $* exited $rc"
  sed 's/^/  stderr: /' "$work/stderr" | head -n 20
  return 1
}

# run_json FILE ARGS...: run_ok, for a command that prints one JSON document, kept in FILE.
run_json() {
  local file="$1"; shift
  run_ok "$@" || return 1
  printf '%s\n' "$out" >"$file"
  python3 -c 'import json, sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$file" \
    2>/dev/null && return 0
  fail "pcbhost $* printed no JSON document"
  sed 's/^/  stdout: /' "$file" | head -n 20
  return 1
}
