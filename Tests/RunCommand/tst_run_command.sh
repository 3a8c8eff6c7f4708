#!/usr/bin/env bash
# The run command's processes: it starts the demo service and the launcher; a launcher that
# restarts itself (sign-out) keeps the service up; the service stops with the last launcher;
# Ctrl+C leaves nothing of the run behind, ends the launcher as its Quit does before the virtual
# display where there is no display, and is taken at once even while the launcher is stopped;
# a closing terminal's two hang-ups, and a second Ctrl+C while the run ends, end everything as
# one Ctrl+C does, with and without a display; a second run beside a launcher of its instance
# key starts nothing, and one with another key in the same working folder ends only its own on
# Ctrl+C. The restart is played as the launcher plays it: a second launcher of the same working
# folder and environment, detached in a session of its own, then the first one ends.
# Arguments: the source folder and the build folder (whose programs are built).
set -euo pipefail
root=$1
build_dir=$2
. "$root/scripts/common.sh"
stage=$build_dir/stage

work=$(mktemp -d)
# Instance keys of this build's own, never the user's default one.
key=tst-run-command-$(printf '%s' "$build_dir" | md5sum | cut -c1-12)
# The temporary folder of the runs of each key: $work/tmp-KEY, unless a collision (start_run)
# made the runs of that key take a fresh one.
declare -A tmp_of=()
run_pid=
runs=()
finish() {
    local run
    for run in ${runs[@]+"${runs[@]}"}; do
        kill -KILL -- "-$run" 2>/dev/null || true
    done
    for home in "$work"/home-*; do
        kestavorn_stop_launchers "$stage" "KESTAVORN_HOME=$home" 2>/dev/null || true
        # A virtual display runs in a session of its own.
        # shellcheck disable=SC2046 # one id per word
        kill $(processes_of_home "$home") 2>/dev/null || true
    done
    rm -rf "$work"
}
trap finish EXIT

run_out=$work/run.out
fail() {
    echo "FAIL: $*" >&2
    [ ! -f "$run_out" ] || sed 's/^/  run.sh: /' "$run_out" >&2
    exit 1
}

# Microseconds by the clock.
now() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# Polls a condition (a command) for up to $1 seconds, counted by the clock.
wait_for() { kestavorn_poll "$@"; }

# Waits $1 seconds, the gap between two signals a scenario sends: the shell's own timed read of
# a pipe no one writes to, since starting the sleep program on a loaded machine can take longer
# than the gap.
mkfifo "$work/never-written"
exec {never_written}<>"$work/never-written"
pause() { read -r -t "$1" -u "$never_written" _ || true; }

# The seconds since the moment $1 (from now), for the times printed.
seconds_since() { echo "$1 $(now)" | awk '{ printf "%.1f s", ($2 - $1) / 1000000 }'; }

