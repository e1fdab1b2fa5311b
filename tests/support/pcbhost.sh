# Sourced by the scripts that drive pcbhost.exe, after they set src, bd and work.
# A host program that fails is reported with its exit status and error output, and what
# depends on its output is then not looked at.

exe="$bd/bin/pcbhost.exe"
rm -rf "$work"; mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

winpath() { local p; p="$(realpath -m -- "$1")"; printf 'Z:%s' "${p//\//\\}"; }

# run ARGS...: runs the host program: its output in $out, its exit status in $rc, its
# error output in $work/stderr. Through files: wine's helper processes may keep a pipe
# open after the program ends.
run() {
  rc=0
  "$src/tools/wine-exec" "$bd" "$exe" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null || rc=$?
  out="$(cat "$work/stdout")"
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
