#!/usr/bin/env bash
# Peak memory and time of tarvik-label on the largest hostile inputs: a 60 MiB Info.txt
# in one line (read whole: the most is 64 MiB), a 1 GiB one and a named 400 MB one
# without a line end (refused from their size), a 1 GiB Info.txt that is one line
# and then a hole of NULs (refused too), a million
# empty or reportable lines, an 8 MiB flashing script with its token at the very end,
# a script of 20,000 tokens and a serial number of 100 KiB; for decode, strips of
# 100,000 x 1 and 1 x 100,000 pixels, the largest picture it takes and one full of
# finder patterns; standard input without end. The tests check what these give
# (tests/Hostile_test.cpp, tests/DecodeLimits_test.cpp, tests/CliTerminal_test.cpp);
# this only measures, with /usr/bin/time -v.
#
# Usage: bench/hostile-inputs.sh [BUILD_DIR]   (default build/linux; builds tarvik-label)
# Needs about 2 GiB of free disk in TMPDIR and 3 GiB of memory.
set -euo pipefail
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
# shellcheck source=bench/label-bench.sh
source "$(dirname "$0")/label-bench.sh"

# Each case gets a folder of its own: CASE_NAME/ with Info.txt or FlashSerialNumber.cmd.
make_case() { mkdir -p "$work/$1"; echo "$work/$1"; }

d=$(make_case line-60m)
{ printf 'k='; head -c $(( (60 << 20) - 2 )) /dev/zero | tr '\0' 'a'; } > "$d/Info.txt"
d=$(make_case line-1g)
{ printf 'k='; head -c $(( (1 << 30) - 2 )) /dev/zero | tr '\0' 'a'; } > "$d/Info.txt"
d=$(make_case line-400m-named)
{ printf 'k='; head -c 400000000 /dev/zero | tr '\0' 'a'; } > "$d/long.txt"
d=$(make_case sparse-1g)
printf 'UUID=1\n' > "$d/Info.txt"
truncate -s 1G "$d/Info.txt"
d=$(make_case empty-lines-1m)
head -c 1000000 /dev/zero | tr '\0' '\n' > "$d/Info.txt"
d=$(make_case lines-1m)
repeat 'SerialNumber=SN0123456789\n' 1000000 > "$d/Info.txt"
d=$(make_case script-8m)
{ repeat 'echo filler line without the marker "quoted" = x\r\n' 170000
  printf '="Serial Number: 123"'; } > "$d/FlashSerialNumber.cmd"
d=$(make_case tokens-20k)
repeat 'set A="Serial Number: 123"\r\n' 20000 > "$d/FlashSerialNumber.cmd"
d=$(make_case serial-100k)
printf 'flash SN="Serial Number: 123" /v\r\n' > "$d/FlashSerialNumber.cmd"
serial_100k=$(head -c 102400 /dev/zero | tr '\0' '7')
d=$(make_case pictures)
python3 - "$d" <<'PY'
import struct, sys
def bmp(name, width, height, bits, row):
    stride = (width * bits // 8 + 3) // 4 * 4
    table = b"".join(bytes((i, i, i, 0)) for i in range(256)) if bits == 8 else b""
    pixels = b"".join(row(y).ljust(stride, b"\0") for y in range(height))
    offset = 54 + len(table)
    with open(sys.argv[1] + "/" + name, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) +
                struct.pack("<IiiHHIIiiII", 40, width, -height, 1, bits, 0, len(pixels),
                            3780, 3780, 256 if bits == 8 else 0, 0) + table + pixels)
bmp("wide.bmp", 100000, 1, 24, lambda y: b"\xff" * 300000)
bmp("thin.bmp", 1, 100000, 24, lambda y: b"\xff" * 3)
bmp("largest.bmp", 4096, 4096, 32, lambda y: b"\xff" * 16384)
finder = ["1111111", "1000001", "1011101", "1011101", "1011101", "1000001", "1111111"]
rows = [bytes(0 if y < 7 and x < 7 and finder[y][x] == "1" else 255 for x in range(8)) * 256
        for y in range(8)]
bmp("finders.bmp", 2048, 2048, 8, lambda y: rows[y % 8])
PY

printf '%-40s %6s %9s %12s\n' "case" "exit" "seconds" "peak RSS MB"
measure() {
  local name=$1; shift
  local out="$work/time.txt" status=0
  /usr/bin/time -v -o "$out" "$@" >/dev/null 2>"$work/stderr.txt" || status=$?
  local rss seconds
  rss=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$out")
  seconds=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out")
  # The tool's own status: /usr/bin/time passes it on.
  printf '%-40s %6s %9s %12s\n' "$name" "$status" "$seconds" "$(( rss / 1024 ))"
}

measure "payload, 60 MiB in one line" "$bin" -C "$work/line-60m" --codepage 936 payload
measure "show, 60 MiB in one line (too long)" "$bin" -C "$work/line-60m" --codepage 936 show
measure "payload, 1 GiB in one line (refused)" "$bin" -C "$work/line-1g" --codepage 936 payload
measure "payload --info, 400 MB in one line (refused)" "$bin" -C "$work/line-400m-named" payload -i long.txt
measure "preview --info, 400 MB in one line (refused)" "$bin" -C "$work/line-400m-named" preview -i long.txt
measure "payload, 1 GiB sparse after one line (refused)" "$bin" -C "$work/sparse-1g" --codepage 936 payload
measure "payload, a million empty lines" "$bin" -C "$work/empty-lines-1m" --codepage 936 payload
measure "payload, a million reportable lines" "$bin" -C "$work/lines-1m" --codepage 936 payload
measure "patch, 8 MiB script, token at the end" "$bin" -C "$work/script-8m" --codepage 936 patch 4567
measure "patch, 20,000 tokens" "$bin" -C "$work/tokens-20k" --codepage 936 patch 4567
measure "patch, serial number of 100 KiB (refused)" "$bin" -C "$work/serial-100k" --codepage 936 patch "$serial_100k"
measure "decode, 100,000 x 1 pixels" "$bin" -C "$work/pictures" decode wide.bmp
measure "decode, 1 x 100,000 pixels" "$bin" -C "$work/pictures" decode thin.bmp
measure "decode, 4,096 x 4,096, 32 bits" "$bin" -C "$work/pictures" decode largest.bmp
measure "decode, 65,536 finder patterns (given up)" "$bin" -C "$work/pictures" decode finders.bmp
truncate -s 120M "$work/pictures/wide.bmp"
python3 - "$work/pictures/wide.bmp" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:  # a header claiming 8,000 x 8,000 pixels
    f.seek(18)
    f.write(struct.pack("<ii", 8000, -8000))
PY
measure "decode, 120 MiB claiming 8,000 x 8,000" "$bin" -C "$work/pictures" decode wide.bmp
measure "payload, endless standard input (yes)" bash -c "yes UUID=1 | \"\$0\" payload -i -" "$bin"
measure "payload, endless lines without '=' (yes)" bash -c "yes | \"\$0\" payload -i -" "$bin"
