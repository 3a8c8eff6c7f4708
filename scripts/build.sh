#!/usr/bin/env bash
# Configures and builds the launcher, its plug-ins and the tests into ./build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KESTAVORN_BUILD_DIR:-$root/build}

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
