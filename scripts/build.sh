#!/usr/bin/env bash
# Configures and builds the launcher, its plug-ins and the tests into ./build (or
# $KESTAVORN_BUILD_DIR) with $KESTAVORN_JOBS jobs (default: one per core). Arguments go to the
# cmake configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KESTAVORN_BUILD_DIR:-$root/build}
. "$root/scripts/common.sh"

kestavorn_configure "$build_dir" "$@"
cmake --build "$build_dir" --parallel "${KESTAVORN_JOBS:-$(nproc)}"
