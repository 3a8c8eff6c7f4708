#!/bin/sh
# Times the local index read of an ordinary pass of the storage step (one damaged entry listed)
# over a generated storage whose records do not overlap one another, 60,000 records of which
# 20,000 are loose entries whose keys the CDN indices do not know, out of the page cache and in
# it, against the same read by the engine of a reference tree (default: commit 4ab70be, whose
# index judge reads no archive). Both sides are built from this tree's benchmark program and
# test kit (which writes the storage); only the engine differs. RUNS pairs of processes
# alternate the two sides over one storage, neither always first; each process reads the
# index once untimed, then once with the index files, archives and list dropped from the page
# cache (posix_fadvise; what mincore still finds resident is printed), then once with them in
# it.
# The figures are the medians, with the 1-minute load averages at the start and at the end:
#   figure: name=casc_index_read project=<ms> reference=<ms> ratio=<project / reference> load=<A-B>
#   figure: name=casc_index_read_cold project=<ms> reference=<ms> ratio=<project / reference> load=<A-B>
#
#   bench/casc_index.sh [BUILD_DIR]      (default: build; figures need a Release build:
#                                         cmake -DCMAKE_BUILD_TYPE=Release, target kestavorn_bench_casc_index)
#
# Environment: RUNS (pairs, default 7); REFERENCE_BUILD (a build folder whose
# bench/kestavorn_bench_casc_index was built from the reference tree; default: this script
# builds it into BUILD_DIR/casc-COMMIT-reference/build from REFERENCE_COMMIT, default 4ab70be,
# taken with git archive from this repository, see casc_compare.sh; that needs git and what
# scripts/build.sh needs); JOBS (build jobs, default one per usable core); RECORDS and LOOSE
# (default 60000 and 20000); WORK_DIR (default: a new temporary folder, removed at the end).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${RUNS:-7}
. "$ROOT/bench/casc_compare.sh"
casc_sides kestavorn_bench_casc_index "${REFERENCE_COMMIT:-4ab70be}"

generate_storage ""

# side NAME PROGRAM: one read out of the page cache and one in it, noted in the times file. A
# read that does not find the one entry listed did not do the work: the run fails.
side() {
    note_side "$1" "$2" read "loaded=1" "the listed entry was not loaded"
}
alternate_sides "$RUNS" side "$BENCH" "$REFERENCE"

load="$LOAD_START-$(cut -d' ' -f1 /proc/loadavg)"
echo "resident before the cold reads (median): project $(median_of "$TIMES" project resident)%, reference $(median_of "$TIMES" reference resident)%"
# The reading thread's processor time, which the machine's other load does not stretch.
for kind in warm cold; do
    echo "processor time of the $kind read (median): project $(median_of "$TIMES" project "${kind}_cpu") ms, reference $(median_of "$TIMES" reference "${kind}_cpu") ms"
done
for kind in warm cold; do
    project=$(median_of "$TIMES" project "$kind")
    reference=$(median_of "$TIMES" reference "$kind")
    name=casc_index_read
    [ "$kind" = cold ] && name=casc_index_read_cold
    echo "figure: name=$name project=${project}ms reference=${reference}ms ratio=$(ratio "$project" "$reference") load=$load"
done
