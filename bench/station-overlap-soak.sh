#!/usr/bin/env bash
# Overlapping station cycles on a busy machine: a new read started while the previous one
# still runs must show the new device or a message, never the earlier one nor a mix, and
# nothing of the earlier read may write Info.txt afterwards.
#
# Usage: bench/station-overlap-soak.sh [CYCLES] [BUILD_DIR]   (default 300, build/windows)
#
# Tarvik.exe runs under Wine in a station folder on a virtual display of its own, while
# two busy loops keep the machine loaded. The read script's tool (station-sleep --late)
# reads the device and its time when it starts and writes Info.txt that much later; in
# every other cycle the script starts it with start "" /b and returns at once. Each cycle:
# Enter with a device A whose read takes 1.5 to 2.5 s (4 to 5 s before a second
# Tarvik, whose start takes seconds); once A's tool runs, device B
# (0 to 1 s) and, in turn, one of:
#   enter    Enter again
#   confirm  the confirm button (a read and the flashing script; the Enter's Show follows)
#   second   a second Tarvik.exe started in the folder (the first one closes)
# then the Show action is awaited and the screen read with zbarimg and zxing-cpp.
#
# Per cycle: "wrong" when a decoder reads a device other than B, "none" when it reads
# nothing or the Show action never came or showed a message, "late" when A's tool wrote
# Info.txt after B's read began (it must have been ended with its read); a cycle whose A
# had written before B began is counted apart (no overlap). Prints a line per failed cycle and
# the counts; exit status 0 when all are 0. Not part of scripts/test: a cycle costs five
# to ten seconds on the loaded machine.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cycles=${1:-300}
. "$root/bench/soak-station.sh"
soak_setup overlap-soak "${2:-build/windows}"

printf '%s\n' '@echo off' \
  'if exist detach.txt start "" /b station-sleep.exe --late read-delay.txt Info.txt info-source.txt' \
  'if exist detach.txt goto :eof' \
  'station-sleep.exe --late read-delay.txt Info.txt info-source.txt' | crlf >"$station/ReadSN.cmd"
printf '%s\n' '@echo off' 'set FLASH_ARGS=/serial="Serial Number: 000"' | crlf >"$station/FlashSerialNumber.cmd"
# device SERIAL MS
device() {
  printf 'UUID=4C4C4544-0054-5210-8056-C4C04F565632\r\nSerialNumber=%s\r\nModel=TK-100\r\n' "$1" \
    >"$station/info-source.txt"
  echo "$2" >"$station/read-delay.txt"
}
probe() { (cd "$station" && "$wine_run" "$bin/station-probe.exe" "$@" 2>/dev/null) | tr -d '\r'; }
mtime() { stat -c %.3Y "$station/QR.bmp" 2>/dev/null || echo 0; }
start_tarvik() {
  (cd "$station" && exec "$wine_run" "$bin/Tarvik.exe" >/dev/null 2>&1) &
  tarvik_pid=$!
}
geometry() {
  local line
  line=$(probe --wait 60000 dialog | grep '^preview ')
  [ -n "$line" ] || return 1
  eval "$(sed -E 's/^preview x=(-?[0-9]+) y=(-?[0-9]+) w=([0-9]+) h=([0-9]+)/px=\1 py=\2 pw=\3 ph=\4/' <<<"$line")"
}
await_dir() {
  for _ in $(seq 300); do [ -d "$station/$1" ] && return 0; sleep 0.05; done
  return 1
}

device START 0
start_tarvik
geometry || { echo "station-overlap-soak: the dialog did not show" >&2; exit 2; }
for _ in $(seq 100); do [ -f "$station/QR.bmp" ] && break; sleep 0.1; done
sleep 1

for _ in 1 2; do
  timeout 4h sh -c 'while :; do :; done' &
  busy_pids+=($!)
done

verdict() {
  if [ -z "$1" ]; then echo none; elif grep -qF "S/$expected#" <<<"$1" && ! grep -qF "S/$older#" <<<"$1"; then echo ok; else echo wrong; fi
}

