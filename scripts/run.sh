#!/usr/bin/env bash
# Runs the launcher against the local demo service on 127.0.0.1: installs what is missing,
# builds what running needs, starts the service and opens the launcher (under Xvfb when there
# is no display). Service URLs already set in the environment are kept; KESTAVORN_HOME, when
# set, must name an existing folder. "--no-throttle" goes to the demo service; the other
# arguments go to the launcher. A run where a launcher of the same instance key runs already
# says so and ends before it starts anything. The service stays up while a launcher this run
# started runs (or one that it restarted into) and stops with the last one, or on Ctrl+C, a
# hang-up or SIGTERM, which end those launchers and no other, and everything else the run
# started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KESTAVORN_BUILD_DIR:-$root/build}
. "$root/scripts/common.sh"

"$root/scripts/install-deps.sh"
# An existing build keeps the configuration it was given.
[ -f "$build_dir/CMakeCache.txt" ] || kestavorn_configure "$build_dir"
cmake --build "$build_dir" --parallel "${KESTAVORN_JOBS:-$(nproc)}" \
    --target KestavornLauncher kestavorn_editions kestavorn_fake_service kestavorn_translations \
    kestavorn_instance_check

# The launcher would end at once, in silence, beside another of its instance key.
instance_check=0
"$build_dir/tools/kestavorn_instance_check" || instance_check=$?
if [ "$instance_check" -eq 3 ]; then
    if [ -n "${KESTAVORN_INSTANCE_KEY:-}" ]; then
        instance="of the instance key \"$KESTAVORN_INSTANCE_KEY\" (KESTAVORN_INSTANCE_KEY)"
    else
        instance="of this user's default instance key"
    fi
    echo "A launcher $instance runs already: end it first, or set KESTAVORN_INSTANCE_KEY to another" \
         "name to run another launcher beside it." >&2
    exit 1
elif [ "$instance_check" -ne 0 ]; then
    echo "The launcher cannot start here (see the line above)." >&2
    exit 1
fi

service_arguments=()
launcher_arguments=()
for argument in "$@"; do
    case $argument in
        --no-throttle) service_arguments+=("$argument") ;;
        *) launcher_arguments+=("$argument") ;;
    esac
done

# Marks the launchers of this run: a launcher that restarts itself hands its environment on.
KESTAVORN_RUN_ID=$$-$(date +%s%N)
export KESTAVORN_RUN_ID
run_mark=KESTAVORN_RUN_ID=$KESTAVORN_RUN_ID

