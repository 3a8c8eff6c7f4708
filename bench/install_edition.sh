#!/bin/sh
# Times the engine's install of a generated edition (by default 1 GiB in 200 files plus 2000
# files of 4 KiB, from the test kit's update and content hosts on 127.0.0.1) against a plain C
# program doing the least of its work (bench/install_reference.c, built here: each file fetched
# over a connection of its own, hashed with OpenSSL's MD5 in the same pass, compared, flushed
# and renamed). Both sides are timed again without their flushes, which shows what the flush
# before each rename costs; the fetch alone and the speed of each side's MD5 are printed too.
#
#   bench/install_edition.sh [BUILD_DIR]      (default: build; figures need a Release build)
#
# Environment: MIB, LARGE, SMALL (the edition's shape), RUNS (default 3), CC (default cc; the
# reference needs OpenSSL's headers, package libssl-dev). Ends with the figure for
# bench/report.sh, with the 1-minute load averages at its start and its end:
#   figure: name=install project=<s> reference=<s> ratio=<install / reference> load=<A-B>
set -eu

BUILD_DIR=${1:-build}
CC=${CC:-cc}
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH="$BUILD_DIR/bench/kestavorn_bench_install"
[ -x "$BENCH" ] || { echo "missing $BENCH: build the target kestavorn_bench_install" >&2; exit 2; }
. "$HERE/load.sh"

REFERENCE_DIR=$(mktemp -d)
trap 'rm -rf "$REFERENCE_DIR"' EXIT INT TERM
"$CC" -O2 -Wall -Wextra -o "$REFERENCE_DIR/install_reference" "$HERE/install_reference.c" -lcrypto

# The engine logs every file it fetches; only the figures are wanted here.
with_load "$BENCH" --reference "$REFERENCE_DIR/install_reference" --mib "${MIB:-1024}" --large "${LARGE:-200}" \
    --small "${SMALL:-2000}" --runs "${RUNS:-3}" 2>/dev/null
