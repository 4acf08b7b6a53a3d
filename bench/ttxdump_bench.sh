#!/usr/bin/env bash
# ttxdump against a plain read of the same file, best of five each: an hour
# of broadcast (the French sample a hundred times over, kept in $TMPDIR),
# then a gigabyte (the hour 28 times over, made for the run and deleted),
# with the peak resident set of each.
#   bench/ttxdump_bench.sh [build/native]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
ttxdump=$build/bin/ttxdump
tmp=${TMPDIR:-/tmp}
hour=$tmp/orvane-bench-big.ts
gigabyte=$tmp/orvane-bench-1g.ts
[ -x "$ttxdump" ] || { echo "no $ttxdump: build first (./test or cmake --build build/native)" >&2; exit 1; }
if [ ! -s "$hour" ]; then
  for _ in $(seq 100); do cat "$root/tests/data/samples/arte-fr.ts"; done >"$hour"
fi
trap 'rm -f "$gigabyte"' EXIT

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
peak() {  # peak resident set in KB of "$@"
  if [ -x /usr/bin/time ]; then /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; else echo "? (no /usr/bin/time)"; fi
}
rate() { awk -v b="$1" -v ms="$2" 'BEGIN { printf "%.0f MB/s", (ms > 0 ? b / ms / 1000 : 0) }'; }

measure() {  # label file
  local label=$1 file=$2 size read_ms dump_ms srt_ms
  size=$(stat -c %s "$file")
  cat "$file" >/dev/null  # in the page cache for both
  read_ms=$(best cat "$file")
  dump_ms=$(best "$ttxdump" "$file" -o /dev/null)
  srt_ms=$(best "$ttxdump" --srt 889 "$file" -o /dev/null)
  echo "$label: $size bytes"
  echo "  plain read (cat):    ${read_ms} ms, $(rate "$size" "$read_ms")"
  echo "  ttxdump, every page: ${dump_ms} ms, $(rate "$size" "$dump_ms"), peak resident $(peak "$ttxdump" "$file" -o /dev/null) KB"
  echo "  ttxdump --srt 889:   ${srt_ms} ms, $(rate "$size" "$srt_ms"), peak resident $(peak "$ttxdump" --srt 889 "$file" -o /dev/null) KB"
  awk -v r="$read_ms" -v d="$dump_ms" -v s="$srt_ms" \
    'BEGIN { if (d > 0 && s > 0) printf "  ratio (plain read time / ttxdump time): %.2f every page, %.2f --srt\n", r / d, r / s }'
}

measure "an hour" "$hour"
for _ in $(seq 28); do cat "$hour"; done >"$gigabyte"
measure "a gigabyte" "$gigabyte"
