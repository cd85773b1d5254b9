#!/usr/bin/env bash
# Times tarvik-label against the everyday tools it must beat:
#   payload on a 64 MiB Info.txt   vs  grep -a -v MACAddress (both writing to a file)
#   show for a version-40 symbol   vs  qrencode -l H -s 8 -m 0 -o x.png
# Usage: bench/compare-tools.sh [BUILD_DIR]   (default build/linux)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/linux}")/bin/tarvik-label
# In the build tree, not /tmp: a station writes QR.bmp to a folder on its disk, and /tmp
# is RAM (tmpfs) on some machines, where writing 6 MB costs differently.
mkdir -p build
work=$(mktemp -d "$PWD/build/compare-tools.XXXXXX")
trap 'rm -rf "$work"' EXIT
# hyperfine times the commands; installed from Debian when missing, quiet once it is there.
if ! command -v hyperfine >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "compare-tools: installing hyperfine" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends hyperfine >/dev/null
fi

python3 - "$work/big/Info.txt" <<'PY'
import sys, os
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
with open(sys.argv[1], 'wb') as f:
    size, i = 0, 0
    while size < 64 << 20:
        if i % 8 == 7:
            line = b'MACAddress=00-1A-2B-3C-%02X-%02X\r\n' % (i & 255, (i >> 8) & 255)
        else:
            line = b'Key%07u=Device information UUID-%08X value\r\n' % (i, (i * 2654435761) & 0xFFFFFFFF)
        f.write(line); size += len(line); i += 1
PY
mkdir -p "$work/v40"
printf 'k=%s' "$(head -c 1264 /dev/zero | tr '\0' 'a')" > "$work/v40/Info.txt"
"$bin" -C "$work/v40" payload > "$work/v40/payload.bin"

hyperfine --warmup 2 --runs 10 --export-json "$work/payload.json" \
  "$bin -C $work/big --codepage 1252 payload > $work/out-tarvik.txt" \
  "grep -a -v MACAddress $work/big/Info.txt > $work/out-grep.txt"
# The first pair leaves over 100 MB of output for the kernel to write back; flushed now,
# so that its writeback does not land on the timed runs of the second pair.
sync
# A hundred runs: on a virtual machine a write of 6 MB now and then stalls for tens of
# milliseconds, which moves the mean of a few runs but not the median.
hyperfine --warmup 3 --runs 100 --export-json "$work/show.json" \
  "$bin -C $work/v40 show 2>/dev/null" \
  "qrencode -l H -s 8 -m 0 -o $work/x.png < $work/v40/payload.bin"

echo "Medians:"
python3 - "$work/payload.json" "$work/show.json" <<'PY'
import json, statistics, sys
for path in sys.argv[1:]:
    for result in json.load(open(path))['results']:
        print('  %8.2f ms  %s' % (statistics.median(result['times']) * 1e3, result['command']))
PY
