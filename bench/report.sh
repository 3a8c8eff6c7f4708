#!/bin/sh
# Builds the Release configuration the benchmarks need, runs every benchmark of bench/ (each
# alternates the project and its reference and takes medians), and prints one table: figure,
# project, reference, ratio, goal, and the 1-minute load averages at the start and at the end
# of the runs that gave the figure. Its last lines say, one per figure,
#   figure-name: ratio=X goal=Y met load=A-B   (or missed; "reported" for a figure without a
#                                               goal; "not measured" when a benchmark failed)
# For the figures whose name ends in _mib the number after "ratio=" is the project's own
# figure in MiB, which the goal bounds.
#
#   bench/report.sh                        (from the repository's root or anywhere)
#   taskset -c 0,1 bench/report.sh         (the same, pinned to two cores)
#
# Environment: BUILD_DIR (default: build-rel/ at the repository's root), JOBS (build jobs,
# default: one per usable core), RUNS (timed pairs per benchmark, default 5; the storage repair
# always runs 21, its pairs spread too widely below that), KEEP_LOGS=1 keeps
# each benchmark's full output in $BUILD_DIR/bench-logs/ (kept anyway when one fails).
# Needs what scripts/build.sh needs, plus curl, md5sum, taskset, GNU time and OpenSSL's headers
# (libssl-dev) for the C references, and git for the reference engines of the storage index
# read and repair and the reference settings object (bench/casc_index.sh, bench/casc_repair.sh
# and bench/settings_save.sh build them from earlier commits).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-rel}
JOBS=${JOBS:-$(nproc)}
RUNS=${RUNS:-5}
export RUNS
LOGS="$BUILD_DIR/bench-logs"

TARGETS="KestavornLauncher kestavorn_editions kestavorn_fake_service kestavorn_bench_verify
    kestavorn_bench_casc_scan kestavorn_bench_casc_index kestavorn_bench_casc_repair kestavorn_bench_download
    kestavorn_bench_first_window kestavorn_bench_install kestavorn_bench_streamed_scale kestavorn_bench_settings_save"

echo "== building the Release configuration into $BUILD_DIR"
LAUNCHER=
command -v ccache >/dev/null 2>&1 && LAUNCHER=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVORN_SANITIZE=OFF $LAUNCHER >/dev/null
# shellcheck disable=SC2086 # one word per target
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target $TARGETS >/dev/null

mkdir -p "$LOGS"
FIGURES="$LOGS/figures"
: > "$FIGURES"
FAILED=0

# bench NAME COMMAND...: runs one benchmark, showing its output and keeping its figure lines;
# a figure line that does not say the load it ran at gets the 1-minute load averages at the
# benchmark's start and its end.
bench() {
    name=$1
    shift
    echo "== $name: $*"
    start=$(cut -d' ' -f1 /proc/loadavg)
    if "$@" > "$LOGS/$name.log" 2>&1; then
        cat "$LOGS/$name.log"
    else
        cat "$LOGS/$name.log"
        echo "$name failed (its output: $LOGS/$name.log)"
        FAILED=1
    fi
    load="$start-$(cut -d' ' -f1 /proc/loadavg)"
    grep '^figure: ' "$LOGS/$name.log" | awk -v load="$load" '/ load=/ { print; next } { print $0 " load=" load }' >> "$FIGURES" || true
}

echo "load average before: $(cat /proc/loadavg)"
bench verify sh "$ROOT/bench/verify_install.sh" "$BUILD_DIR"
bench casc_scan env SIZES=1024 sh "$ROOT/bench/casc_scan.sh" "$BUILD_DIR"
bench casc_index env JOBS="$JOBS" sh "$ROOT/bench/casc_index.sh" "$BUILD_DIR"
bench casc_repair env JOBS="$JOBS" RUNS=21 sh "$ROOT/bench/casc_repair.sh" "$BUILD_DIR"
bench download sh "$ROOT/bench/download_1gib.sh" "$BUILD_DIR"
bench first_window sh "$ROOT/bench/first_window.sh" "$BUILD_DIR"
bench idle_memory sh "$ROOT/bench/idle_memory.sh" "$BUILD_DIR"
bench install env RUNS=3 sh "$ROOT/bench/install_edition.sh" "$BUILD_DIR"
bench streamed_scale env RUNS=3 sh "$ROOT/bench/streamed_scale.sh" "$BUILD_DIR"
bench settings_save env JOBS="$JOBS" sh "$ROOT/bench/settings_save.sh" "$BUILD_DIR"
echo "load average after: $(cat /proc/loadavg)"

# Figure, direction of the goal and its bound ("- -": reported, no goal); every figure the
# report must show.
GOALS="verify_large <= 1.05
verify_small <= 1.05
casc_scan >= 0.9
casc_index_read <= 1.1
casc_index_read_cold <= 1.1
casc_repair <= 1.05
download_throughput >= 1.3
download_processor <= 1.5
download_peak_mib <= 32
download_md5_throughput - -
download_md5_processor - -
first_window <= 1.3
idle_memory_mib <= 110
install <= 1.05
streamed_scale <= 1.2
settings_save <= 1.5"

echo
echo "$GOALS" | awk -v figures="$FIGURES" '
    BEGIN {
        while ((getline line < figures) > 0) {
            n = split(line, field, " ")
            name = ""
            for (i = 2; i <= n; ++i) {
                split(field[i], kv, "=")
                if (kv[1] == "name") name = kv[2]
                value[kv[1]] = kv[2]
            }
            if (name == "") continue
            project[name] = value["project"]; reference[name] = value["reference"]; ratio[name] = value["ratio"]
            load[name] = value["load"]
        }
    }
    {
        names[NR] = $1; op[$1] = $2; bound[$1] = $3
    }
    END {
        printf "%-24s %-12s %-12s %-8s %-8s %s\n", "figure", "project", "reference", "ratio", "goal", "load (1 min, start-end)"
        for (i = 1; i <= NR; ++i) {
            f = names[i]
            r = (f in ratio) ? ratio[f] : "-"
            goal = op[f] == "-" ? "-" : op[f] " " bound[f]
            printf "%-24s %-12s %-12s %-8s %-8s %s\n", f, (f in project) ? project[f] : "-",
                   (f in reference) ? reference[f] : "-", r, goal, (f in load) ? load[f] : "-"
        }
        print ""
        for (i = 1; i <= NR; ++i) {
            f = names[i]
            goal = op[f] == "-" ? "-" : op[f] bound[f]
            if (!(f in ratio) || ratio[f] == "") {
                printf "%s: ratio=- goal=%s not measured\n", f, goal
                continue
            }
            if (op[f] == "-")
                verdict = "reported"
            else
                verdict = (op[f] == "<=" ? ratio[f] + 0 <= bound[f] + 0 : ratio[f] + 0 >= bound[f] + 0) ? "met" : "missed"
            printf "%s: ratio=%s goal=%s %s load=%s\n", f, ratio[f], goal, verdict, load[f]
        }
    }'
if [ "$FAILED" = 0 ] && [ -z "${KEEP_LOGS:-}" ]; then
    rm -rf "$LOGS"
fi
