#!/bin/sh
# One install of an edition of many small files by the engine (by default 100,000 files of 4 KiB,
# from the test kit's update and content hosts on 127.0.0.1, run in a process of their own): its
# time a file and the peak resident memory of the engine's process. Then the peak memory of
# reading a build manifest of such files just under the bound an edition reads (64 MiB).
# Run by hand; no figure of bench/report.sh.
#
#   bench/many_files.sh [BUILD_DIR]      (default: build; figures need a Release build)
#
# Environment: FILES (the edition's number of files), SIZE (bytes a file). Each part prints the
# 1-minute load averages at its start and its end.
set -eu

BUILD_DIR=${1:-build}
BENCH="$BUILD_DIR/bench/kestavorn_bench_many_files"
[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_many_files" >&2; exit 2; }

load() { cut -d' ' -f1 /proc/loadavg; }

# The engine logs every file it fetches; only the figures are wanted here.
start=$(load)
"$BENCH" --files "${FILES:-100000}" --size "${SIZE:-4096}" 2>/dev/null
echo "load=$start-$(load)"
start=$(load)
"$BENCH" --parse 2>/dev/null
echo "load=$start-$(load)"
