# Sourced: the project's private, quiet wine set-up for a build folder ($1 or $BUILD_DIR).
_bd="${1:-${BUILD_DIR:-build}}"
export WINEPREFIX="$(cd "$_bd" && pwd)/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
# Never offer to install Mono or Gecko.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset _bd
