#!/usr/bin/env bash
# tarvik-label flash, cycle after cycle, with random flasher results and commands arriving
# during the flash; and, with --cost, what flash adds to the flash's and the read's own time.
#
# Usage: bench/flash-soak.sh [--cost] [CYCLES] [BUILD_DIR]   (default 200, build/windows)
#
# Tarvik.exe runs under Wine in a station folder on a virtual display of its own. The
# flasher (FlashSerialNumber.cmd) takes 300 to 800 ms, then ends as flash-code.txt says:
# 0 having written the token's serial number into the "device" (device.txt), 0 leaving
# the device as it was, or another code; the read tool (ReadSN.cmd) writes Info.txt from
# the device. In a quarter of the cycles a command comes during the flash: a hand-over
# (enter, confirm, flash), tarvik-label patch, the Enter key or the confirm button, each
# of which must be refused.
#
# Counted: scripts rewritten during a flash (FlashSerialNumber.cmd's bytes at the flash's
# start against its end), a wrong exit status or `verified` against the flasher's result,
# commands taken during a flash, and flash cycles without exactly one `cycle` line. Exit
# status 0 when all are 0.
#
# --cost: no interference and no random results; the flasher takes 300 ms and the read
# 100 ms. Prints, per cycle and as median and maximum, the cycle's `ms` less the flash's
# own time (flash-ended's `ms`) and less the Show action's wait after the read's start
# (its fixed 500 ms, or the read's own time, read-ended's `ms`, where that is longer):
# what Tarvik adds (goal: under 50 ms).
# Not part of scripts/test: a cycle costs two to four seconds under Wine.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cost=0
[ "${1:-}" == "--cost" ] && { cost=1; shift; }
cycles=${1:-200}
build=${2:-build/windows}
. "$root/bench/soak-station.sh"
soak_setup flash-soak "$build"
cmake --build "$build" -j2 --target tarvik-label >/dev/null || exit 2

printf '%s\n' '@echo off' 'if exist read-delay.txt station-sleep.exe read-delay.txt' \
  '>Info.txt.new echo UUID=4C4C4544-0054-5210-8056-C4C04F565632' \
  'for /f "usebackq delims=" %%a in ("device.txt") do >>Info.txt.new echo SerialNumber=%%a' \
  'move /y Info.txt.new Info.txt >nul' | crlf >"$station/ReadSN.cmd"
printf '%s\n' '@echo off' 'setlocal EnableDelayedExpansion' \
  'set SERIAL_TOKEN="Serial Number: 000"' 'set "SERIAL=%SERIAL_TOKEN:~16,-1%"' \
  'copy /b /y FlashSerialNumber.cmd flash-start.cmd >nul' \
  'echo flashing !SERIAL!' 'station-sleep.exe flash-delay.txt' \
  'set /p code=<flash-code.txt' 'if "!code!"=="0" >device.txt echo !SERIAL!' \
  'if "!code!"=="keep" exit /b 0' 'exit /b !code!' | crlf >"$station/FlashSerialNumber.cmd"
echo OLD-0 >"$station/device.txt"
echo 100 >"$station/read-delay.txt"

label() { (cd "$station" && "$wine_run" "$bin/tarvik-label.exe" "$@" 2>/dev/null) | tr -d '\r'; }
probe() { (cd "$station" && "$wine_run" "$bin/station-probe.exe" "$@" 2>/dev/null) | tr -d '\r'; }

(cd "$station" && exec "$wine_run" "$bin/Tarvik.exe" >/dev/null 2>&1) &
tarvik_pid=$!
probe --wait 60000 dialog | grep -q '^preview ' || { echo "flash-soak: the dialog did not show" >&2; exit 2; }
for _ in $(seq 100); do [ -f "$station/QR.bmp" ] && break; sleep 0.1; done

