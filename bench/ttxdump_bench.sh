#!/usr/bin/env bash
# ttxdump against a plain read of the same file, best of fifteen runs each on
# an hour of broadcast (the French sample a hundred times over, kept in
# $TMPDIR: its plain read takes 10 ms, so a neighbour's burst counts whole
# milliseconds there), then best of five on a gigabyte (the hour 28 times
# over, made for the run and deleted),
# with the peak resident set of each. With several build folders (a build
# before a change and after it), their runs take turns with each other and
# with the plain read, so that a neighbour slowing the machine slows all.
#   bench/ttxdump_bench.sh [build/native [other/build ...]]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$root/build/native"
builds=("$@")
for build in "${builds[@]}"; do
  [ -x "$build/bin/ttxdump" ] || { echo "no $build/bin/ttxdump: build first (./test or cmake --build build/native)" >&2; exit 1; }
done
tmp=${TMPDIR:-/tmp}
hour=$tmp/orvane-bench-big.ts
gigabyte=$tmp/orvane-bench-1g.ts
if [ ! -s "$hour" ]; then
  for _ in $(seq 100); do cat "$root/tests/data/samples/arte-fr.ts"; done >"$hour"
fi
trap 'rm -f "$gigabyte"' EXIT

took_ns() {  # wall time in ns of one run of "$@"
  local start end
  start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
  echo $((end - start))
}
peak() {  # peak resident set in KB of "$@"
  if [ -x /usr/bin/time ]; then /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; else echo "? (no /usr/bin/time)"; fi
}
rate() { awk -v b="$1" -v ms="$2" 'BEGIN { printf "%.0f MB/s", (ms > 0 ? b / ms / 1000 : 0) }'; }

measure() {  # label file rounds
  local label=$1 file=$2 rounds=$3 size round i ns
  size=$(stat -c %s "$file")
  cat "$file" >/dev/null  # in the page cache for all
  # best[0] is the plain read; then every page and --srt 889 of each build.
  local -a best=()
  for round in $(seq "$rounds"); do
    local -a runs=("cat $file")
    for build in "${builds[@]}"; do
      runs+=("$build/bin/ttxdump $file -o /dev/null" "$build/bin/ttxdump --srt 889 $file -o /dev/null")
    done
    for i in "${!runs[@]}"; do
      # shellcheck disable=SC2086  # the run is words
      ns=$(took_ns ${runs[$i]})
      if [ -z "${best[$i]:-}" ] || [ "$ns" -lt "${best[$i]}" ]; then best[$i]=$ns; fi
    done
  done
  local read_ms=$((best[0] / 1000000))
  echo "$label: $size bytes"
  echo "  plain read (cat):    ${read_ms} ms, $(rate "$size" "$read_ms")"
  i=1
  for build in "${builds[@]}"; do
    local dump_ms=$((best[i] / 1000000)) srt_ms=$((best[i + 1] / 1000000))
    [ ${#builds[@]} -eq 1 ] || echo "  $build:"
    echo "  ttxdump, every page: ${dump_ms} ms, $(rate "$size" "$dump_ms"), peak resident $(peak "$build/bin/ttxdump" "$file" -o /dev/null) KB"
    echo "  ttxdump --srt 889:   ${srt_ms} ms, $(rate "$size" "$srt_ms"), peak resident $(peak "$build/bin/ttxdump" --srt 889 "$file" -o /dev/null) KB"
    awk -v r="$read_ms" -v d="$dump_ms" -v s="$srt_ms" \
      'BEGIN { if (d > 0 && s > 0) printf "  ratio (plain read time / ttxdump time): %.2f every page, %.2f --srt\n", r / d, r / s }'
    i=$((i + 2))
  done
}

measure "an hour" "$hour" 15
for _ in $(seq 28); do cat "$hour"; done >"$gigabyte"
measure "a gigabyte" "$gigabyte" 5
