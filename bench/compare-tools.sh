#!/usr/bin/env bash
# Times tarvik-label against the everyday tools it must beat:
#   payload on a 32 MiB Info.txt   vs  grep -a -v MACAddress (both writing to a file)
#   payload on 32 MiB of short lines, a third of the bytes double-byte characters of
#     code page 936, values full of U, S and M   vs  grep -a -v MACAddress
#   show on the demo station's Info.txt  vs  qrencode -l H -s 8 -m 0 -o x.png
#   show for a version-40 symbol   vs  qrencode -l H -s 8 -m 0 -o x.png
# and the peak memory of payload on a 60 MiB Info.txt (/usr/bin/time -v), near the
# 64 MiB that tarvik-label reads at most.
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

# Lines of 40 to 50 bytes, every eighth a MAC, up to $2 mebibytes.
big_info() {
  python3 - "$1" "$2" <<'PY'
import sys, os
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
limit = int(sys.argv[2]) << 20
with open(sys.argv[1], 'wb') as f:
    size, i = 0, 0
    while True:
        if i % 8 == 7:
            line = b'MACAddress=00-1A-2B-3C-%02X-%02X\r\n' % (i & 255, (i >> 8) & 255)
        else:
            line = b'Key%07u=Device information UUID-%08X value\r\n' % (i, (i * 2654435761) & 0xFFFFFFFF)
        if size + len(line) > limit:
            break
        f.write(line); size += len(line); i += 1
PY
}
big_info "$work/big/Info.txt" 32
big_info "$work/big60/Info.txt" 60
# Short lines (20 to 30 bytes) as a Chinese station's read script might write them:
# a third of the bytes are GBK characters, the values hold many U, S and M letters
# (each a possible start of UUID, SerialNumber or MACAddress), every tenth line a MAC.
python3 - "$work/cjk/Info.txt" <<'PY'
import os, random, sys
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
rng = random.Random(14)
hanzi = [bytes([0xB0 + rng.randrange(0x40), 0xA1 + rng.randrange(0x5E)]) for _ in range(2000)]
letters = b'UUSSMMUSMUSM012'
keys = [b'UUID', b'SN', b'Model', b'SMU', b'Name', b'MUS']
out = bytearray()
i = 0
while len(out) < 32 << 20:
    if i % 10 == 9:
        line = b'MACAddress=00-1A-%02X-%02X\r\n' % (i & 255, (i >> 8) & 255)
    else:
        key = rng.choice(keys)
        body = b''.join(rng.choice(hanzi) for _ in range(rng.randint(3, 5)))
        rest = rng.randint(20, 30) - len(key) - 1 - len(body) - 2
        line = key + b'=' + body + bytes(rng.choice(letters) for _ in range(max(rest, 1))) + b'\r\n'
    out += line
    i += 1
del out[out.rfind(b'\n', 0, 32 << 20) + 1:]
open(sys.argv[1], 'wb').write(out)
PY
# The demo station's Info.txt, as station/demo/ReadSN.cmd writes it (echo ends lines
# with CR LF).
mkdir -p "$work/demo"
printf '%s\r\n' UUID=4C4C4544-0054-5210-8056-C4C04F565632 SerialNumber=TRV2024A00001 \
  MACAddress=00-1A-2B-3C-4D-5E 'Manufacturer=Tarvik Demo Works' Model=TK-100 Firmware=1.0.7 \
  BoardRevision=C > "$work/demo/Info.txt"
"$bin" -C "$work/demo" payload > "$work/demo/payload.bin"
mkdir -p "$work/v40"
printf 'k=%s' "$(head -c 1264 /dev/zero | tr '\0' 'a')" > "$work/v40/Info.txt"
"$bin" -C "$work/v40" payload > "$work/v40/payload.bin"

hyperfine --warmup 2 --runs 10 --export-json "$work/payload.json" \
  "$bin -C $work/big --codepage 1252 payload > $work/out-tarvik.txt" \
  "grep -a -v MACAddress $work/big/Info.txt > $work/out-grep.txt"
hyperfine --warmup 2 --runs 10 --export-json "$work/payload-cjk.json" \
  "$bin -C $work/cjk --codepage 936 payload > $work/out-tarvik.txt" \
  "grep -a -v MACAddress $work/cjk/Info.txt > $work/out-grep.txt"
sync
# The station's everyday case: a few lines, a version-11 symbol. Without a shell (-N),
# so that only the two programs' own start-up and work are timed.
hyperfine -N --warmup 5 --runs 200 --export-json "$work/show-demo.json" \
  "$bin -C $work/demo show" \
  "qrencode -l H -s 8 -m 0 -o $work/x.png -r $work/demo/payload.bin"
# The first pairs leave over 100 MB of output for the kernel to write back; flushed now,
# so that its writeback does not land on the timed runs of the second pair.
sync
# A hundred runs: on a virtual machine a write of 6 MB now and then stalls for tens of
# milliseconds, which moves the mean of a few runs but not the median.
hyperfine --warmup 3 --runs 100 --export-json "$work/show.json" \
  "$bin -C $work/v40 show 2>/dev/null" \
  "qrencode -l H -s 8 -m 0 -o $work/x.png < $work/v40/payload.bin"

/usr/bin/time -v "$bin" -C "$work/big60" --codepage 1252 payload 2>"$work/time60.txt" >/dev/null

echo "Medians:"
python3 - "$work/payload.json" "$work/payload-cjk.json" "$work/show-demo.json" "$work/show.json" <<'PY'
import json, statistics, sys
for path in sys.argv[1:]:
    for result in json.load(open(path))['results']:
        print('  %8.2f ms  %s' % (statistics.median(result['times']) * 1e3, result['command']))
PY
echo "Peak memory of payload on a 60 MiB Info.txt:"
sed -n 's/^\tMaximum resident set size (kbytes): /  KiB: /p' "$work/time60.txt"
