# Sourced by the benchmark scripts, so that every figure carries the load average it ran at.

# with_load COMMAND...: runs the command, passing its output on as it comes, every one of its
# "figure:" lines ending in " load=A-B": the 1-minute load average when the command started and
# when the line came. Answers the command's exit status.
with_load() {
    load_status=$(mktemp)
    load_start=$(cut -d' ' -f1 /proc/loadavg)
    { "$@" && echo 0 > "$load_status" || echo $? > "$load_status"; } | awk -v start="$load_start" '
        /^figure: / {
            getline now < "/proc/loadavg"
            close("/proc/loadavg")
            split(now, field, " ")
            $0 = $0 " load=" start "-" field[1]
        }
        { print; fflush() }'
    load_exit=$(cat "$load_status")
    rm -f "$load_status"
    return "$load_exit"
}
