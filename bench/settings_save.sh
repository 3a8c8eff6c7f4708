#!/bin/sh
# Times a save of one change of the launcher's settings file ("Launcher.ini", a signed-in
# player's, 16 keys): a new sign-in token set and saved, as the host services save after every
# write, against the same save by the settings object of a reference tree (default: commit
# d3599e3, the last whose settings object was Qt's own QSettings saving the file itself). Both
# sides are built from this tree's benchmark program; only the settings object differs. RUNS
# pairs of processes alternate the two sides in one working folder on the disk (WORK_DIR: the
# flushes count, so it must not be a tmpfs for a figure that means something), neither always
# first; each process saves once untimed, then SAVES times (default 200), and prints the median
# time of its saves. The figure is the median of the project's medians over the reference's,
# with the 1-minute load averages at the start and at the end:
#   figure: name=settings_save project=<us> reference=<us> ratio=<project / reference> load=<A-B>
#
#   bench/settings_save.sh [BUILD_DIR]   (default: build; figures need a Release build:
#                                         cmake -DCMAKE_BUILD_TYPE=Release, target kestavorn_bench_settings_save)
#
# Environment: RUNS (pairs, default 7); SAVES (default 200); REFERENCE_BUILD (a build folder
# whose bench/kestavorn_bench_settings_save was built from the reference tree; default: this
# script builds it into BUILD_DIR/settings-save-reference/ from REFERENCE_COMMIT, default
# d3599e3, taken with git archive from this repository; that needs git and what
# scripts/build.sh needs); JOBS (build jobs, default one per usable core); WORK_DIR (default: a
# new folder in the temporary folder, removed at the end).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${RUNS:-7}
SAVES=${SAVES:-200}
BENCH="$BUILD_DIR/bench/kestavorn_bench_settings_save"
[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_settings_save" >&2; exit 2; }

. "$ROOT/bench/reference_tree.sh"
if [ -z "${REFERENCE_BUILD:-}" ]; then
    extract_reference settings-save "${REFERENCE_COMMIT:-d3599e3}" "the reference settings"
    take_into_reference bench/settings_save_bench.cpp bench/settings_save.cmake
    build_reference settings_save.cmake kestavorn_bench_settings_save
fi
reference_program kestavorn_bench_settings_save
use_work_dir home times

load_start=$(cut -d' ' -f1 /proc/loadavg)
echo "working folder on: $(df -T "$WORK_DIR" | awk 'NR == 2 { print $2 " (" $1 ")" }')"
: > "$WORK_DIR/times"
# side NAME PROGRAM: one process's saves in a fresh working folder, its median noted.
side() {
    rm -rf "$WORK_DIR/home"
    mkdir "$WORK_DIR/home"
    line=$("$2" --dir "$WORK_DIR/home" --saves "$SAVES" | grep '^save: ')
    echo "$1 $line"
    echo "$1 $line" >> "$WORK_DIR/times"
}
alternate_sides "$RUNS" side "$BENCH" "$REFERENCE"

project=$(median_of "$WORK_DIR/times" project median_us)
reference=$(median_of "$WORK_DIR/times" reference median_us)
echo "figure: name=settings_save project=${project}us reference=${reference}us ratio=$(ratio "$project" "$reference") load=$load_start-$(cut -d' ' -f1 /proc/loadavg)"
