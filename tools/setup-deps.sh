#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine; quiet when all is there.
# Both variants' MinGW-w64 compilers (posix threads), wine's 64-bit loader and wine's own
# fonts (tools/wine-session puts their Marlett into each prefix) always; the
# i386 architecture and wine's 32-bit loader only where this machine runs 32-bit programs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
pkgs=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
      g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
      cmake make wine wine64 fonts-wine xvfb xauth googletest nlohmann-json3-dev
      python3 python3-pefile libstb-dev util-linux)
i386=""
if "$here/probe-i386" >/dev/null; then
  i386=1
  pkgs+=(wine32:i386)
fi
need=()
for p in "${pkgs[@]}"; do have "$p" || need+=("$p"); done
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  # Never wait for a password: there may be no terminal (CI).
  if ! sudo -n true 2>/dev/null; then
    echo "setup: missing ${need[*]}; installing needs root, and sudo asks for a password." >&2
    echo "setup: install them as root, or allow sudo without a password." >&2
    exit 1
  fi
  SUDO=(sudo -n)
fi
echo "setup: installing ${need[*]}"
if [ -n "$i386" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends \
  "${need[@]}" >/dev/null
