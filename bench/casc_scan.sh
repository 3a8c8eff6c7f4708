#!/bin/sh
# Times the CASC archive scan of a generated local storage against its floors (sequential read;
# the least work per entry, read + inflate + MD5, run on the scan's pool as the scan runs) at two
# storage sizes, so that the scan's memory beyond the encoding and index maps can be seen not to
# grow with the storage. One entry of the storage is damaged (a byte of a stored chunk flipped,
# which only its MD5 shows): the scan and the read + inflate + MD5 floor must each go through
# every entry and report that one as damaged and no other, or the run fails. The storage is
# generated in a temporary folder and removed at the end.
#
#   bench/casc_scan.sh [BUILD_DIR]      (default: build; figures need a Release build:
#                                        cmake -DCMAKE_BUILD_TYPE=Release, target kestavorn_bench_casc_scan)
#
# Environment: SIZES (MiB of archives, default "256 1024"), ARCHIVES (default: four per core of
# the machine), RUNS (default 3). The wall-clock ratio needs the machine's cores free; the ratio
# by processor time does not. Each size ends with the figure for bench/report.sh, with the
# 1-minute load averages at that size's start and at its end:
#   figure: name=casc_scan project=<scan s> reference=<floor s> ratio=<floor / scan> load=<A-B>
set -eu

BUILD_DIR=${1:-build}
BENCH="$BUILD_DIR/bench/kestavorn_bench_casc_scan"
[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_casc_scan" >&2; exit 2; }
. "$(cd "$(dirname "$0")" && pwd)/load.sh"

for mib in ${SIZES:-256 1024}; do
    echo "== $mib MiB"
    with_load env QT_QPA_PLATFORM=offscreen "$BENCH" --mib "$mib" ${ARCHIVES:+--archives "$ARCHIVES"} --runs "${RUNS:-3}"
done
