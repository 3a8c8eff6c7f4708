#!/bin/sh
# Downloads a 1 GiB file over loopback with the launcher's downloader (as an edition does:
# resumable), with curl and with a minimal C client built here (bench/minimal_get.c: socket,
# GET, read into a buffer, write to a file). The server is a static file server built here too
# (bench/static_server.c: sendfile from the page cache, ranges for the resume), fast enough not
# to be what the clients wait for. A run of the minimal client writing to /dev/null shows how
# fast that server sends: no client can be faster. An edition's download also hashes its bytes
# on the download thread as it writes them: the downloader runs that way too, against the
# minimal client hashing in the same pass (OpenSSL's MD5); both digests are checked. The six
# alternate over RUNS rounds, each round in a rotated order, the target deleted before each
# run. Every run is timed as a whole process by bench/measure.c: wall time, CPU time (user +
# sys), peak resident memory. Prints the medians of each and, as its last lines, the figures
# for bench/report.sh: the downloader's throughput against curl's and its CPU time against the
# minimal client's (medians of the ratios within each round, so that a load that comes and goes
# on the machine weighs on both sides of a ratio alike), its median peak memory in MiB, and the
# same two ratios of the hashing downloader (against curl, and against the hashing minimal
# client), each with the 1-minute load averages at the start and at the end of the rounds:
#
#   figure: name=download_throughput project=<MB/s> reference=<MB/s> ratio=<curl's time / the downloader's> load=<A-B>
#
#   bench/download_1gib.sh [BUILD_DIR]      (default: build; figures need a Release build)
#
# Environment: RUNS (rounds, default 5, at least 5), SIZE (bytes, default 1 GiB),
# CONTENT=random|sparse (default random), WORK_DIR (default: a new temporary folder, removed at
# the end), CC (default cc; the minimal client needs OpenSSL's headers, package libssl-dev).
set -eu

BUILD_DIR=${1:-build}
RUNS=${RUNS:-5}
SIZE=${SIZE:-1073741824}
CONTENT=${CONTENT:-random}
CC=${CC:-cc}
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH="$BUILD_DIR/bench/kestavorn_bench_download"

[ "$RUNS" -ge 5 ] || { echo "RUNS must be at least 5" >&2; exit 2; }
[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_download" >&2; exit 2; }
for tool in curl "$CC" cmp awk sort md5sum; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

OWN_WORK_DIR=0
if [ -z "${WORK_DIR:-}" ]; then
    WORK_DIR=$(mktemp -d)
    OWN_WORK_DIR=1
fi
SERVER_PID=
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
    rm -f "$WORK_DIR/target.bin"
    [ "$OWN_WORK_DIR" = 1 ] && rm -rf "$WORK_DIR"
    return 0
}
trap cleanup EXIT INT TERM

MINIMAL="$WORK_DIR/minimal_get"
MEASURE="$WORK_DIR/measure"
SERVER="$WORK_DIR/static_server"
"$CC" -O2 -Wall -Wextra -o "$MINIMAL" "$HERE/minimal_get.c" -lcrypto
"$CC" -O2 -Wall -Wextra -o "$MEASURE" "$HERE/measure.c"
"$CC" -O2 -Wall -Wextra -o "$SERVER" "$HERE/static_server.c"

mkdir -p "$WORK_DIR/root"
SOURCE="$WORK_DIR/root/big.bin"
echo "creating $SIZE bytes ($CONTENT) in $SOURCE"
if [ "$CONTENT" = sparse ]; then
    rm -f "$SOURCE"
    truncate -s "$SIZE" "$SOURCE"
else
    head -c "$SIZE" /dev/urandom > "$SOURCE"
fi
SOURCE_MD5=$(md5sum < "$SOURCE" | cut -d' ' -f1) # also warms the page cache for every run

"$SERVER" "$WORK_DIR/root" > "$WORK_DIR/server.out" &
SERVER_PID=$!
PORT=
for _ in $(seq 1 100); do
    PORT=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$WORK_DIR/server.out")
    [ -n "$PORT" ] && break
    sleep 0.05
done
[ -n "$PORT" ] || { echo "the static server did not start" >&2; exit 1; }
URL="http://127.0.0.1:$PORT/big.bin"
TARGET="$WORK_DIR/target.bin"
FIGURES="$WORK_DIR/figures"
: > "$FIGURES"

