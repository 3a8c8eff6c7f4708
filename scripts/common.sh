# Shared by the scripts of this folder; sourced, not run.

# Configures a build folder ($1) for Ninja in Debug, with ccache when it is there; further
# arguments go to cmake.
kestavorn_configure() {
    local build_dir=$1
    shift
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" "$@"
}

# ccache hits across clones in other folders.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

# The ids of the launcher and updater programs of a stage folder ($1) whose environment holds
# the entry $2 (such as KESTAVORN_HOME=/some/folder, or the run command's KESTAVORN_RUN_ID=...),
# whatever their session: a launcher that restarts itself (sign-out, self-update) starts its
# successor detached, with its own environment. Shell builtins only: a scan that started a
# program per process took tens of seconds on a loaded machine.
kestavorn_launchers_of() {
    local proc entry
    local -a environment
    for proc in /proc/[0-9]*; do
        # -ef compares the files themselves, so a path of the stage folder through a link matches.
        [[ $proc/exe -ef $1/KestavornLauncher || $proc/exe -ef $1/KestavornUpdater ]] || continue
        { mapfile -d '' -t environment <"$proc/environ"; } 2>/dev/null || continue
        for entry in "${environment[@]}"; do
            if [ "$entry" = "$2" ]; then
                echo "${proc#/proc/}"
                break
            fi
        done
    done
}

# Whether xdg-open, through which the launcher opens web pages, finds a web browser: a default
# one set for the desktop, $BROWSER, or one of the programs it tries by name.
kestavorn_has_web_browser() {
    local browser
    [ -z "${BROWSER:-}" ] || return 0
    [ -z "$(xdg-settings get default-web-browser 2>/dev/null)" ] || return 0
    for browser in x-www-browser firefox firefox-esr iceweasel seamonkey mozilla epiphany konqueror chromium \
                   chromium-browser google-chrome www-browser links2 elinks links lynx w3m; do
        command -v "$browser" >/dev/null 2>&1 && return 0
    done
    return 1
}

# Runs the condition $2... every tenth of a second until it holds or $1 seconds have passed,
# and fails in the second case. The seconds are counted by the clock: on a loaded machine a
# poll takes far longer than its pause.
kestavorn_poll() {
    local deadline=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
    shift
    until "$@"; do
        [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Whether no launcher of the stage folder $1 with the environment entry $2 runs.
kestavorn_no_launcher_of() {
    [ -z "$(kestavorn_launchers_of "$1" "$2")" ]
}

# Returns once no launcher of the stage folder $1 with the environment entry $2 runs.
kestavorn_wait_for_launchers() {
    until kestavorn_no_launcher_of "$1" "$2"; do
        sleep 1
    done
}

# Ends every launcher of the stage folder $1 with the environment entry $2: asked first (SIGTERM,
# which the launcher takes as its Quit), killed if one is still there after five seconds, even
# one that is stopped.
kestavorn_stop_launchers() {
    local pids
    pids=$(kestavorn_launchers_of "$1" "$2")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086 # one id per word
    kill $pids 2>/dev/null || true
    kestavorn_poll 5 kestavorn_no_launcher_of "$1" "$2" && return 0
    pids=$(kestavorn_launchers_of "$1" "$2")
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
}
