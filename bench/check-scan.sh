#!/usr/bin/env bash
# Time of tarvik-label check on station folders whose scripts no station has: a 200 KB
# and a 400 KB word, 100,000 words on one line, a 50 MB line, 100,000 redirections on
# one line, and a second token past the first 16 MiB. Goal: each under a second, the
# time linear in the script's size. The tests check the findings on the same shapes
# (tests/StationCheck_test.cpp, HostileScriptsGiveTheirFindings); this only measures
# the whole command, its bytes those of both scripts.
#
# Usage: bench/check-scan.sh [BUILD_DIR]   (default build/linux; builds tarvik-label)
set -euo pipefail
# shellcheck source=bench/label-bench.sh
source "$(dirname "$0")/label-bench.sh"

token='set T="Serial Number: 1"'

# NAME, then the flashing script's and the read script's text on standard input, split
# at a line "--".
run_case() {
    local folder="$work/$1"
    mkdir -p "$folder"
    awk -v flash="$folder/FlashSerialNumber.cmd" -v read="$folder/ReadSN.cmd" \
        '$0 == "--" { out = read; next } { printf "%s\r\n", $0 > (out ? out : flash) }'
    local size start end
    size=$(($(stat -c %s "$folder/FlashSerialNumber.cmd") + $(stat -c %s "$folder/ReadSN.cmd")))
    start=$(date +%s.%N)
    LC_ALL=C "$bin" check -C "$folder" --json >"$work/out.json" || true
    end=$(date +%s.%N)
    printf '%-44s %10d bytes %7.3f s  %s\n' "$1" "$size" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
        "$(grep -o '"check":"\(token\|info-writing\)","message":"[^"]*' "$work/out.json" |
            sed 's/.*"message":"//' | tr '\n' '|' | cut -c1-60)"
}

{ repeat a 200000; echo " & $token"; echo --; echo "move Info.new Info.txt"; } | run_case "200 KB word"
{ repeat a 400000; echo " & $token"; echo --; echo "move Info.new Info.txt"; } | run_case "400 KB word"
{ echo -n echo; repeat " w" 100000; echo; echo "$token"; echo --; echo -n echo
  repeat " w" 100000; echo; echo "move Info.new Info.txt"; } | run_case "100,000 words on one line"
{ repeat x 50000000; echo " & $token"; echo --; echo -n "echo "; repeat x 50000000
  echo " >Info.txt"; } | run_case "50 MB line"
{ echo "$token"; echo --; echo -n tool; repeat " >a" 100000; echo " >Info.txt"; } |
    run_case "100,000 redirections on one line"
{ echo "$token"; repeat ' ' $((17 << 20)); echo; echo "$token"; echo --
  echo "move Info.new Info.txt"; } | run_case "a second token past 16 MiB"
