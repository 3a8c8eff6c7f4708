#!/usr/bin/env bash
# Installs what is missing, builds everything twice, plain into build/ and with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/, and runs the whole suite in
# each. Fails when either run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KESTAVORN_BUILD_DIR:-$root/build}
asan_dir=${KESTAVORN_ASAN_BUILD_DIR:-$root/build-asan}

"$root/scripts/install-deps.sh"
KESTAVORN_BUILD_DIR=$build_dir "$root/scripts/build.sh" -DKESTAVORN_SANITIZE=OFF
KESTAVORN_BUILD_DIR=$asan_dir "$root/scripts/build.sh" -DKESTAVORN_SANITIZE=ON

runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT
export XDG_RUNTIME_DIR=$runtime_dir QT_QPA_PLATFORM=offscreen

run_suite() {
    (cd "$1" && ctest --output-on-failure --no-tests=error --parallel "$(nproc)")
}

failed=()
echo "== every test, plain build ($build_dir)"
run_suite "$build_dir" || failed+=(plain)
echo "== every test, sanitizer build ($asan_dir)"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_suite "$asan_dir" || failed+=(sanitizer)
if [ ${#failed[@]} -ne 0 ]; then
    echo "failed: the ${failed[*]} run(s)" >&2
    exit 1
fi
