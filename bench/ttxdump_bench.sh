#!/usr/bin/env bash
# ttxdump over an hour of broadcast (the French sample a hundred times over)
# against a plain read of the same file, best of five each.
#   bench/ttxdump_bench.sh [build/native]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
ttxdump=$build/bin/ttxdump
big=${TMPDIR:-/tmp}/orvane-bench-big.ts
[ -x "$ttxdump" ] || { echo "no $ttxdump: build first (./test or cmake --build build/native)" >&2; exit 1; }
if [ ! -s "$big" ]; then
  for _ in $(seq 100); do cat "$root/tests/data/samples/arte-fr.ts"; done >"$big"
fi
size=$(stat -c %s "$big")

best() {  # best wall time in ms of five runs of "$@"
  local best_ns=
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
    local took=$((end - start))
    if [ -z "$best_ns" ] || [ "$took" -lt "$best_ns" ]; then best_ns=$took; fi
  done
  echo $((best_ns / 1000000))
}

cat "$big" >/dev/null  # in the page cache for both
read_ms=$(best cat "$big")
dump_ms=$(best "$ttxdump" "$big" -o /dev/null)
srt_ms=$(best "$ttxdump" --srt 889 "$big" -o /dev/null)
peak_kb="? (no /usr/bin/time)"
if [ -x /usr/bin/time ]; then peak_kb=$(/usr/bin/time -f %M "$ttxdump" "$big" -o /dev/null 2>&1 >/dev/null | tail -n 1); fi
rate() { awk -v b="$size" -v ms="$1" 'BEGIN { printf "%.0f MB/s", (ms > 0 ? b / ms / 1000 : 0) }'; }
echo "file: $size bytes"
echo "plain read (cat):  ${read_ms} ms, $(rate "$read_ms")"
echo "ttxdump, every page: ${dump_ms} ms, $(rate "$dump_ms"), peak resident ${peak_kb} KB"
echo "ttxdump --srt 889: ${srt_ms} ms, $(rate "$srt_ms")"
awk -v r="$read_ms" -v d="$dump_ms" 'BEGIN { if (d > 0) printf "ratio (plain read time / ttxdump time): %.3f\n", r / d }'
