#!/usr/bin/env bash
# Runs the launcher against the local demo service on 127.0.0.1: installs what is missing,
# builds what running needs, starts the service and opens the launcher (under Xvfb when there
# is no display). Service URLs already set in the environment are kept; KESTAVORN_HOME, when
# set, must name an existing folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KESTAVORN_BUILD_DIR:-$root/build}
. "$root/scripts/common.sh"

"$root/scripts/install-deps.sh"
# An existing build keeps the configuration it was given.
[ -f "$build_dir/CMakeCache.txt" ] || kestavorn_configure "$build_dir"
cmake --build "$build_dir" --parallel "$(nproc)" \
    --target KestavornLauncher kestavorn_editions kestavorn_fake_service kestavorn_translations

cleanup=()
trap 'for step in "${cleanup[@]}"; do eval "$step"; done' EXIT

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    cleanup+=('rm -rf "$XDG_RUNTIME_DIR"')
fi

# The working folder: the program's data (Apps/, Locales/) linked in from the build.
if [ -z "${KESTAVORN_HOME:-}" ]; then
    KESTAVORN_HOME=$build_dir/run-home
    mkdir -p "$KESTAVORN_HOME"
    for data in Apps Locales; do
        [ -e "$KESTAVORN_HOME/$data" ] && [ ! -L "$KESTAVORN_HOME/$data" ] && continue
        ln -sfn "$build_dir/stage/$data" "$KESTAVORN_HOME/$data"
    done
fi
export KESTAVORN_HOME

# The demo service, for the URLs the environment does not give.
declare -A paths=([KESTAVORN_API_URL]=api [KESTAVORN_UPDATE_URL]=update [KESTAVORN_WEB_URL]=web
                  [KESTAVORN_FORUMS_URL]=forums [KESTAVORN_PICTURE_URL]=pictures)
missing=()
for name in KESTAVORN_API_URL KESTAVORN_UPDATE_URL KESTAVORN_WEB_URL KESTAVORN_FORUMS_URL KESTAVORN_PICTURE_URL; do
    [ -n "${!name:-}" ] || missing+=("$name")
done
service="none started (every KESTAVORN_*_URL is set)"
accounts="an account of the service at the web API below (not the demo service)"
if [ ${#missing[@]} -ne 0 ]; then
    service_out=$(mktemp)
    demo=$root/Tests/FakeService/demo
    "$build_dir/tools/kestavorn_fake_service" --port 0 --root "$demo" >"$service_out" &
    service_pid=$!
    cleanup+=('kill "$service_pid" 2>/dev/null || true' 'rm -f "$service_out"')
    for _ in $(seq 1 100); do
        grep -q '^PORT ' "$service_out" && break
        sleep 0.1
    done
    port=$(sed -n 's/^PORT //p' "$service_out" | head -n 1)
    [ -n "$port" ] || { echo "the demo service did not start" >&2; exit 1; }
    for name in "${missing[@]}"; do
        export "$name=http://127.0.0.1:$port/${paths[$name]}"
        # The demo's authentication modules stay out of the player's own module cache.
        if [ "$name" = KESTAVORN_UPDATE_URL ] && [ -z "${KESTAVORN_MODULE_CACHE:-}" ]; then
            export KESTAVORN_MODULE_CACHE=$KESTAVORN_HOME/ModuleCache
        fi
    done
    # The service names its own demo accounts (Tests/FakeService/DemoAccounts.cpp).
    if [[ " ${missing[*]} " == *" KESTAVORN_API_URL "* ]]; then
        accounts=$(sed -n 's/^ACCOUNT //p' "$service_out" | sed '2,$s/^/                  /')
    fi
    service="http://127.0.0.1:$port: demo answers of the web API at /api (with slides
                  and news, their pictures at /pictures), the files of
                  ${demo#"$root"/}/ at /update and /web, a generated Warlords of
                  Draenor edition of about 48 MiB served at 4 MiB/s (an install takes
                  some 12 s, time to see its progress and to pause it) and smaller
                  clients of the five other editions (update host /update, content
                  host /) (kill with the launcher)"
fi

editions=$(find -L "$KESTAVORN_HOME/Apps" -maxdepth 1 -name 'libPlay_*.so' 2>/dev/null | wc -l)
if [ "$editions" -eq 0 ]; then
    editions="none in $KESTAVORN_HOME/Apps: no edition plug-in is built yet, so the games page stays empty"
else
    editions="$editions plug-in(s) in $KESTAVORN_HOME/Apps"
fi

cat <<INFO
Kestavorn launcher
  working folder: $KESTAVORN_HOME (Launcher.ini, Launcher.log)
  editions:       $editions
  demo service:   $service
  web API:        $KESTAVORN_API_URL
  update host:    $KESTAVORN_UPDATE_URL
  web site:       $KESTAVORN_WEB_URL
  sign in with:   $accounts
  to stop:        close the launcher's window, or press Ctrl+C here
INFO

launcher=$build_dir/stage/KestavornLauncher
if [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
    echo "  window:         none (QT_QPA_PLATFORM=offscreen)"
    "$launcher" "$@"
elif [ -n "${DISPLAY:-}" ]; then
    echo "  window:         on display $DISPLAY"
    "$launcher" "$@"
else
    # No display: a virtual one, which no screen shows; its number is known once it runs.
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" sh -c '
        echo "  window:         on the virtual display $DISPLAY (Xvfb, not on any screen); to look at it:"
        echo "                  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root shot.png"
        exec "$0" "$@"' "$launcher" "$@"
fi
