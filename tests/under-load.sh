#!/usr/bin/env bash
# under-load.sh CMD [ARG...]: run a command slowed about fourfold, as on a busy shared machine.
# It runs at nice 10 beside two busy loops a core, which end with it. A test that passes here and
# fails there waits a fixed time for something that must have happened: make it wait for the
# condition instead. Example, from the build folder:
#   ../tests/under-load.sh ctest --parallel 8 -R SprinkleForms
set -u
[ $# -gt 0 ] || { echo "usage: under-load.sh CMD [ARG...]" >&2; exit 2; }
pids=()
for _ in $(seq $(( 2 * $(nproc) ))); do ( while :; do :; done ) & pids+=($!); done
trap 'kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null' EXIT
nice -n 10 "$@"
