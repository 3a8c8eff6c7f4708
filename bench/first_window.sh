#!/bin/sh
# Times the launcher's start to its first window shown (six edition plug-ins in Apps/, a local
# demo service behind every URL) against a minimal Qt Widgets program showing one window,
# painting by raster as the launcher does (the same window through Qt's default, which loads
# the OpenGL stack, is printed beside it, unmatched).
#
#   bench/first_window.sh [BUILD_DIR]      (default: build; figures need a Release build)
#
# Environment: RUNS (starts of each, default 11). Ends with the figure for bench/report.sh, with
# the 1-minute load averages at its start and its end:
#   figure: name=first_window project=<ms> reference=<ms> ratio=<launcher / raster window> load=<A-B>
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${1:-build}
BENCH="$BUILD_DIR/bench/kestavorn_bench_first_window"
[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_first_window" >&2; exit 2; }
. "$ROOT/bench/launcher_env.sh"
. "$ROOT/bench/load.sh"

launcher_home
start_service
echo "$(find -L "$KESTAVORN_HOME/Apps" -maxdepth 1 -name 'libPlay_*.so' | wc -l) edition plug-ins in Apps/"
KESTAVORN_BENCH_WINDOWS=1 with_load on_display "$BENCH" --launcher "$LAUNCHER" --runs "${RUNS:-11}"
