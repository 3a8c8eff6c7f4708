#!/bin/sh
# Times the engine's install of two editions made only of small streamed files (by default
# 1,000 and 32,000 files of 4 KiB, from the test kit's update and content hosts on 127.0.0.1),
# alternating, and compares the time a file of the larger pass with that of the smaller one:
# a file should cost about as much in a long pass as in a short one.
#
#   bench/streamed_scale.sh [BUILD_DIR]      (default: build; figures need a Release build)
#
# Environment: FEW, MANY (the editions' numbers of files), SIZE (bytes a file), RUNS (timed
# runs of each, default 3). Ends with the figure for bench/report.sh, with the 1-minute load
# averages at its start and its end:
#   figure: name=streamed_scale project=<ms a file, many> reference=<ms a file, few> ratio=<many / few> load=<A-B>
set -eu

BUILD_DIR=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH="$BUILD_DIR/bench/kestavorn_bench_streamed_scale"
[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_streamed_scale" >&2; exit 2; }
. "$HERE/load.sh"

# The engine logs every file it fetches; only the figures are wanted here.
with_load "$BENCH" --few "${FEW:-1000}" --many "${MANY:-32000}" --size "${SIZE:-4096}" --runs "${RUNS:-3}" 2>/dev/null
