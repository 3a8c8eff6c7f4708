# Shared by the benchmarks that run the launcher itself; sourced, not run. Gives the launcher a
# working folder of its own (Apps/ and Locales/ of the build's stage), a local demo service for
# every service URL, and its own single-instance key. Sets WORK_DIR and SERVICE_PID, and removes
# both at exit. Needs BUILD_DIR and ROOT.

BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
SERVICE="$BUILD_DIR/tools/kestavorn_fake_service"
LAUNCHER="$BUILD_DIR/stage/KestavornLauncher"
for program in "$SERVICE" "$LAUNCHER"; do
    [ -x "$program" ] || { echo "missing $program: build KestavornLauncher, kestavorn_editions and kestavorn_fake_service" >&2; exit 2; }
done

WORK_DIR=$(mktemp -d)
mkdir -m 700 "$WORK_DIR/runtime"
export XDG_RUNTIME_DIR="$WORK_DIR/runtime"
SERVICE_PID=
cleanup() {
    [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null || true
    rm -rf "$WORK_DIR"
}
trap cleanup EXIT INT TERM

# launcher_home: a fresh working folder in $WORK_DIR/home.
launcher_home() {
    rm -rf "$WORK_DIR/home"
    mkdir -p "$WORK_DIR/home"
    ln -s "$BUILD_DIR/stage/Apps" "$WORK_DIR/home/Apps"
    ln -s "$BUILD_DIR/stage/Locales" "$WORK_DIR/home/Locales"
    export KESTAVORN_HOME="$WORK_DIR/home"
    export KESTAVORN_MODULE_CACHE="$WORK_DIR/home/ModuleCache"
    export KESTAVORN_INSTANCE_KEY="kestavorn-bench-$$"
}

# start_service [ARGS...]: the demo service on 127.0.0.1 behind every service URL.
start_service() {
    "$SERVICE" --port 0 --root "$ROOT/Tests/FakeService/demo" "$@" > "$WORK_DIR/service.out" 2>/dev/null &
    SERVICE_PID=$!
    PORT=
    for _ in $(seq 1 100); do
        PORT=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$WORK_DIR/service.out")
        [ -n "$PORT" ] && break
        sleep 0.05
    done
    [ -n "$PORT" ] || { echo "the demo service did not start" >&2; exit 1; }
    base="http://127.0.0.1:$PORT"
    export KESTAVORN_API_URL="$base/api" KESTAVORN_UPDATE_URL="$base/update" KESTAVORN_WEB_URL="$base/web"
    export KESTAVORN_FORUMS_URL="$base/forums" KESTAVORN_PICTURE_URL="$base/pictures"
    export KESTAVORN_DOWNLOAD_URL="$base/download"
}

# on_display COMMAND...: runs the command on the current display, or under Xvfb when there is
# none (and xvfb-run is there), or on the offscreen platform.
on_display() {
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        "$@"
    elif command -v xvfb-run >/dev/null; then
        xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
    else
        QT_QPA_PLATFORM=offscreen "$@"
    fi
}