rewritten=0 wrong_status=0 wrong_verified=0 taken_during=0 interfered=0 overheads=()
for i in $(seq "$cycles"); do
  serial=$(printf 'SOAK-%05d' "$i")
  if [ "$cost" -eq 1 ]; then
    outcome=0 expected=0 delay=300
  else
    case $((RANDOM % 4)) in
      0 | 1) outcome=0 expected=0 ;;
      2) outcome=keep expected=4 ;;
      *) outcome=$((3 + RANDOM % 7)) expected=3 ;;
    esac
    delay=$((300 + RANDOM % 501))
  fi
  echo "$outcome" >"$station/flash-code.txt"
  echo "$delay" >"$station/flash-delay.txt"
  rm -f "$station/flash-start.cmd"
  label flash --json "$serial" >"$work/line" &
  flash_pid=$!
  if [ "$cost" -eq 0 ] && [ $((RANDOM % 4)) -eq 0 ]; then
    interfered=$((interfered + 1))
    for _ in $(seq 100); do [ -f "$station/flash-start.cmd" ] && break; sleep 0.02; done
    command=$(shuf -n 1 -e enter confirm flash patch key-enter key-confirm)
    case $command in
      key-*)
        # The Enter key or the confirm button: refused in a box of its own.
        probe "${command#key-}" "X-$i" >/dev/null
        refused=1
        for _ in $(seq 50); do probe boxes | grep -q 'text=烧录脚本正在运行' && { refused=0; break; }; sleep 0.05; done
        ;;
      *)
        (cd "$station" && "$wine_run" "$bin/tarvik-label.exe" "$command" "X-$i" >/dev/null 2>&1)
        refused=$(($? == 1 ? 0 : 1))
        ;;
    esac
    [ "$refused" -eq 0 ] || { taken_during=$((taken_during + 1)); echo "cycle $i: $command taken during the flash"; }
  fi
  wait "$flash_pid"
  status=$?
  if [ -f "$station/flash-start.cmd" ] && ! cmp -s "$station/flash-start.cmd" "$station/FlashSerialNumber.cmd"; then
    rewritten=$((rewritten + 1))
    echo "cycle $i: FlashSerialNumber.cmd rewritten during its flash"
  fi
  [ "$status" -eq "$expected" ] || { wrong_status=$((wrong_status + 1)); echo "cycle $i: exit $status, not $expected: $(jq -c "{payload, result, text}" <"$work/line" 2>/dev/null)"; }
  verified=$(jq -r .verified <"$work/line" 2>/dev/null)
  want=false
  [ "$expected" -eq 0 ] && want=true
  [ "$verified" == "$want" ] || { wrong_verified=$((wrong_verified + 1)); echo "cycle $i: verified $verified, not $want"; }
  probe close-boxes >/dev/null  # the box of a failed flash, or of a refused key
  if [ "$cost" -eq 1 ]; then
    number=$(jq .cycle <"$work/line")
    cycle_ms=$(jq .ms <"$work/line")
    flash_ms=$(grep -a '"event":"flash-ended"' "$station/Tarvik.journal" | jq "select(.cycle == $number) | .ms")
    read_ms=$(grep -a '"event":"read-ended"' "$station/Tarvik.journal" | jq "select(.cycle == $number) | .ms")
    wait_ms=$((read_ms > 500 ? read_ms : 500))
    added=$((cycle_ms - flash_ms - wait_ms))
    overheads+=("$added")
    echo "cycle $i: cycle $cycle_ms ms, flash $flash_ms ms, read $read_ms ms, added $added ms"
  fi
done

lines=$(grep -a '"event":"cycle"' "$station/Tarvik.journal" | jq -r 'select(.trigger == "flash" and (.serialNumber | startswith("SOAK-"))) | .serialNumber' | sort | uniq -c | awk '$1 == 1' | wc -l)
missing=$((cycles - lines))
echo "cycles=$cycles interfered=$interfered rewritten=$rewritten wrong_status=$wrong_status wrong_verified=$wrong_verified taken_during_flash=$taken_during cycles_without_one_line=$missing"
if [ "$cost" -eq 1 ]; then
  printf '%s\n' "${overheads[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "added ms: median %d, max %d (of %d)\n", v[int((NR + 1) / 2)], v[NR], NR }'
  echo "the last cycle's lines, their times:"
  grep -a "\"cycle\":$number[,}]" "$station/Tarvik.journal" | jq -r '"  \(.time[11:23]) \(.event) \(.ms // "")"'
fi
[ $((rewritten + wrong_status + wrong_verified + taken_during + missing)) -eq 0 ]
