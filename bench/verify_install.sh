#!/bin/sh
# Generates two installs, about 1 GiB in 2048 files and 50000 files of 4 KiB, and times the
# full verification of each by the file check against md5sum -c, both pinned to one core.
# Each side reads its own list of sums: md5sum -c its list (md5sum's own output), the file
# check a build manifest naming the same files and sums. Timed on each side:
#   md5sum -c   its whole process: start, reading and parsing its list, hashing every file;
#   file check  reading the manifest file, parsing it with the launcher's own parser, and the
#               full verification of every file, inside the benchmark's process (the launcher
#               checks in its own process, on the manifest it has just received: no process
#               start of its own).
# Everything generated is removed at the end.
#
#   bench/verify_install.sh [BUILD_DIR]      (default: build; figures need a Release build)
#
# Environment: RUNS (timed runs of each side, default 5), CPU (the core to pin to, default the
# last one; empty: no pinning), WORK_DIR (default: a new temporary folder, removed at the end),
# SETS (default "large small").
#
# Its last lines, one per install, give the figure for bench/report.sh, with the 1-minute load
# averages at the start and at the end of that install's runs:
#   figure: name=verify_SET project=<s> reference=<s> ratio=<file check / md5sum -c> load=<A-B>
set -eu

BUILD_DIR=${1:-build}
RUNS=${RUNS:-5}
CPU=${CPU-$(($(nproc) - 1))}
BENCH="$BUILD_DIR/bench/kestavorn_bench_verify"

[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_verify" >&2; exit 2; }
for tool in md5sum split head find sort xargs; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for md5sum's memory" >&2; exit 2; }
PIN=
if [ -n "$CPU" ]; then
    command -v taskset >/dev/null || { echo "taskset is needed to pin to one core (or set CPU=)" >&2; exit 2; }
    PIN="taskset -c $CPU"
fi

OWN_WORK_DIR=0
if [ -z "${WORK_DIR:-}" ]; then
    WORK_DIR=$(mktemp -d)
    OWN_WORK_DIR=1
fi
# remove_set NAME: what generate and run made for that install.
remove_set() {
    rm -rf "${WORK_DIR:?}/$1" "$WORK_DIR/$1.md5" "$WORK_DIR/$1.json" "$WORK_DIR/$1.out"
}
cleanup() {
    remove_set large
    remove_set small
    [ "$OWN_WORK_DIR" = 1 ] && rm -rf "$WORK_DIR"
    return 0
}
trap cleanup EXIT INT TERM

# generate NAME FOLDERS FILES_PER_FOLDER FILE_SIZE: random files under NAME/Data/dNN/, their
# sums in NAME.md5 and a build manifest of them in NAME.json, with paths relative to NAME.
generate() {
    name=$1 folders=$2 files=$3 size=$4
    echo "generating $name: $folders folders of $files files of $size bytes"
    i=0
    while [ "$i" -lt "$folders" ]; do
        folder="$WORK_DIR/$name/Data/d$i"
        mkdir -p "$folder"
        head -c $((files * size)) /dev/urandom | split -b "$size" -a 5 -d - "$folder/f"
        i=$((i + 1))
    done
    (cd "$WORK_DIR/$name" && find Data -type f -print0 | sort -z | xargs -0 md5sum) > "$WORK_DIR/$name.md5"
    # The manifest's entries as the update host writes them: content-addressed location, path,
    # upper-case MD5, flags.
    awk 'BEGIN { printf "{\"build_str\":\"bench\",\"content\":{\"base_mac\":[" }
        { printf "%s\n{\"location\":\"files/%s\",\"path\":\"%s\",\"md5\":\"%s\",\"flags\":0}", (NR > 1 ? "," : ""), $1, $2, toupper($1) }
        END { print "]}}" }' "$WORK_DIR/$name.md5" > "$WORK_DIR/$name.json"
}

FIGURES=
run() {
    name=$1
    echo "== $name"
    load_start=$(cut -d' ' -f1 /proc/loadavg)
    $PIN "$BENCH" --install "$WORK_DIR/$name" --sums "$WORK_DIR/$name.md5" --manifest "$WORK_DIR/$name.json" --runs "$RUNS" | tee "$WORK_DIR/$name.out"
    peak=$(cd "$WORK_DIR/$name" && /usr/bin/time -f %M md5sum -c --status "$WORK_DIR/$name.md5" 2>&1 >/dev/null)
    echo "peak memory of md5sum (GNU time): $peak KiB"
    FIGURES="$FIGURES$(awk -v name="$name" -v load="$load_start-$(cut -d' ' -f1 /proc/loadavg)" '
        $1 == "md5sum" && $2 == "-c" { reference = $4 }
        $1 == "file" && $2 == "check" { project = $4; ratio = $NF }
        END { printf "figure: name=verify_%s project=%ss reference=%ss ratio=%s load=%s\n", name, project, reference, ratio, load }
    ' "$WORK_DIR/$name.out")
"
}

for set in ${SETS:-large small}; do
    case $set in
        large) generate large 16 128 524288 ;;
        small) generate small 50 1000 4096 ;;
        *) echo "unknown set $set" >&2; exit 2 ;;
    esac
    run "$set"
    remove_set "$set"
done
printf '%s' "$FIGURES"
