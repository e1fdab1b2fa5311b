#!/usr/bin/env bash
# Fuzzes the file reader natively with libFuzzer, ASan and UBSan for a bounded
# time: FUZZ_SECONDS (default 60). Builds into build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-60}"

find_rt() { ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | head -1; }
SUDO=""
# Never wait for a password: there may be no terminal.
[ "$(id -u)" -ne 0 ] && SUDO="sudo -n"
install() {
  echo "fuzz: installing $*"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
command -v clang++ >/dev/null || install clang
if [ -z "$(find_rt)" ]; then
  # The sanitizer and fuzzer run-times of the installed clang's major version.
  ver="$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
  install "libclang-rt-${ver}-dev"
fi

mkdir -p "$out/corpus"
cp -n "$root"/tests/fuzz/corpus/* "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" \
  "$root/tests/fuzz/fuzz_reader.cpp" "$root/src/importer/InputFile.cpp" "$root/src/importer/IntSyntax.cpp" \
  -o "$out/fuzz_reader"
cd "$out"
exec ./fuzz_reader -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 corpus
