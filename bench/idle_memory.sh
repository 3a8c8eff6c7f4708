#!/bin/sh
# Measures the launcher's resident memory once idle in its main window, signed in (a token of
# the local demo service remembered in Launcher.ini) with the editions listed, against a
# minimal Qt Widgets program showing one window and painting by raster, as the launcher does
# (the same window through Qt's default, which loads the OpenGL stack, is printed beside it,
# unmatched). Each side is started RUNS times, alternately, and settles until its resident
# memory holds still for 3 s; medians are printed.
#
#   bench/idle_memory.sh [BUILD_DIR]      (default: build; figures need a Release build)
#
# Environment: RUNS (default 3). Ends with the figure for bench/report.sh, with the 1-minute
# load averages at its start and its end (its goal bounds the launcher's own MiB; the raster
# window's MiB is the reference it is compared with):
#   figure: name=idle_memory_mib project=<MiB> reference=<MiB> ratio=<the launcher's MiB> load=<A-B>
set -eu

# Without a display the whole measure runs on one Xvfb (or, lacking it, offscreen): the
# launcher's own process is the one measured.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    if command -v xvfb-run >/dev/null && [ -z "${KESTAVORN_BENCH_XVFB:-}" ]; then
        KESTAVORN_BENCH_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" sh "$0" "$@"
    fi
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${1:-build}
REFERENCE="$BUILD_DIR/bench/kestavorn_bench_first_window"
[ -x "$REFERENCE" ] || { echo "missing $REFERENCE: build the target kestavorn_bench_first_window" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 2; }
. "$ROOT/bench/launcher_env.sh"
LOAD_START=$(cut -d' ' -f1 /proc/loadavg)
REFERENCE=$(cd "$(dirname "$REFERENCE")" && pwd)/$(basename "$REFERENCE")

start_service
ACCOUNT=$(sed -n 's/^ACCOUNT \([^ ]*\) \([^ ]*\)$/\1 \2/p' "$WORK_DIR/service.out" | head -n 1)
[ -n "$ACCOUNT" ] || { echo "the demo service names no account without authenticator" >&2; exit 1; }
set -- $ACCOUNT
TOKEN=$(curl -s -H 'Content-Type: application/json' \
    -d "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"Authentificate\",\"params\":[\"$1\",\"$2\",0,\"\"]}" \
    "$KESTAVORN_API_URL" | sed -n 's/.*"Token":"\([^"]*\)".*/\1/p')
[ -n "$TOKEN" ] || { echo "the demo service gave no token" >&2; exit 1; }

# status_kib PID FIELD: a field of /proc/PID/status in KiB (or as it stands).
status_of() {
    sed -n "s/^$2:[[:space:]]*\([0-9]*\).*/\1/p" "/proc/$1/status"
}

# measure WINDOW COMMAND...: starts the command with its standard input on a pipe held open,
# waits for "window shown: WINDOW", then for its resident memory to hold still; prints
# "<KiB> <threads>".
measure() {
    window=$1
    shift
    rm -f "$WORK_DIR/in" "$WORK_DIR/out"
    mkfifo "$WORK_DIR/in"
    "$@" < "$WORK_DIR/in" > "$WORK_DIR/out" 2>"$WORK_DIR/err" &
    pid=$!
    exec 3> "$WORK_DIR/in"
    shown=
    for _ in $(seq 1 600); do
        grep -q "^window shown: $window\$" "$WORK_DIR/out" && { shown=1; break; }
        sleep 0.05
    done
    [ -n "$shown" ] || { exec 3>&-; wait "$pid" || true; echo "no $window shown; it printed:" >&2; cat "$WORK_DIR/out" >&2; return 1; }
    last=0 still=0
    for _ in $(seq 1 120); do
        sleep 0.5
        now=$(status_of "$pid" VmRSS)
        if [ "$now" -eq "$last" ]; then still=$((still + 1)); else still=0; fi
        last=$now
        [ "$still" -ge 6 ] && break
    done
    echo "$last $(status_of "$pid" Threads)"
    exec 3>&-
    wait "$pid" || true
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

run_launcher() {
    launcher_home
    printf '[General]\nRemindAuth=true\nLastToken=%s\n' "$TOKEN" > "$KESTAVORN_HOME/Launcher.ini"
    chmod 600 "$KESTAVORN_HOME/Launcher.ini"
    KESTAVORN_BENCH_WINDOWS=1 measure 'Kestavorn::Launcher::MainWindow' "$LAUNCHER"
}

run_raster() {
    measure QWidget "$REFERENCE" --reference-window-raster
}

run_opengl() {
    measure QWidget "$REFERENCE" --reference-window
}

SIDES="launcher raster opengl"
for side in $SIDES; do : > "$WORK_DIR/$side"; done
RUNS=${RUNS:-3}
i=0
while [ "$i" -lt "$RUNS" ]; do
    # Each round in another order, so that none always starts right after another.
    for side in $SIDES; do
        "run_$side" >> "$WORK_DIR/$side"
    done
    SIDES="$(echo "$SIDES" | cut -d' ' -f2-) $(echo "$SIDES" | cut -d' ' -f1)"
    i=$((i + 1))
done
LAUNCHER_KIB=$(cut -d' ' -f1 "$WORK_DIR/launcher" | median)
RASTER_KIB=$(cut -d' ' -f1 "$WORK_DIR/raster" | median)
OPENGL_KIB=$(cut -d' ' -f1 "$WORK_DIR/opengl" | median)
THREADS=$(cut -d' ' -f2 "$WORK_DIR/launcher" | median)
awk -v l="$LAUNCHER_KIB" -v r="$RASTER_KIB" -v g="$OPENGL_KIB" -v t="$THREADS" -v n="$RUNS" \
    -v load="$LOAD_START-$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
    printf "%d runs of each, medians once idle:\n", n
    printf "  launcher, main window, signed in             %6.1f MiB resident, %d threads\n", l / 1024, t
    printf "  minimal Qt Widgets window, by raster         %6.1f MiB resident (the reference: the launcher paints by raster)\n", r / 1024
    printf "  the same window, Qt\047s default (OpenGL)      %6.1f MiB resident (not matched: printed for comparison)\n", g / 1024
    printf "the launcher holds %.1f MiB more than the raster window, %.2f times its memory\n", (l - r) / 1024, l / r
    printf "figure: name=idle_memory_mib project=%.1fMiB reference=%.1fMiB ratio=%.1f load=%s\n", l / 1024, r / 1024, l / 1024, load
}'
