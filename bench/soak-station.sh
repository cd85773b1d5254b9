# Sourced by the station soaks (station-soak.sh, station-overlap-soak.sh): what both need
# before their first cycle and take down after their last.
#
# soak_setup NAME BUILD_DIR builds Tarvik.exe, station-probe and station-sleep in
# BUILD_DIR and gives the soak, named NAME in its prefix, folder and messages:
# - bin, wine_run, read_zxing: the programs and scripts it runs;
# - a Wine prefix of its own (TARVIK_WINEPREFIX), so that the station tests and the other
#   soak may run theirs meanwhile;
# - work, a temporary folder, and station in it, with station-sleep.exe;
# - a virtual display of its own;
# - a cleanup on exit that ends Tarvik (tarvik_pid), the prefix's Wine processes, the
#   busy loops (busy_pids) and the display, and removes work.
# crlf turns LF line ends into CR LF, as cmd reads a script.

busy_pids=() xvfb_pid="" tarvik_pid=""

soak_cleanup() {
  [ -n "$tarvik_pid" ] && kill "$tarvik_pid" 2>/dev/null
  WINEPREFIX=$TARVIK_WINEPREFIX wineserver -k >/dev/null 2>&1
  WINEPREFIX=$TARVIK_WINEPREFIX wineserver -w >/dev/null 2>&1
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}

soak_setup() {
  local name=$1 build=$2
  [ -f "$build/CMakeCache.txt" ] || cmake --preset windows >/dev/null
  cmake --build "$build" -j2 --target Tarvik station-probe station-sleep >/dev/null || exit 2
  bin=$(realpath "$build")/bin
  wine_run=$root/scripts/wine-run
  read_zxing=$root/tests/station/read-symbol-zxing

  TARVIK_WINEPREFIX=$(realpath "$build")/$name-wine-prefix
  export TARVIK_WINEPREFIX
  work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-$name.XXXXXX")
  station=$work/station
  mkdir -p "$station"
  cp "$bin/station-sleep.exe" "$station/"

  trap soak_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  . "$root/scripts/xvfb.sh"
  start_xvfb || { echo "station-$name: Xvfb did not start" >&2; exit 2; }
}

crlf() { sed 's/$/\r/'; }
