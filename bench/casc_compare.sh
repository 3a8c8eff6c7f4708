# Sourced by the storage benchmark scripts, which set ROOT and BUILD_DIR: the two sides of their
# comparisons, on the helpers of reference_tree.sh.
. "$ROOT/bench/reference_tree.sh"

# casc_sides TARGET COMMIT: BENCH, the benchmark program TARGET of BUILD_DIR; REFERENCE, the same
# program built from this tree's storage benchmarks (their programs, CascBench*.h,
# casc_bench.cmake) and storage test kit with the storage engine and the rest of commit COMMIT,
# into BUILD_DIR/casc-COMMIT-reference/ (with REFERENCE_BUILD set, that build folder's program,
# nothing built); WORK_DIR, the work folder, with TIMES, an empty file in it.
casc_sides() {
    BENCH="$BUILD_DIR/bench/$1"
    [ -x "$BENCH" ] || { echo "missing $BENCH: build the target $1" >&2; exit 2; }
    if [ -z "${REFERENCE_BUILD:-}" ]; then
        extract_reference "casc-$2" "$2" "the reference engine"
        take_into_reference bench/casc_index_bench.cpp bench/casc_repair_bench.cpp bench/CascBenchEngine.h \
            bench/CascBenchStorage.h bench/casc_bench.cmake Tests/CASC/Kit
        build_reference casc_bench.cmake "$1"
    fi
    reference_program "$1"
    use_work_dir storage times
    TIMES="$WORK_DIR/times"
    : > "$TIMES"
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

# generate_storage WHAT [ARG...]: LOAD_START, the 1-minute load average now; then the storage of
# RECORDS records (default 60000), LOOSE (default 20000) of them loose entries, written into the
# work folder by BENCH with ARG... added, and a line that says what it holds (WHAT added to it).
generate_storage() {
    what=$1
    shift
    LOAD_START=$(cut -d' ' -f1 /proc/loadavg)
    "$BENCH" --generate "$WORK_DIR/storage" --records "${RECORDS:-60000}" --loose "${LOOSE:-20000}" "$@"
    echo "storage: ${RECORDS:-60000} records, ${LOOSE:-20000} of loose entries$what, $(du -sh "$WORK_DIR/storage" | cut -f1)"
}