schedules=(enter confirm second)
wrong=0 none=0 late=0 apart=0 wrong_zxing=0 none_zxing=0 start=$(date +%s)
declare -A per_schedule=()
for i in $(seq 1 "$cycles"); do
  kind=${schedules[$(( (i - 1) % 3 ))]}
  rm -rf "$station"/tool.* "$station"/wrote.*
  if (( i % 2 )); then : >"$station/detach.txt"; else rm -f "$station/detach.txt"; fi
  older=$(printf 'OLD%05d' "$i") expected=$(printf 'NEW%05d' "$i")
  delay_a=$((1500 + RANDOM % 1001)) delay_b=$((RANDOM % 1001))
  # A Tarvik.exe start takes seconds of its own under load: A's read must outlast it.
  [ "$kind" == second ] && delay_a=$((delay_a + 2500))
  device "$older" "$delay_a"
  before=$(mtime)
  probe enter "SN-A$i" >/dev/null
  a_started=$(date +%s%N)
  await_dir tool.1 || echo "cycle $i: A's tool did not start" >&2
  device "$expected" "$delay_b"
  case $kind in
    enter) probe enter "SN-B$i" >/dev/null ;;
    confirm) probe confirm "SN-B$i" >/dev/null ;;
    second)
      older_pid=$tarvik_pid
      start_tarvik
      for _ in $(seq 300); do kill -0 "$older_pid" 2>/dev/null || break; sleep 0.05; done
      wait "$older_pid" 2>/dev/null
      # From here on only the newer one's Show counts.
      before=$(mtime)
      geometry || echo "cycle $i: the newer dialog did not show" >&2
      ;;
  esac
  # A's tool had not written when B's read began: the reads did overlap.
  overlapped=1
  [ -d "$station/wrote.1" ] && overlapped=0
  shown=0
  for _ in $(seq 400); do  # up to 20 s
    [ "$(mtime)" != "$before" ] && { shown=1; break; }
    sleep 0.05
  done
  sleep 0.3
  import -window root "$work/screen.png" &&
    convert "$work/screen.png" -crop "${pw}x${ph}+${px}+${py}" +repage -bordercolor white -border 24 "$work/cycle.png"
  zbar=$(zbarimg --raw -q "$work/cycle.png" 2>/dev/null)
  zxing=$("$read_zxing" "$work/cycle.png" 2>/dev/null | sed '$d')
  boxes=0
  if [ $shown -eq 0 ]; then
    boxes=$(probe boxes | grep -c '^box ')
    [ "$boxes" -gt 0 ] && probe close-boxes >/dev/null
  fi
  # Past A's time: had its tool outlived its read, it would have written by now.
  left_ms=$(( delay_a + 700 - ($(date +%s%N) - a_started) / 1000000 ))
  [ "$left_ms" -gt 0 ] && sleep "$(awk -v m="$left_ms" 'BEGIN { printf "%.3f", m / 1000 }')"
  a=$(verdict "$zbar") b=$(verdict "$zxing") wrote_late=0
  [ $overlapped -eq 1 ] && [ -d "$station/wrote.1" ] && wrote_late=1
  [ $overlapped -eq 0 ] && apart=$((apart + 1))
  [ $shown -eq 1 ] && [ "$boxes" -eq 0 ] || { [ "$a" == ok ] && a=none; [ "$b" == ok ] && b=none; }
  case $a in wrong) wrong=$((wrong + 1)) ;; none) none=$((none + 1)) ;; esac
  case $b in wrong) wrong_zxing=$((wrong_zxing + 1)) ;; none) none_zxing=$((none_zxing + 1)) ;; esac
  late=$((late + wrote_late))
  per_schedule[$kind]=$(( ${per_schedule[$kind]:-0} + 1 ))
  if [ "$a" != ok ] || [ "$b" != ok ] || [ $wrote_late -eq 1 ]; then
    echo "cycle $i ($kind, detached=$((i % 2))): zbarimg $a, zxing-cpp $b, late=$wrote_late (shown=$shown boxes=$boxes A=$delay_a ms B=$delay_b ms)"
  fi
  (( i % 25 == 0 )) && echo "... $i cycles, $(( $(date +%s) - start )) s" >&2
done

probe close >/dev/null
echo "cycles=$cycles seconds=$(( $(date +%s) - start )) busy_loops=2 enter=${per_schedule[enter]:-0} confirm=${per_schedule[confirm]:-0} second=${per_schedule[second]:-0}"
echo "zbarimg:   wrong=$wrong none=$none"
echo "zxing-cpp: wrong=$wrong_zxing none=$none_zxing"
echo "late writes of an ended read: $late (cycles whose A had written before B began: $apart)"
[ $((wrong + none + wrong_zxing + none_zxing + late)) -eq 0 ]