launchers() { kestavorn_launchers_of "$stage" "KESTAVORN_HOME=$home"; }
launcher_count() { [ "$(launchers | wc -l)" -eq "$1" ]; }
launcher_count_or_run_ended() { launcher_count "$1" || run_ended; }
collides() { grep -q 'guard cannot be set up: its key collides' "$run_out"; }
one_launcher() { launcher_count 1; }
two_launchers() { launcher_count 2; }
no_launcher() { [ -z "$(launchers)" ]; }
run_ended() { ! kill -0 "$run_pid" 2>/dev/null; }
# The processes with the working folder $1 in their environment, whatever their session.
processes_of_home() { grep -lsxzF "KESTAVORN_HOME=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }
# The state letter of process $1 (R, S, T for stopped, Z for ended...); nothing once it is gone.
process_state() { local stat; stat=$(cat "/proc/$1/stat" 2>/dev/null) && stat=${stat##*) } && echo "${stat%% *}"; }
process_runs() { local state; state=$(process_state "$1") && [ -n "$state" ] && [ "$state" != Z ]; }
is_stopped() { [ "$(process_state "$1")" = T ]; }
api_url() { sed -n 's/^  web API: *//p' "$run_out"; }
service_answers() { curl -fsS -o /dev/null --max-time 5 "${1%/api}/web/rules"; }
# Nothing of the run is left: no process of its session and none that has its working folder.
nothing_left() {
    [ -z "$(ps -o pid= -s "$run_pid")" ] && ! grep -qlsxF "KESTAVORN_HOME=$home" /proc/[0-9]*/environ 2>/dev/null
}

# The run to come: working folder home-$1, its output in run-$2.out.
use_run() {
    home=$work/home-$1
    run_out=$work/run-$2.out
    mkdir -p "$home"
    : >"$run_out"
}

# Starts the run command of use_run's working folder with the instance key named $1 and the
# temporary folder $tmp ($work/tmp-$1) in the background, in a session of its own as a terminal
# would: run_pid is then its id and its session's. With "offscreen" or "virtual" as $2, its
# launchers tell each window they show on its output; with "virtual", it runs with no display
# (it makes a virtual one).
run_command() {
    local input=/dev/null
    tmp=${tmp_of[$1]:-$work/tmp-$1}
    mkdir -p "$tmp"
    if [ -n "${2:-}" ]; then
        # The launchers tell their windows until their input ends, which a pipe open for
        # writing by its reader never does.
        input=$work/input-$1
        mkfifo "$input"
    fi
    (
        unset KESTAVORN_API_URL KESTAVORN_UPDATE_URL KESTAVORN_WEB_URL KESTAVORN_FORUMS_URL KESTAVORN_PICTURE_URL \
              KESTAVORN_DOWNLOAD_URL KESTAVORN_MODULE_CACHE
        export KESTAVORN_HOME=$home KESTAVORN_BUILD_DIR=$build_dir QT_QPA_PLATFORM=offscreen \
               KESTAVORN_INSTANCE_KEY=$key-$1 KESTAVORN_JOBS=1 TMPDIR=$tmp
        [ -z "${2:-}" ] || export KESTAVORN_BENCH_WINDOWS=1
        [ "${2:-}" != virtual ] || unset QT_QPA_PLATFORM DISPLAY
        exec setsid "$root/scripts/run.sh" --no-throttle >"$run_out" 2>&1 <>"$input"
    ) &
    run_pid=$!
    runs+=("$run_pid")
}

# Starts the run command with the working folder home-$1 and the instance key named $2
# (default: $1), and waits for its launcher: the working folder's launchers are then $3
# (default 1). $4 goes to run_command.
start_run() {
    local try
    for try in 1 2 3 4 5; do
        use_run "$1" "${2:-$1}"
        run_command "${2:-$1}" "${4:-}"
        wait_for 240 launcher_count_or_run_ended "${3:-1}" || fail "no launcher started"
        if launcher_count "${3:-1}" || ! collides || [ "$try" -eq 5 ]; then break; fi
        # The system finds the guard's objects by 16 bits of their key files' inode numbers: on a
        # busy machine a fresh key file can name another program's object. No fault of the run
        # command, which says so and how to clear it.
        echo "the guard's key collides with another object here; the run starts again with a fresh temporary folder"
        wait "$run_pid" || true
        tmp_of[${2:-$1}]=$work/tmp-${2:-$1}-$try
    done
    launcher_count "${3:-1}" || fail "no launcher started"
    [ -L "$home/Apps" ] && [ -L "$home/Locales" ] || fail "the working folder's Apps/ and Locales/ were not linked"
    service=$(api_url)
    [ -n "$service" ] && service_answers "$service" || fail "the demo service does not answer"
}

# Starts a second launcher as a restart does, then ends the first one.
restart_launcher() {
    local first
    first=$(launchers)
    (cd "$home" && exec setsid xargs -0 -a "/proc/$first/environ" sh -c \
        'exec env -i "$@" KESTAVORN_INSTANCE_KEY="$KESTAVORN_INSTANCE_KEY-restarted" "$0"' \
        "$stage/KestavornLauncher" </dev/null >/dev/null 2>&1) &
    wait_for 60 two_launchers || fail "the restarted launcher did not start"
    kill "$first"
    wait_for 30 one_launcher || fail "the first launcher did not end"
}

echo "== a restart keeps the service; it stops with the last launcher"
start_run ends
# The scan for launchers runs no program per process (it took tens of seconds under load):
# with no program to be found it still finds the one launcher.
scan=$(PATH=/nonexistent kestavorn_launchers_of "$stage" "KESTAVORN_HOME=$home" 2>&1) || true
[ "$scan" = "$(launchers)" ] && [[ $scan =~ ^[0-9]+$ ]] || fail "the scan for launchers needs programs: $scan"
# Without a web browser the launcher's web links open nothing: the run command says so once.
if kestavorn_has_web_browser; then
    ! grep -q 'no web browser found' "$run_out" || fail "a missing web browser told though one is there"
else
    [ "$(grep -c 'no web browser found' "$run_out")" -eq 1 ] || fail "a missing web browser not told once"
fi
restart_launcher
service_answers "$service" || fail "the service stopped with the first launcher"
run_ended && fail "the run command ended while a launcher still runs"
kill "$(launchers)"
wait_for 30 run_ended || fail "the run command did not end with the last launcher"
service_answers "$service" && fail "the service still answers"
wait_for 10 nothing_left || fail "something of the run is left: $(ps -o pid=,args= -s "$run_pid")"
wait "$run_pid" || true

echo "== Ctrl+C after a restart leaves nothing running"
start_run interrupted
restart_launcher
kill -INT -- "-$run_pid"
wait_for 30 run_ended || fail "the run command did not end on Ctrl+C"
grep -q '^Stopping: ' "$run_out" || fail "the run command did not say that it stops"
no_launcher || fail "a launcher still runs after Ctrl+C"
service_answers "$service" && fail "the service still answers after Ctrl+C"
wait_for 10 nothing_left || fail "something of the run is left after Ctrl+C"
wait "$run_pid" || true
run_pid=

echo "== a second run beside a launcher of its instance key starts nothing"
start_run shared
first_run=$run_pid
first_service=$service
first_launcher=$(launchers)
use_run shared shared-again
run_command shared
wait_for 240 run_ended || fail "the second run did not end"
second=0
wait "$run_pid" || second=$?
[ "$second" -ne 0 ] || fail "the second run ended with 0"
grep -q 'runs already' "$run_out" || fail "the second run did not say that a launcher runs"
! grep -q '^  demo service:' "$run_out" || fail "the second run went on to start its demo service"
[ "$(launchers)" = "$first_launcher" ] || fail "the first run's launcher did not stay alone: $(launchers)"

echo "== Ctrl+C of a run with another key in the same working folder ends only its own"
start_run shared beside 2
kill -INT -- "-$run_pid"
wait_for 30 run_ended || fail "the run command did not end on Ctrl+C"
wait "$run_pid" || true
[ "$(launchers)" = "$first_launcher" ] || fail "the first run's launcher did not stay alone: $(launchers)"
service_answers "$first_service" || fail "the first run's service stopped"
run_pid=$first_run
kill -INT -- "-$run_pid"
wait_for 30 run_ended || fail "the first run did not end on Ctrl+C"
no_launcher || fail "a launcher still runs after Ctrl+C"
wait_for 10 nothing_left || fail "something of the first run is left after Ctrl+C"
wait "$run_pid" || true
run_pid=
# Starts the run of the working folder home-$1 with the instance key named $1, on the display
# "offscreen" or "virtual" ($2), and waits for its sign-in window: the launcher then takes its
# end signals. xvfb is then the id of its virtual display, if it has one.
start_run_to_sign_in() {
    start_run "$1" "$1" 1 "$2"
    wait_for 60 grep -q '^window shown: .*LogonWindow$' "$run_out" || fail "the sign-in window was not shown"
    xvfb=$(for pid in $(processes_of_home "$home"); do [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != Xvfb ] || echo "$pid"; done)
    if [ "$2" = virtual ]; then
        [[ $xvfb =~ ^[0-9]+$ ]] || fail "not one virtual display runs: $xvfb"
    else
        [ -z "$xvfb" ] || fail "a virtual display runs beside a display: $xvfb"
    fi
}

# Whether the launchers have ended, and then the virtual display $xvfb (if any), since the
# moment $interrupted: launchers_ended and display_ended say when, for the times printed. The
# display is looked at before the launchers: a launcher seen after it went was there then, and
# display_went_first says so.
watch_ending() {
    local display=
    [ -z "$xvfb" ] || ! process_runs "$xvfb" || display=yes
    if [ -n "$(launchers)" ]; then
        [ -n "$display" ] || [ -z "$xvfb" ] || display_went_first=yes
        return 1
    fi
    launchers_ended=${launchers_ended:-$(seconds_since "$interrupted")}
    [ -z "$display" ] || return 1
    [ -z "$xvfb" ] || display_ended="the virtual display within $(seconds_since "$interrupted")"
}

# After the end signals named $1, sent at $interrupted: the launcher ends as its Quit does, then
# the virtual display, then the run, with run_status its exit status; nothing of the run is
# left, not even a file in its temporary folder.
check_ending() {
    local left
    display_went_first=
    launchers_ended=
    display_ended=
    wait_for 60 watch_ending || fail "the launcher or the virtual display did not end on $1"
    [ -z "$display_went_first" ] || fail "the virtual display ended before the launcher on $1"
    wait_for 60 run_ended || fail "the run command did not end on $1"
    run_status=0
    wait "$run_pid" || run_status=$?
    echo "after $1: the launcher ended within $launchers_ended, ${display_ended:-no virtual display}," \
         "the run within $(seconds_since "$interrupted") (status $run_status)"
    wait_for 60 nothing_left || fail "something of the run is left after $1: $(ps -o pid=,args= -s "$run_pid")" \
        "$(processes_of_home "$home" | xargs -r ps -o pid=,args= -p)"
    grep -q "Ending on the system's signal" "$home/Launcher.log" || fail "the launcher did not end as its Quit does on $1"
    left=$(cd "$home" && compgen -G '.Launcher.ini.work-*') && fail "the settings work folder is left: $left"
    left=$(ls -A "$tmp")
    [ -z "$left" ] || fail "left in the run's temporary folder after $1: $left"
    run_pid=
}

echo "== Ctrl+C without a display ends the launcher as its Quit does, then the virtual display"
start_run_to_sign_in virtual virtual
in_group=$(ps -e -o pgid=,pid=,comm= | awk -v run="$run_pid" '$1 == run && ($3 == "Xvfb" || $3 == "xvfb-run")')
[ -z "$in_group" ] || fail "the virtual display would get the terminal's Ctrl+C: $in_group"
interrupted=$(now)
kill -INT -- "-$run_pid"
check_ending Ctrl+C

# A closing terminal hangs up twice, a few milliseconds apart (the kernel, then the shell that
# ran the command); a player presses Ctrl+C again while the run ends. Either second signal
# comes while the run still ends its launcher: a launcher takes more than a few milliseconds to
# end, and for Ctrl+C it is kept stopped until the second has been sent, however fast it ends.
for display in offscreen virtual; do
    echo "== a closing terminal's two hang-ups end everything the run started ($display)"
    start_run_to_sign_in "hang-up-$display" "$display"
    interrupted=$(now)
    kill -HUP -- "-$run_pid"
    pause 0.005
    kill -HUP -- "-$run_pid" || fail "the run had ended before the second hang-up, before its launcher could"
    check_ending "two hang-ups"

    echo "== Ctrl+C twice, 0.3 s apart, ends everything the run started ($display)"
    start_run_to_sign_in "twice-$display" "$display"
    slow=$(launchers)
    kill -STOP "$slow"
    wait_for 60 is_stopped "$slow" || fail "the launcher did not stop"
    interrupted=$(now)
    kill -INT -- "-$run_pid"
    pause 0.3
    kill -INT -- "-$run_pid" || fail "the run had ended before the second Ctrl+C, with its launcher stopped"
    kill -CONT "$slow"
    check_ending "Ctrl+C twice"
    [ "$run_status" -eq 130 ] || fail "the run ended with $run_status, not 130, on Ctrl+C twice"
done

echo "== Ctrl+C is taken at once while the launcher is stopped, which is killed after its grace"
start_run stopped
stopped=$(launchers)
kill -STOP "$stopped"
wait_for 60 is_stopped "$stopped" || fail "the launcher did not stop"
interrupted=$(now)
kill -INT -- "-$run_pid"
wait_for 60 grep -q '^Stopping: ' "$run_out" || fail "the run command did not say that it stops"
said=$(seconds_since "$interrupted")
is_stopped "$stopped" || fail "the launcher was not stopped any more when the run said that it stops"
wait_for 60 run_ended || fail "the run command did not end on Ctrl+C"
echo "after Ctrl+C: said that it stops within $said, ended within $(seconds_since "$interrupted")"
status=0
wait "$run_pid" || status=$?
[ "$status" -eq 130 ] || fail "the run ended with $status, not 130"
no_launcher || fail "the stopped launcher still runs"
! grep -q "Ending on the system's signal" "$home/Launcher.log" || fail "the stopped launcher was not killed"
wait_for 10 nothing_left || fail "something of the run is left after Ctrl+C"
run_pid=
# The killed launcher's guard objects would stay until the machine restarts.
TMPDIR=$tmp KESTAVORN_INSTANCE_KEY=$key-stopped "$build_dir/tools/kestavorn_instance_check" --drop-left-behind

echo "== a web browser is found by its program, by \$BROWSER, and missing otherwise"
programs=$work/programs
mkdir -p "$programs"
ln -s "$(type -P true)" "$programs/chromium"
PATH=$programs BROWSER= kestavorn_has_web_browser || fail "chromium not taken for a web browser"
rm "$programs/chromium"
! PATH=$programs BROWSER= kestavorn_has_web_browser || fail "a web browser found where there is none"
PATH=$programs BROWSER=my-browser kestavorn_has_web_browser || fail "\$BROWSER not taken for a web browser"
echo "PASS"
