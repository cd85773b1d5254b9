# Sourced by the benchmarks that feed tarvik-label hostile inputs (check-scan.sh,
# hostile-inputs.sh), after `set -euo pipefail`: builds tarvik-label in BUILD_DIR ($1,
# build/linux by default) and sets bin (the program) and work (a folder removed on exit).
cd "$(dirname "$0")/.."
build=${1:-build/linux}
[ -f "$build/CMakeCache.txt" ] || cmake --preset linux -B "$build" >/dev/null
cmake --build "$build" -j2 --target tarvik-label >/dev/null
bin=$(realpath "$build")/bin/tarvik-label
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# TEXT printed COUNT times (awk turns \r and \n in TEXT into CR and LF).
repeat() { awk -v text="$1" -v count="$2" 'BEGIN { for (i = 0; i < count; i++) printf "%s", text }'; }
