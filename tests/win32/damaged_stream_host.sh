#!/bin/sh
# mdapi-host.exe itself plays a damaged stream into OrvaneTTX.dll with the
# viewer open: a minute of every fault at once, then clean pages. It must
# play to the end and close normally, with the working set still bounded.
#   damaged_stream_host.sh BIN_DIR DESCRIPTION.ttx
set -u
bin=$1 description=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
run() { "$(dirname "$0")/../../cmake/wine-run" "$@"; }

cp "$description" "$work/stream.ttx"
(cd "$work" && run "$bin/ttxgen.exe" --errors 1e-2 --damage discontinuities,adaptation,truncated \
  --damage-for 60 --duration 75 --seed 3 stream.ttx -o damaged.ts) || { echo "ttxgen failed"; exit 1; }
output=$(cd "$work" && run "$bin/mdapi-host.exe" --quiet --speed 15 --once --command 40500 --quit-after 9 \
  "$bin/OrvaneTTX.dll" damaged.ts)
status=$?
echo "$output"
[ "$status" -eq 0 ] || { echo "the host ended with $status"; exit 1; }
echo "$output" | grep -q ", 1 loops" || { echo "the stream was not played to its end"; exit 1; }
# The stores are 80 MB of address space; only what is written becomes resident.
echo "$output" | awk '/^working set:/ { grown = $13 - $8; print "grown with the stream: " grown " KiB";
  exit !(grown < 96 * 1024) }'
