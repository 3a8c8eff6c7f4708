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

# The ids of the launcher and updater programs of a stage folder ($1) that run for the working
# folder $2 (their KESTAVORN_HOME), whatever their session: a launcher that restarts itself
# (sign-out, self-update) starts its successor detached.
kestavorn_launchers_of() {
    local stage proc exe
    stage=$(realpath "$1")
    for proc in /proc/[0-9]*; do
        exe=$(readlink "$proc/exe" 2>/dev/null) || continue
        case $exe in
            "$stage/KestavornLauncher" | "$stage/KestavornUpdater") ;;
            *) continue ;;
        esac
        tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "KESTAVORN_HOME=$2" || continue
        echo "${proc#/proc/}"
    done
}

# Returns once no launcher of the stage folder $1 runs for the working folder $2.
kestavorn_wait_for_launchers() {
    while [ -n "$(kestavorn_launchers_of "$1" "$2")" ]; do
        sleep 1
    done
}

# Ends every launcher of the stage folder $1 running for the working folder $2: asked first,
# killed if one is still there after five seconds.
kestavorn_stop_launchers() {
    local pids
    pids=$(kestavorn_launchers_of "$1" "$2")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086 # one id per word
    kill $pids 2>/dev/null || true
    for _ in $(seq 1 50); do
        pids=$(kestavorn_launchers_of "$1" "$2")
        [ -n "$pids" ] || return 0
        sleep 0.1
    done
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
}
