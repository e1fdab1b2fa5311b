# Sourced: the project's private, quiet wine set-up for a build folder ($1 or $BUILD_DIR).
# The build folder's variant (written by its configure step) picks the loader and the
# prefix: i686 runs in a win32 prefix, x86_64 in a win64 one. Each calls its loader
# directly: Debian's `wine` wrapper takes the 32-bit loader whenever wine32 is installed.
_bd="${1:-${BUILD_DIR:-build}}"
mkdir -p "$_bd"
export CORVEL_BUILD_DIR="$(cd "$_bd" && pwd)"
CORVEL_VARIANT=i686
[ -f "$CORVEL_BUILD_DIR/corvel-variant" ] && read -r CORVEL_VARIANT <"$CORVEL_BUILD_DIR/corvel-variant"
export CORVEL_VARIANT
export WINEPREFIX="$CORVEL_BUILD_DIR/wineprefix"
case "$CORVEL_VARIANT" in
  x86_64) export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 ;;
  *) export WINEARCH=win32 WINELOADER=/usr/lib/wine/wine ;;
esac
# Quiet, but for the one report of a thread that ran out of stack before it could even
# raise the exception: wine ends that thread and says nothing else (tools/wine-exec).
export WINEDEBUG=-all,err+virtual
# Never offer to install Mono or Gecko, write no menu entries into the user's desktop, and
# skip the browser's registration: the tests need none of them. No debugger either: on an
# unhandled exception wine would start winedbg, whose crash dialog waits for ever; without
# it the program ends at once with the exception's code (tools/wine-exec reports it).
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d;iexplore.exe=d;winedbg.exe=d"
# Where a ctest run without a wrapper keeps the display and the server of its session.
export CORVEL_SESSION_DIR="$CORVEL_BUILD_DIR/wine-session"
if [ -z "${DISPLAY:-}" ] && [ -s "$CORVEL_SESSION_DIR/display" ] &&
   kill -0 "$(cat "$CORVEL_SESSION_DIR/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
  DISPLAY=":$(cat "$CORVEL_SESSION_DIR/display")"
  export DISPLAY
fi
unset _bd
