#!/bin/sh
# Downloads a 1 GiB file from the local fake service with curl and with the launcher's
# downloader, and prints both throughputs and the downloader's peak memory.
#
#   bench/download_1gib.sh [BUILD_DIR]      (default: build)
#
# Environment: SIZE (bytes, default 1 GiB), CONTENT=random|sparse (default random),
# WORK_DIR (default: a new temporary folder, removed at the end).
set -eu

BUILD_DIR=${1:-build}
SIZE=${SIZE:-1073741824}
CONTENT=${CONTENT:-random}
SERVICE="$BUILD_DIR/tools/kestavorn_fake_service"
BENCH="$BUILD_DIR/bench/kestavorn_bench_download"

for program in "$SERVICE" "$BENCH"; do
    [ -x "$program" ] || { echo "missing $program: build the targets kestavorn_fake_service and kestavorn_bench_download" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 2; }

OWN_WORK_DIR=0
if [ -z "${WORK_DIR:-}" ]; then
    WORK_DIR=$(mktemp -d)
    OWN_WORK_DIR=1
fi
SERVICE_PID=
cleanup() {
    [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null || true
    [ "$OWN_WORK_DIR" = 1 ] && rm -rf "$WORK_DIR"
}
trap cleanup EXIT INT TERM

mkdir -p "$WORK_DIR/root"
SOURCE="$WORK_DIR/root/big.bin"
echo "creating $SIZE bytes ($CONTENT) in $SOURCE"
if [ "$CONTENT" = sparse ]; then
    rm -f "$SOURCE"
    truncate -s "$SIZE" "$SOURCE"
else
    head -c "$SIZE" /dev/urandom > "$SOURCE"
fi
cat "$SOURCE" > /dev/null # page cache warm for both runs

"$SERVICE" --port 0 --root "$WORK_DIR/root" > "$WORK_DIR/service.out" 2>/dev/null &
SERVICE_PID=$!
PORT=
for _ in $(seq 1 100); do
    PORT=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$WORK_DIR/service.out")
    [ -n "$PORT" ] && break
    sleep 0.05
done
[ -n "$PORT" ] || { echo "the fake service did not start" >&2; exit 1; }
URL="http://127.0.0.1:$PORT/big.bin"

CURL_OUT=$(curl -s -o "$WORK_DIR/curl.bin" -w '%{size_download} %{time_total}' "$URL")
rm -f "$WORK_DIR/curl.bin"

BENCH_OUT=$("$BENCH" --url "$URL" --out "$WORK_DIR/launcher.bin.part")
if cmp -s "$SOURCE" "$WORK_DIR/launcher.bin.part"; then SAME=yes; else SAME=NO; fi
rm -f "$WORK_DIR/launcher.bin.part"

echo "$CURL_OUT" | awk '{ printf "curl:       %d bytes in %.3f s = %.1f MB/s\n", $1, $2, $1 / $2 / 1e6 }'
echo "$BENCH_OUT" | tr ' ' '\n' | awk -F= '{ v[$1] = $2 } END {
    printf "downloader: %d bytes in %.3f s = %.1f MB/s, peak memory (VmHWM) %.1f MiB, %d progress events, ok=%d\n",
           v["bytes"], v["seconds"], v["mb_per_s"], v["peak_rss_kib"] / 1024, v["progress_events"], v["ok"] }'
echo "downloaded file identical to the source: $SAME"
[ "$SAME" = yes ]
