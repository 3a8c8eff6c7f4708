#!/usr/bin/env bash
# Installs what is missing, builds, starts the local test service on 127.0.0.1 and runs the
# launcher against it. Without a display it runs under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KESTAVORN_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

home=${KESTAVORN_HOME:-$build_dir/run-home}
mkdir -p "$home"
ln -sfn "$build_dir/stage/Apps" "$home/Apps" 2>/dev/null || true
ln -sfn "$build_dir/stage/Locales" "$home/Locales"

service_out=$(mktemp)
"$build_dir/tools/kestavorn_fake_service" --port 0 --root "$root/Tests/FakeService/demo" >"$service_out" &
service_pid=$!
trap 'kill $service_pid 2>/dev/null || true; rm -f "$service_out"' EXIT
for _ in $(seq 1 100); do
    grep -q '^PORT ' "$service_out" && break
    sleep 0.1
done
port=$(sed -n 's/^PORT //p' "$service_out" | head -n 1)
[ -n "$port" ] || { echo "the local test service did not start" >&2; exit 1; }
echo "local test service on 127.0.0.1:$port"

export KESTAVORN_HOME=$home
export KESTAVORN_API_URL=http://127.0.0.1:$port/api
export KESTAVORN_UPDATE_URL=http://127.0.0.1:$port/update
export KESTAVORN_WEB_URL=http://127.0.0.1:$port/web
export KESTAVORN_FORUMS_URL=http://127.0.0.1:$port/forums

if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$build_dir/stage/KestavornLauncher" "$@"
else
    "$build_dir/stage/KestavornLauncher" "$@"
fi
