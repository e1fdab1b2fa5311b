# Sourced: the two build variants of the source tree and which of them this machine runs.
# i686 (PE32) is the product, in BUILD_DIR (default build); x86_64 (PE32+) is built for
# the tests only, in BUILD_DIR-x86_64. VARIANTS (e.g. "x86_64" or "i686 x86_64") forces
# the variants that run, instead of what the machine can run.
CORVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# variant_dir BASE VARIANT: the build folder of VARIANT, BASE being the i686 one.
variant_dir() {
  case "$2" in
    i686) printf '%s' "$1" ;;
    x86_64) printf '%s-x86_64' "$1" ;;
    *) echo "unknown variant '$2' (i686 or x86_64)" >&2; return 1 ;;
  esac
}

# i686_runs: whether this machine runs the i686 build's programs; when not, the reason
# is in I686_WHY.
i686_runs() {
  if [ -z "${_i686_probed:-}" ]; then
    I686_WHY="$("$CORVEL_ROOT/tools/probe-i386")" && _i686_ok=1 || _i686_ok=""
    _i686_probed=1
  fi
  [ -n "$_i686_ok" ]
}

# forced_variants: the variants that VARIANTS names, checked; empty when it is not set.
forced_variants() {
  local v out=()
  for v in ${VARIANTS:-}; do
    case "$v" in
      i686|x86_64) out+=("$v") ;;
      *) echo "VARIANTS: unknown variant '$v' (i686, x86_64)" >&2; return 1 ;;
    esac
  done
  printf '%s\n' "${out[@]}"
}

# pick_run_variant BASE WHAT: the variant whose programs a single run (WHAT: pcbhost,
# demo, bench) uses: i686 where the machine runs it, else x86_64; the first of VARIANTS
# when it is set. Sets RUN_VARIANT and RUN_DIR and says which on standard error.
pick_run_variant() {
  local forced
  forced="$(forced_variants)" || return 1
  if [ -n "$forced" ]; then
    RUN_VARIANT="$(head -n1 <<<"$forced")"
    if [ "$RUN_VARIANT" = i686 ] && ! i686_runs; then
      echo "$2: VARIANTS asks for i686, but this machine cannot run 32-bit programs: $I686_WHY" >&2
      return 1
    fi
    echo "$2: using the $RUN_VARIANT build (VARIANTS=$VARIANTS)" >&2
  elif i686_runs; then
    RUN_VARIANT=i686
    echo "$2: using the i686 build" >&2
  else
    RUN_VARIANT=x86_64
    echo "$2: using the x86_64 build: this machine cannot run 32-bit programs ($I686_WHY)" >&2
  fi
  RUN_DIR="$(variant_dir "$1" "$RUN_VARIANT")"
}

# configure_variant BASE VARIANT: configures the variant's folder through the Makefile.
configure_variant() {
  make -s -C "$CORVEL_ROOT" "configure-$2" BUILD_DIR="$1"
}
