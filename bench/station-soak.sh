#!/usr/bin/env bash
# Station cycles on a busy machine: how often the screen shows a wrong symbol, or none.
#
# Usage: bench/station-soak.sh [CYCLES] [BUILD_DIR]   (default 500, build/windows; built first)
#
# Tarvik.exe runs under Wine in a station folder on a virtual display of its own, while
# two busy loops (one a core, ended with the run) keep the machine loaded. Each cycle
# lays out a new device's Info.txt source, with a serial number of its own, presses
# Enter in the serial-number edit (station-probe), waits for the Show action (QR.bmp
# replaced) and reads the preview's area of the screen with zbarimg and zxing-cpp. The
# read script sleeps a random 0 to 1,000 ms before it writes Info.txt, so that on the
# loaded machine it often ends after the 500 ms delay that follows Enter: a Show action
# that did not wait for it would show the previous device.
#
# Per cycle: "wrong" when a decoder reads a symbol of another device, "none" when it
# reads nothing (or the Show action never came, or showed a message box). Prints a line
# per failed cycle and the counts at the end, and what Tarvik.journal holds of the run;
# exit status 0 when both counts are 0.
# Not part of scripts/test: a cycle costs two to eight seconds, most of it starting Wine
# programs on the loaded machine, so 500 cycles take half an hour to an hour; a shorter
# run (CYCLES) prints the same counts.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cycles=${1:-500}
. "$root/bench/soak-station.sh"
soak_setup soak "${2:-build/windows}"

printf '%s\n' '@echo off' 'station-sleep.exe read-delay.txt' \
  'type info-source.txt >Info.txt' | crlf >"$station/ReadSN.cmd"
printf '%s\n' '@echo off' 'set FLASH_ARGS=/serial="Serial Number: 000"' | crlf >"$station/FlashSerialNumber.cmd"
device() {
  printf 'UUID=4C4C4544-0054-5210-8056-%012d\r\nSerialNumber=SOAK%05d\r\nMACAddress=00-1A-2B-3C-4D-5E\r\nModel=TK-100\r\n' \
    "$1" "$1" >"$station/info-source.txt"
  echo $((RANDOM % 1001)) >"$station/read-delay.txt"
}
probe() { (cd "$station" && "$wine_run" "$bin/station-probe.exe" "$@" 2>/dev/null) | tr -d '\r'; }
mtime() { stat -c %.3Y "$station/QR.bmp" 2>/dev/null || echo 0; }

device 0
(cd "$station" && exec "$wine_run" "$bin/Tarvik.exe" >/dev/null 2>&1) &
tarvik_pid=$!
line=$(probe --wait 60000 dialog | grep '^preview ')
[ -n "$line" ] || { echo "station-soak: the dialog did not show" >&2; exit 2; }
eval "$(sed -E 's/^preview x=(-?[0-9]+) y=(-?[0-9]+) w=([0-9]+) h=([0-9]+)/px=\1 py=\2 pw=\3 ph=\4/' <<<"$line")"
for _ in $(seq 100); do [ -f "$station/QR.bmp" ] && break; sleep 0.1; done

# Both cores busy for the run (bounded, should the trap be missed).
for _ in 1 2; do
  timeout 4h sh -c 'while :; do :; done' &
  busy_pids+=($!)
done

# What a decoder's TEXT says of this cycle's device (serial number in $expected):
# ok, wrong or none.
verdict() {
  if [ -z "$1" ]; then echo none; elif grep -qF "$expected" <<<"$1"; then echo ok; else echo wrong; fi
}

wrong=0 none=0 wrong_zxing=0 none_zxing=0 start=$(date +%s)
for i in $(seq 1 "$cycles"); do
  device "$i"
  before=$(mtime)
  probe enter "SN-$i" >/dev/null
  shown=0
  for _ in $(seq 300); do  # up to 15 s: the delay, the script and the Show action
    [ "$(mtime)" != "$before" ] && { shown=1; break; }
    sleep 0.05
  done
  sleep 0.2  # QR.bmp is written just before it is drawn
  expected=$(printf 'S/SOAK%05d#' "$i")
  import -window root "$work/screen.png" &&
    convert "$work/screen.png" -crop "${pw}x${ph}+${px}+${py}" +repage -bordercolor white -border 24 "$work/cycle.png"
  zbar=$(zbarimg --raw -q "$work/cycle.png" 2>/dev/null)
  zxing=$("$read_zxing" "$work/cycle.png" 2>/dev/null | sed '$d')
  # A message box comes only from a Show action that did not write QR.bmp.
  boxes=0
  if [ $shown -eq 0 ]; then
    boxes=$(probe boxes | grep -c '^box ')
    [ "$boxes" -gt 0 ] && probe close-boxes >/dev/null
  fi
  a=$(verdict "$zbar") b=$(verdict "$zxing")
  [ $shown -eq 1 ] && [ "$boxes" -eq 0 ] || { [ "$a" == ok ] && a=none; [ "$b" == ok ] && b=none; }
  case $a in wrong) wrong=$((wrong + 1)) ;; none) none=$((none + 1)) ;; esac
  case $b in wrong) wrong_zxing=$((wrong_zxing + 1)) ;; none) none_zxing=$((none_zxing + 1)) ;; esac
  if [ "$a" != ok ] || [ "$b" != ok ]; then
    # patched=1: Tarvik took the Enter (the token holds this cycle's serial number).
    patched=0
    grep -q "Serial Number: SN-$i\"" "$station/FlashSerialNumber.cmd" && patched=1
    echo "cycle $i: zbarimg $a, zxing-cpp $b (shown=$shown boxes=$boxes patched=$patched delay=$(cat "$station/read-delay.txt") ms)"
  fi
  (( i % 50 == 0 )) && echo "... $i cycles, $(( $(date +%s) - start )) s" >&2
done

probe close >/dev/null
echo "cycles=$cycles seconds=$(( $(date +%s) - start )) busy_loops=2"
echo "zbarimg:   wrong=$wrong none=$none"
echo "zxing-cpp: wrong=$wrong_zxing none=$none_zxing"
# The journal kept through the run: a symbol line a cycle (and the start-up's), each with
# this cycle's device; no line lost or broken.
python3 - "$station/Tarvik.journal" "$cycles" <<'EOF'
import json, sys
lines, bad, lost, symbols = 0, 0, 0, set()
for raw in open(sys.argv[1], "rb").read().split(b"\n")[:-1]:
    lines += 1
    try:
        line = json.loads(raw.decode("utf-8"))
    except ValueError:
        bad += 1
        continue
    if line["event"] == "journal":
        lost += line["lost"]
    if line["event"] == "symbol" and "#S/SOAK" in line["payload"]:
        symbols.add(line["payload"].split("#S/SOAK")[1][:5])
shown = len(symbols - {"00000"})
print("journal:   lines=%d symbols=%d of %s cycles broken=%d lost=%d" % (lines, shown, sys.argv[2], bad, lost))
EOF
[ $((wrong + none + wrong_zxing + none_zxing)) -eq 0 ]
