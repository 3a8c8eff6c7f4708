# Sourced by the storage benchmark scripts: the reference side of their comparisons, the
# alternation of the two sides and their medians.

# casc_reference ROOT BUILD_DIR COMMIT TARGET: sets REFERENCE to the benchmark program TARGET
# built from this tree's storage benchmarks (their programs, CascBench*.h, casc_bench.cmake)
# and test kit with the storage engine and the rest of commit COMMIT, taken with git archive
# from the repository at ROOT into BUILD_DIR/casc-reference-COMMIT/, as a Release build. With
# REFERENCE_BUILD set, that build folder's program is taken instead and nothing is built.
# JOBS: build jobs (default one per usable core).
casc_reference() {
    ref_root=$1 ref_build_dir=$2 ref_commit=$3 ref_target=$4
    if [ -z "${REFERENCE_BUILD:-}" ]; then
        ref_base="$ref_build_dir/casc-reference-$ref_commit"
        ref_build="$ref_base/build"
        echo "== building the reference engine ($ref_commit) into $ref_build"
        rm -rf "$ref_base/source"
        mkdir -p "$ref_base/source"
        # Extracted as new files (-m): a build of another commit in the same folder is rebuilt.
        git -C "$ref_root" archive "$ref_commit" | tar -x -m -C "$ref_base/source"
        cp "$ref_root"/bench/casc_*_bench.cpp "$ref_root"/bench/CascBench*.h "$ref_root/bench/casc_bench.cmake" \
            "$ref_base/source/bench/"
        rm -rf "$ref_base/source/Tests/CASC/Kit"
        cp -R "$ref_root/Tests/CASC/Kit" "$ref_base/source/Tests/CASC/Kit"
        # Only the storage benchmarks: the reference's others need not build with this tree's files.
        echo 'include(casc_bench.cmake)' > "$ref_base/source/bench/CMakeLists.txt"
        ref_launcher=
        command -v ccache >/dev/null 2>&1 && ref_launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
        cmake -S "$ref_base/source" -B "$ref_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTAVORN_SANITIZE=OFF \
            $ref_launcher >/dev/null
        cmake --build "$ref_build" --parallel "${JOBS:-$(nproc)}" --target "$ref_target" >/dev/null
    else
        ref_build=$REFERENCE_BUILD
    fi
    REFERENCE="$ref_build/bench/$ref_target"
    [ -x "$REFERENCE" ] || { echo "missing $REFERENCE" >&2; return 2; }
}

# casc_sides ROOT BUILD_DIR TARGET COMMIT: BENCH, the benchmark program TARGET of BUILD_DIR;
# REFERENCE, the same program with the storage engine of COMMIT (casc_reference); the work
# folder (take_work_dir).
casc_sides() {
    BENCH="$2/bench/$3"
    [ -x "$BENCH" ] || { echo "missing $BENCH: build the target $3" >&2; exit 2; }
    casc_reference "$1" "$2" "$4" "$3"
    take_work_dir
}

# alternate RUNS SIDE: runs "SIDE project $BENCH" and "SIDE reference $REFERENCE" RUNS times each,
# the two in turn, neither always first.
alternate() {
    alt_run=0
    while [ "$alt_run" -lt "$1" ]; do
        if [ $((alt_run % 2)) = 0 ]; then
            "$2" project "$BENCH"
            "$2" reference "$REFERENCE"
        else
            "$2" reference "$REFERENCE"
            "$2" project "$BENCH"
        fi
        alt_run=$((alt_run + 1))
    done
}

# note_side NAME PROGRAM TAG FIELD WHY: runs PROGRAM on the storage of the work folder, shows its
# line "TAG: ..." and notes it in TIMES for the side NAME; a line without FIELD ("name=value")
# fails the run, WHY told.
note_side() {
    line=$("$2" --dir "$WORK_DIR/storage" | grep "^$3: ")
    echo "$1 $line"
    case " $line " in
        *" $4 "*) ;;
        *) echo "$1: $5" >&2; exit 1 ;;
    esac
    echo "$1 $line" >> "$TIMES"
}

# median SIDE FIELD: the median of FIELD over the lines "SIDE tag: FIELD=value ..." of the file
# $TIMES.
median() {
    awk -v side="$1" -v field="$2" '$1 == side { for (i = 3; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == field) print kv[2] } }' \
        "$TIMES" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# ratio A B: A / B with three decimals.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

# take_work_dir: WORK_DIR, or a new temporary folder where it is unset, with TIMES, an empty
# file in it; at the end, the storage and TIMES are removed, and the folder when it is new.
take_work_dir() {
    own_work_dir=0
    if [ -z "${WORK_DIR:-}" ]; then
        WORK_DIR=$(mktemp -d)
        own_work_dir=1
    fi
    TIMES="$WORK_DIR/times"
    : > "$TIMES"
    trap drop_work_dir EXIT INT TERM
}
drop_work_dir() {
    rm -rf "${WORK_DIR:?}/storage" "$TIMES"
    [ "$own_work_dir" = 1 ] && rm -rf "$WORK_DIR"
    return 0
}
