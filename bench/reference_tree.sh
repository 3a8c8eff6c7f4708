# Sourced by the benchmarks that time this tree against the same program built from an earlier
# commit of this repository; needs ROOT and BUILD_DIR. Needs git and what scripts/build.sh needs.

# extract_reference NAME COMMIT WHAT: the tree of COMMIT, extracted into
# $BUILD_DIR/NAME-reference/source (REFERENCE_SOURCE); REFERENCE_BUILD names the folder that
# build_reference builds it into.
extract_reference() {
    REFERENCE_SOURCE="$BUILD_DIR/$1-reference/source"
    REFERENCE_BUILD="$BUILD_DIR/$1-reference/build"
    echo "== building $3 ($2) into $REFERENCE_BUILD"
    rm -rf "$REFERENCE_SOURCE"
    mkdir -p "$REFERENCE_SOURCE"
    # Extracted as new files (-m): a build of another commit in the same folder is rebuilt.
    git -C "$ROOT" archive "$2" | tar -x -m -C "$REFERENCE_SOURCE"
}

# take_into_reference PATH...: this tree's files or folders PATH (relative to ROOT) replace the
# extracted tree's: the benchmark programs and what they share, so that both sides run the same.
take_into_reference() {
    for path in "$@"; do
        rm -rf "${REFERENCE_SOURCE:?}/$path"
        cp -R "$ROOT/$path" "$REFERENCE_SOURCE/$path"
    done
}

# build_reference SNIPPET TARGET: builds TARGET of the extracted tree (Release), whose bench/
# then holds only the benchmarks of this tree's bench/SNIPPET (a CMake file defining TARGET,
# taken in first with take_into_reference): the reference's other benchmarks need not build.
build_reference() {
    echo "include($1)" > "$REFERENCE_SOURCE/bench/CMakeLists.txt"
    launcher=
    command -v ccache >/dev/null 2>&1 && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    cmake -S "$REFERENCE_SOURCE" -B "$REFERENCE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVORN_SANITIZE=OFF $launcher >/dev/null
    cmake --build "$REFERENCE_BUILD" --parallel "${JOBS:-$(nproc)}" --target "$2" >/dev/null
}

# reference_program TARGET: REFERENCE, the program TARGET of REFERENCE_BUILD; the script ends
# when it is missing.
reference_program() {
    REFERENCE="$REFERENCE_BUILD/bench/$1"
    [ -x "$REFERENCE" ] || { echo "missing $REFERENCE" >&2; exit 2; }
}

# use_work_dir ENTRY...: WORK_DIR, a new folder in the temporary folder unless it is set; at exit
# its entries ENTRY... go, and the folder itself when it is new.
use_work_dir() {
    OWN_WORK_DIR=0
    if [ -z "${WORK_DIR:-}" ]; then
        WORK_DIR=$(mktemp -d)
        OWN_WORK_DIR=1
    fi
    WORK_ENTRIES="$*"
    trap remove_work_dir EXIT INT TERM
}

remove_work_dir() {
    for entry in $WORK_ENTRIES; do
        rm -rf "${WORK_DIR:?}/$entry"
    done
    [ "$OWN_WORK_DIR" = 1 ] && rm -rf "$WORK_DIR"
    return 0
}

# alternate_sides RUNS SIDE PROJECT REFERENCE: runs "SIDE project PROJECT" and "SIDE reference
# REFERENCE" RUNS times each, in pairs, neither always first.
alternate_sides() {
    pair=0
    while [ "$pair" -lt "$1" ]; do
        if [ $((pair % 2)) = 0 ]; then
            "$2" project "$3"
            "$2" reference "$4"
        else
            "$2" reference "$4"
            "$2" project "$3"
        fi
        pair=$((pair + 1))
    done
}

# median_of FILE SIDE FIELD: the median of FIELD (FIELD=value words from the third on) over the
# lines of FILE that start with SIDE.
median_of() {
    awk -v side="$2" -v field="$3" '$1 == side { for (i = 3; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == field) print kv[2] } }' \
        "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# ratio A B: A / B with three decimals.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}
