#!/usr/bin/env bash
# Times tarvik-label report over forty stations' collected journals against jq merely
# parsing the same files, and measures report's peak memory:
#   40 station folders, each a full Tarvik.journal and a full Tarvik.journal.1 (10 MiB
#   each, about 800 MB in all), of cycles as a station writes them
#   report --format=json journals/   vs   jq -c . on every file (output to /dev/null)
# Goal: report in less than half jq's time, with a peak resident set under 64 MiB.
# Usage: bench/report-vs-jq.sh [BUILD_DIR]   (default build/linux)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/linux}")/bin/tarvik-label
mkdir -p build
work=$(mktemp -d "$PWD/build/report-vs-jq.XXXXXX")
trap 'rm -rf "$work"' EXIT
for tool in hyperfine jq /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "report-vs-jq: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

# One station's two files, then copies renamed for each station.
python3 - "$work/template" <<'PY'
import json, os, sys
folder = sys.argv[1]
os.makedirs(folder)
most = 10 * 1024 * 1024
def lines(run, start):
    t = start
    def time():
        return '2027-01-%02dT%02d:%02d:%02d.%03d+08:00' % (1 + t // 86400 % 28, t // 3600 % 24, t // 60 % 60, t % 60, t * 7 % 1000)
    yield {"time": time(), "event": "start", "version": "1.0.0.1", "folder": "C:\\Tarvik",
           "process": 4242, "run": run, "station": "STATION"}
    cycle = 0
    while True:
        cycle += 1
        t += 40
        serial = "SN%08d" % (start + cycle)
        uuid = "%08X-1111-2222-3333-%012X" % (cycle, start)
        payload = "U/%s#S/%s#Model/TV-55 Q#Board/MB-3051\n\r" % (uuid, serial)
        yield {"time": time(), "event": "hand-over", "command": "confirm", "serialNumber": serial,
               "process": 77, "program": "C:\\MES\\mes.exe", "cycle": cycle}
        yield {"time": time(), "event": "patched", "serialNumber": serial, "cycle": cycle}
        yield {"time": time(), "event": "read-started", "process": 100 + cycle, "cycle": cycle}
        yield {"time": time(), "event": "flash-started", "process": 200 + cycle, "cycle": cycle}
        t += 1
        yield {"time": time(), "event": "read-ended", "process": 100 + cycle, "exitCode": 0, "ms": 840, "cycle": cycle}
        yield {"time": time(), "event": "symbol", "payload": payload, "version": 7, "cycle": cycle}
        t += 9
        code = 0 if cycle % 17 else 5
        yield {"time": time(), "event": "flash-ended", "process": 200 + cycle, "exitCode": code, "ms": 9100, "cycle": cycle}
        if code:
            yield {"time": time(), "event": "message", "text": "烧录失败，退出代码 %d" % code, "cycle": cycle}
        yield {"time": time(), "event": "cycle", "run": run, "cycle": cycle, "station": "STATION",
               "folder": "C:\\Tarvik", "version": "1.0.0.1", "trigger": "confirm",
               "serialNumber": serial, "uuid": uuid, "payload": payload, "flashExitCode": code,
               "verified": code == 0, "result": "verified" if code == 0 else "flash-failed", "ms": 10200}
for name, run, start in (("Tarvik.journal.1", "00112233445566aa", 0), ("Tarvik.journal", "00112233445566bb", 1000000)):
    with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
        size = 0
        for line in lines(run, start):
            text = json.dumps(line, ensure_ascii=False, separators=(",", ":")) + "\n"
            size += len(text.encode("utf-8"))
            if size > most:
                break
            f.write(text)
PY
for i in $(seq -w 1 40); do
  mkdir -p "$work/journals/PC$i/Tarvik"
  for f in Tarvik.journal.1 Tarvik.journal; do
    sed "s/STATION/PC$i/g" "$work/template/$f" >"$work/journals/PC$i/Tarvik/$f"
  done
done
rm -r "$work/template"
echo "report-vs-jq: $(find "$work/journals" -type f | wc -l) files, $(du -sb "$work/journals" | cut -f1) bytes" >&2

hyperfine --warmup 1 --runs 3 \
  -n report "$bin report --format=json $work/journals >/dev/null" \
  -n "jq -c ." "find $work/journals -type f -exec jq -c . {} + >/dev/null"

peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^\tMaximum resident set size (kbytes): //p'
}
echo "peak resident set, report:           $(peak "$bin" report --format=json "$work/journals") KiB"
echo "peak resident set, report --devices: $(peak "$bin" report --devices --format=csv "$work/journals") KiB"
