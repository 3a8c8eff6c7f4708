#!/bin/sh
# Builds the Release configuration the benchmarks need, runs every benchmark of bench/ (each
# alternates the project and its reference and takes medians), and prints one table: figure,
# project, reference, ratio, goal. Its last lines say, one per figure,
#   figure-name: ratio=X goal=Y met        (or missed; "not measured" when a benchmark failed)
# For the figures whose name ends in _mib the number after "ratio=" is the project's own
# figure in MiB, which the goal bounds.
#
#   bench/report.sh                        (from the repository's root or anywhere)
#   taskset -c 0,1 bench/report.sh         (the same, pinned to two cores)
#
# Environment: BUILD_DIR (default: build-rel/ at the repository's root), JOBS (build jobs,
# default: one per usable core), RUNS (timed pairs per benchmark, default 5), KEEP_LOGS=1 keeps
# each benchmark's full output in $BUILD_DIR/bench-logs/ (kept anyway when one fails).
# Needs what scripts/build.sh needs, plus curl, md5sum, taskset and GNU time.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-rel}
JOBS=${JOBS:-$(nproc)}
RUNS=${RUNS:-5}
export RUNS
LOGS="$BUILD_DIR/bench-logs"

TARGETS="KestavornLauncher kestavorn_editions kestavorn_fake_service kestavorn_bench_verify
    kestavorn_bench_casc_scan kestavorn_bench_download kestavorn_bench_first_window
    kestavorn_bench_install"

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

# bench NAME COMMAND...: runs one benchmark, showing its output and keeping its figure lines.
bench() {
    name=$1
    shift
    echo "== $name: $*"
    if "$@" > "$LOGS/$name.log" 2>&1; then
        cat "$LOGS/$name.log"
    else
        cat "$LOGS/$name.log"
        echo "$name failed (its output: $LOGS/$name.log)"
        FAILED=1
    fi
    grep '^figure: ' "$LOGS/$name.log" >> "$FIGURES" || true
    # The download benchmark ends with its own summary line.
    sed -n 's/^download: \(.*\)$/\1/p' "$LOGS/$name.log" | tail -1 | tr ' ' '\n' | awk -F= '
        $1 == "throughput_vs_curl" { printf "figure: name=download_throughput project=- reference=curl ratio=%s\n", $2 }
        $1 == "cpu_vs_minimal" { printf "figure: name=download_processor project=- reference=minimal ratio=%s\n", $2 }
        $1 == "peak_rss_mib" { printf "figure: name=download_peak_mib project=%sMiB reference=- ratio=%s\n", $2, $2 }
    ' >> "$FIGURES"
}

echo "load average before: $(cat /proc/loadavg)"
bench verify sh "$ROOT/bench/verify_install.sh" "$BUILD_DIR"
bench casc_scan env SIZES=1024 sh "$ROOT/bench/casc_scan.sh" "$BUILD_DIR"
bench download sh "$ROOT/bench/download_1gib.sh" "$BUILD_DIR"
bench first_window sh "$ROOT/bench/first_window.sh" "$BUILD_DIR"
bench idle_memory sh "$ROOT/bench/idle_memory.sh" "$BUILD_DIR"
bench install env RUNS=3 sh "$ROOT/bench/install_edition.sh" "$BUILD_DIR"
echo "load average after: $(cat /proc/loadavg)"

# Figure, direction of the goal and its bound; every figure the report must show.
GOALS="verify_large <= 1.05
verify_small <= 1.05
casc_scan >= 0.9
download_throughput >= 1.3
download_processor <= 1.5
download_peak_mib <= 32
first_window <= 1.3
idle_memory_mib <= 110
install <= 1.05"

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
        }
    }
    {
        names[NR] = $1; op[$1] = $2; bound[$1] = $3
    }
    END {
        printf "%-22s %-12s %-12s %-8s %s\n", "figure", "project", "reference", "ratio", "goal"
        for (i = 1; i <= NR; ++i) {
            f = names[i]
            r = (f in ratio) ? ratio[f] : "-"
            printf "%-22s %-12s %-12s %-8s %s %s\n", f, (f in project) ? project[f] : "-",
                   (f in reference) ? reference[f] : "-", r, op[f], bound[f]
        }
        print ""
        for (i = 1; i <= NR; ++i) {
            f = names[i]
            if (!(f in ratio) || ratio[f] == "") {
                printf "%s: ratio=- goal=%s%s not measured\n", f, op[f], bound[f]
                continue
            }
            met = op[f] == "<=" ? ratio[f] + 0 <= bound[f] + 0 : ratio[f] + 0 >= bound[f] + 0
            printf "%s: ratio=%s goal=%s%s %s\n", f, ratio[f], op[f], bound[f], met ? "met" : "missed"
        }
    }'
if [ "$FAILED" = 0 ] && [ -z "${KEEP_LOGS:-}" ]; then
    rm -rf "$LOGS"
fi
