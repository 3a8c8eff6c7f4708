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
