#!/bin/sh
# Times the storage repair of an ordinary pass (the list loaded, then one ranged download per
# listed entry from a content host on 127.0.0.1, the check before each write, the write and its
# read back) of 1,000 damaged entries in a generated storage of 60,000 records, 20,000 of them
# loose entries whose keys the CDN indices do not know, against the same repair by the engine
# of a reference tree (default: commit 5dcbcb3, whose look back before a write stops at the
# first header that ends before the range). The damaged entries are spread over the storage, in
# turn a byte of the chunk flipped, the header zeroed, and a byte of the chunk flipped behind an
# entry whose header is zeroed, which nothing lists. Both sides are built from this tree's
# benchmark program and test kit (which writes the storage); only the engine differs. RUNS
# pairs of processes alternate the two sides over one storage, neither always first; each
# process repairs once untimed, puts the damage back and repairs again, timed.
# The figure is the median time, with the 1-minute load averages at the start and at the end:
#   figure: name=casc_repair project=<ms> reference=<ms> ratio=<project / reference> load=<A-B>
#
#   bench/casc_repair.sh [BUILD_DIR]     (default: build; figures need a Release build:
#                                         cmake -DCMAKE_BUILD_TYPE=Release, target kestavorn_bench_casc_repair)
#
# Environment: RUNS (pairs, default 7); REFERENCE_BUILD (a build folder whose
# bench/kestavorn_bench_casc_repair was built from the reference tree; default: this script
# builds it into BUILD_DIR/casc-COMMIT-reference/build from REFERENCE_COMMIT, default 5dcbcb3,
# taken with git archive from this repository, see casc_compare.sh; that needs git and what
# scripts/build.sh needs); JOBS (build jobs, default one per usable core); RECORDS, LOOSE and
# DAMAGED (default 60000, 20000 and 1000); WORK_DIR (default: a new temporary folder, removed at
# the end).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${RUNS:-7}
DAMAGED=${DAMAGED:-1000}
. "$ROOT/bench/casc_compare.sh"
casc_sides kestavorn_bench_casc_repair "${REFERENCE_COMMIT:-5dcbcb3}"

generate_storage ", $DAMAGED damaged" --damaged "$DAMAGED"

# side NAME PROGRAM: one timed repair, noted in the times file. A repair that does not end whole
# with every listed entry repaired did not do the work: the run fails.
side() {
    note_side "$1" "$2" repair "repaired=$DAMAGED" "the repair did not repair the $DAMAGED entries listed"
}
alternate_sides "$RUNS" side "$BENCH" "$REFERENCE"

load="$LOAD_START-$(cut -d' ' -f1 /proc/loadavg)"
# The repairing thread's processor time, which the machine's other load does not stretch.
echo "processor time of the repair (median): project $(median_of "$TIMES" project cpu) ms, reference $(median_of "$TIMES" reference cpu) ms"
project=$(median_of "$TIMES" project time)
reference=$(median_of "$TIMES" reference time)
echo "figure: name=casc_repair project=${project}ms reference=${reference}ms ratio=$(ratio "$project" "$reference") load=$load"