cleanup=()
# The signals a terminal, `kill` or `timeout` sends, and those that a write to a terminal already
# gone can bring.
end_signals=(INT HUP TERM QUIT PIPE TTOU)
# Runs once and to its end whatever comes meanwhile, so these signals are ignored from its start
# on, by this shell and by the commands it runs: a closing terminal hangs up twice (the kernel,
# then the shell that ran this script), a player presses Ctrl+C again, `timeout` signals this
# script and then its process group. Last-registered first, so that the launchers end before the
# service they use and the virtual display they show on.
run_cleanup() {
    trap '' "${end_signals[@]}"
    local step
    for ((step = ${#cleanup[@]} - 1; step >= 0; step--)); do eval "${cleanup[step]}"; done
}
trap run_cleanup EXIT
# The launchers and the virtual display run in sessions of their own, so Ctrl+C or a hang-up
# reaches this script alone (and the demo service, in its process group), at once, whatever they
# do: the cleanup asks each launcher once to end (SIGTERM, which it takes as its Quit; a second
# signal would end it at once), and ends the virtual display only after them. Told first, since
# the cleanup takes a moment; a signal that comes as the cleanup begins, before it has set the
# signals aside, leaves it to its end.
end_on_signal() {
    trap '' "${end_signals[@]}"
    [[ " ${FUNCNAME[*]} " != *" run_cleanup "* ]] || return 0
    echo "Stopping: the launchers of this run end, then the demo service." || true
    exit "$1"
}
trap 'end_on_signal 129' HUP
trap 'end_on_signal 130' INT
trap 'end_on_signal 143' TERM

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    cleanup+=('rm -rf "$XDG_RUNTIME_DIR"')
fi

# The working folder: the program's data (Apps/, Locales/) linked in from the build where the
# folder has none of its own.
if [ -z "${KESTAVORN_HOME:-}" ]; then
    KESTAVORN_HOME=$build_dir/run-home
    mkdir -p "$KESTAVORN_HOME"
    for data in Apps Locales; do
        [ -e "$KESTAVORN_HOME/$data" ] && [ ! -L "$KESTAVORN_HOME/$data" ] && continue
        ln -sfn "$build_dir/stage/$data" "$KESTAVORN_HOME/$data"
    done
elif [ ! -d "$KESTAVORN_HOME" ]; then
    echo "KESTAVORN_HOME is \"$KESTAVORN_HOME\", which is not an existing folder: create it, or unset" \
         "KESTAVORN_HOME to use $build_dir/run-home" >&2
    exit 1
else
    KESTAVORN_HOME=$(cd "$KESTAVORN_HOME" && pwd)
    for data in Apps Locales; do
        [ -e "$KESTAVORN_HOME/$data" ] || [ -L "$KESTAVORN_HOME/$data" ] && continue
        ln -s "$build_dir/stage/$data" "$KESTAVORN_HOME/$data"
        echo "KESTAVORN_HOME had no $data/: linked it to $build_dir/stage/$data"
    done
fi
export KESTAVORN_HOME

# The demo service, for the URLs the environment does not give.
declare -A paths=([KESTAVORN_API_URL]=api [KESTAVORN_UPDATE_URL]=update [KESTAVORN_WEB_URL]=web
                  [KESTAVORN_FORUMS_URL]=forums [KESTAVORN_PICTURE_URL]=pictures
                  [KESTAVORN_DOWNLOAD_URL]=download)
missing=()
for name in KESTAVORN_API_URL KESTAVORN_UPDATE_URL KESTAVORN_WEB_URL KESTAVORN_FORUMS_URL KESTAVORN_PICTURE_URL \
            KESTAVORN_DOWNLOAD_URL; do
    [ -n "${!name:-}" ] || missing+=("$name")
done
service="none started (every KESTAVORN_*_URL is set)"
accounts="an account of the service at the web API above (not the demo service)"
if [ ${#missing[@]} -ne 0 ]; then
    pace="at 4 MiB/s (an install takes
                  some 12 s, time to see its progress and to pause it;
                  ./scripts/run.sh --no-throttle serves it at full speed)"
    [ ${#service_arguments[@]} -eq 0 ] || pace="at full speed (--no-throttle)"
    service_out=$(mktemp)
    demo=$root/Tests/FakeService/demo
    "$build_dir/tools/kestavorn_fake_service" --port 0 --root "$demo" "${service_arguments[@]}" >"$service_out" &
    service_pid=$!
    # Registered before the launchers' step below, so it runs after every launcher has ended.
    cleanup+=('kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' 'rm -f "$service_out"')
    # Under heavy load the service took half a minute to start.
    service_started() { grep -q '^PORT ' "$service_out" || ! kill -0 "$service_pid" 2>/dev/null; }
    kestavorn_poll 120 service_started || true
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
                  Draenor edition of about 48 MiB served $pace and smaller
                  clients of the five other editions (update host /update, content
                  host /, download site /download); it stops with the last launcher"
fi

shopt -s nullglob
plugins=("$KESTAVORN_HOME"/Apps/libPlay_*.so)
shopt -u nullglob
if [ ${#plugins[@]} -eq 0 ] && [ "$(realpath "$KESTAVORN_HOME/Apps" 2>/dev/null)" != "$(realpath "$build_dir/stage/Apps")" ]; then
    editions="none in $KESTAVORN_HOME/Apps, so the games page stays empty: remove that folder (the next
                  run links it to $build_dir/stage/Apps) or copy the plug-ins of that folder into it"
elif [ ${#plugins[@]} -eq 0 ]; then
    editions="none in $KESTAVORN_HOME/Apps: no edition plug-in is built yet, so the games page stays empty"
else
    editions="${#plugins[@]} plug-ins in $KESTAVORN_HOME/Apps"
    if [ -e "$KESTAVORN_HOME/Apps/libPlay_BC.so" ]; then
        editions="$editions; the games page lists
                  $((${#plugins[@]} - 1)): the Burning Crusade one (libPlay_BC.so) is built but not listed"
    fi
fi

# The launcher opens its web links (account pages, forums, news, slides) through xdg-open,
# which without a web browser opens nothing and prints errors, the link among them.
if ! kestavorn_has_web_browser; then
    browser_notice="
  web links:      no web browser found: the launcher's web links open nothing here (install
                  one, e.g. the Debian package firefox-esr or chromium, to follow them)"
else
    browser_notice=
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
  to stop:        close the launcher's window (signing out restarts it), or press Ctrl+C here$browser_notice
INFO

stage=$build_dir/stage
launcher=$stage/KestavornLauncher
if [ "${QT_QPA_PLATFORM:-}" = offscreen ] || [ -n "${DISPLAY:-}" ]; then
    if [ -n "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
        echo "  window:         on display $DISPLAY"
    else
        echo "  window:         none (QT_QPA_PLATFORM=offscreen)"
    fi
else
    # No display: a virtual one, which no screen shows. It tells its display and authority file,
    # then stays up until its input ends: when the cleanup closes it, after the launchers, or
    # when this script ends in any other way.
    coproc virtual_display {
        exec setsid xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
            bash -c 'printf "%s\n" "$DISPLAY" "$XAUTHORITY"; read -r _ || true'
    }
    # Bash drops the coproc's variables once it has ended.
    display_pid=$virtual_display_PID display_output=${virtual_display[0]} display_input=${virtual_display[1]}
    end_virtual_display() {
        [ -z "${virtual_display_PID:-}" ] || exec {display_input}>&-
        wait "$display_pid" 2>/dev/null || true
    }
    # Registered before the launchers' step below, so it runs after every launcher has ended.
    cleanup+=(end_virtual_display)
    { read -r -t 60 -u "$display_output" DISPLAY && read -r -t 5 -u "$display_output" XAUTHORITY; } ||
        { echo "the virtual display did not start" >&2; exit 1; }
    export DISPLAY XAUTHORITY
    echo "  window:         on the virtual display $DISPLAY (Xvfb, not on any screen); to look at it"
    echo "                  with ImageMagick (Debian package imagemagick, which this script does not install):"
    echo "                  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root shot.png"
fi
cleanup+=('kestavorn_stop_launchers "$stage" "$run_mark"')
# As when started by hand, the launcher keeps the terminal as its input and the default actions of
# SIGINT and SIGQUIT, which a job in the background would lose.
setsid env --default-signal=INT,QUIT "$launcher" ${launcher_arguments[@]+"${launcher_arguments[@]}"} <&0 &
wait "$!" || true
# A launcher that restarted itself runs on, and so do the service and the virtual display.
kestavorn_wait_for_launchers "$stage" "$run_mark"