# run CLIENT: one measured download into a target that does not exist yet; appends
# "CLIENT wall cpu rss_kib round" to FIGURES, or stops the bench when the file is not the source
# or a hashing client's digest is not the source's.
run() {
    client=$1
    rm -f "$TARGET"
    case $client in
        downloader) set -- "$BENCH" --url "$URL" --out "$TARGET" --resume ;;
        downloader-md5) set -- "$BENCH" --url "$URL" --out "$TARGET" --resume --md5 ;;
        curl) set -- curl -s -f -o "$TARGET" "$URL" ;;
        minimal) set -- "$MINIMAL" "$URL" "$TARGET" ;;
        minimal-md5) set -- "$MINIMAL" --md5 "$URL" "$TARGET" ;;
        server) set -- "$MINIMAL" "$URL" /dev/null ;;
    esac
    if ! "$MEASURE" "$WORK_DIR/run.figures" "$@" > "$WORK_DIR/run.out"; then
        echo "$client failed:" >&2
        cat "$WORK_DIR/run.out" >&2
        exit 1
    fi
    if [ "$client" != server ] && ! cmp -s "$SOURCE" "$TARGET"; then
        echo "$client: the downloaded file differs from the source" >&2
        exit 1
    fi
    case $client in
        *-md5)
            if ! grep -q "$SOURCE_MD5" "$WORK_DIR/run.out"; then
                echo "$client: its MD5 is not the source's ($SOURCE_MD5):" >&2
                cat "$WORK_DIR/run.out" >&2
                exit 1
            fi ;;
    esac
    tr ' ' '\n' < "$WORK_DIR/run.figures" | awk -F= -v client="$client" -v round="$round" '
        { v[$1] = $2 } END { printf "%s %s %s %s %s\n", client, v["wall"], v["cpu"], v["rss_kib"], round }' >> "$FIGURES"
}

LOAD_START=$(cut -d' ' -f1 /proc/loadavg)
CLIENTS="downloader curl minimal server downloader-md5 minimal-md5"
round=1
while [ "$round" -le "$RUNS" ]; do
    echo "round $round of $RUNS: $CLIENTS"
    for client in $CLIENTS; do
        run "$client"
    done
    CLIENTS="$(echo "$CLIENTS" | cut -d' ' -f2-) $(echo "$CLIENTS" | cut -d' ' -f1)"
    round=$((round + 1))
done

# middle: the median of the numbers on the input, one a line.
middle() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# median CLIENT COLUMN (2 wall, 3 cpu, 4 rss_kib)
median() {
    awk -v client="$1" -v column="$2" '$1 == client { print $column }' "$FIGURES" | middle
}

# ratio NUMERATOR_CLIENT DENOMINATOR_CLIENT COLUMN: the median over the rounds of
# NUMERATOR's figure divided by DENOMINATOR's of the same round.
ratio() {
    awk -v a="$1" -v b="$2" -v column="$3" '
        $1 == a { x[$5] = $column } $1 == b { y[$5] = $column }
        END { for (r in x) if (r in y && y[r] > 0) print x[r] / y[r] }' "$FIGURES" | middle
}

echo "medians of $RUNS runs, $SIZE bytes, whole process:"
for client in downloader curl minimal server downloader-md5 minimal-md5; do
    wall=$(median "$client" 2)
    cpu=$(median "$client" 3)
    rss=$(median "$client" 4)
    awk -v c="$client" -v w="$wall" -v u="$cpu" -v r="$rss" -v s="$SIZE" 'BEGIN {
        printf "  %-14s time %.3f s (%.0f MB/s)  cpu %.3f s  peak rss %.1f MiB\n", c, w, s / w / 1e6, u, r / 1024 }'
done
LOAD="$LOAD_START-$(cut -d' ' -f1 /proc/loadavg)"
# figure NAME PROJECT REFERENCE RATIO
figure() {
    printf 'figure: name=%s project=%s reference=%s ratio=%s load=%s\n' "$1" "$2" "$3" "$4" "$LOAD"
}
# speed CLIENT: its median MB/s.
speed() {
    awk -v w="$(median "$1" 2)" -v s="$SIZE" 'BEGIN { printf "%.0fMB/s", s / w / 1e6 }'
}
# cpu CLIENT: its median CPU seconds.
cpu() {
    awk -v u="$(median "$1" 3)" 'BEGIN { printf "%.3fs", u }'
}
two() {
    awk -v x="$1" 'BEGIN { printf "%.2f", x }'
}
figure download_throughput "$(speed downloader)" "$(speed curl)" "$(two "$(ratio curl downloader 2)")"
figure download_processor "$(cpu downloader)" "$(cpu minimal)" "$(two "$(ratio downloader minimal 3)")"
PEAK=$(awk -v k="$(median downloader 4)" 'BEGIN { printf "%.1f", k / 1024 }')
figure download_peak_mib "${PEAK}MiB" - "$PEAK"
figure download_md5_throughput "$(speed downloader-md5)" "$(speed curl)" "$(two "$(ratio curl downloader-md5 2)")"
figure download_md5_processor "$(cpu downloader-md5)" "$(cpu minimal-md5)" "$(two "$(ratio downloader-md5 minimal-md5 3)")"
