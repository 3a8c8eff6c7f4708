#!/bin/sh
# Times the engine's install of a generated edition (by default 1 GiB in 200 files plus 2000
# files of 4 KiB, from the test kit's update and content hosts on 127.0.0.1) against fetching
# the same files alone, one after another (the hosts close each connection after its answer),
# and prints beside it the same work done plainly: every size asked, each file hashed as it
# arrives, flushed and renamed.
#
#   bench/install_edition.sh [BUILD_DIR]      (default: build; figures need a Release build)
#
# Environment: MIB, LARGE, SMALL (the edition's shape), RUNS (default 3). Ends with the figure
# for bench/report.sh:
#   figure: name=install project=<s> reference=<s> ratio=<install / fetch>
set -eu

BUILD_DIR=${1:-build}
BENCH="$BUILD_DIR/bench/kestavorn_bench_install"
[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_install" >&2; exit 2; }
# The engine logs every file it fetches; only the figures are wanted here.
"$BENCH" --mib "${MIB:-1024}" --large "${LARGE:-200}" --small "${SMALL:-2000}" --runs "${RUNS:-3}" 2>/dev/null
