# Shared by the scripts that run the real program on a virtual X display, and by those that build
# with the sanitizers. Source it; call lib_start_xvfb first, lib_wine_prefix before running Wine,
# and lib_cleanup on exit.

lib_work=$(mktemp -d)
# What the programs started from here leave in the temporary folder (Chromium's, the sound
# server's) goes with the rest; the sound server keeps to a runtime folder of ours too.
mkdir -m 700 "$lib_work/tmp" "$lib_work/run"
export TMPDIR="$lib_work/tmp" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$lib_work/run}"
# The program keeps its scores and settings here, not in the user's own folders.
export XDG_DATA_HOME="$lib_work/xdg-data" XDG_CONFIG_HOME="$lib_work/xdg-config"
lib_xvfb_pid=""
lib_xvfb_display=""
lib_pids=()

# Processes of ours that lib_cleanup ends, should the script stop before they do. Only these are
# ever signalled, by their id: other runs share the machine.
lib_track() { lib_pids+=("$@"); }

lib_cleanup() {
    local pid
    for pid in "${lib_pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    # Wine's processes belong to a server of our own prefix; ending that server ends them all.
    if [ "${WINEPREFIX:-}" = "$lib_work/prefix" ]; then
        wineserver -k 2>/dev/null || true
        timeout 10 wineserver -w 2>/dev/null || true
        # The server's socket folder is named after the prefix's device and inode, in a folder of
        # its own under /tmp that nothing else removes.
        local server dir
        server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX" 2>/dev/null) 2>/dev/null) || server=""
        for dir in /tmp/wine-*/"$server"; do
            [ -n "$server" ] && [ -d "$dir" ] || continue
            rm -rf "$dir"
            rmdir "${dir%/*}" 2>/dev/null || true
        done
    fi
    lib_stop_xvfb
    rm -rf "$lib_work"
}

# Ends the display lib_start_xvfb started (by a signal of choice, KILL for a crash) and waits for it.
# A killed server leaves its lock and socket behind; those of ours go too.
lib_stop_xvfb() {
    [ -n "$lib_xvfb_pid" ] || return 0
    kill "-${1:-TERM}" "$lib_xvfb_pid" 2>/dev/null || true
    wait "$lib_xvfb_pid" 2>/dev/null || true
    local lock=/tmp/.X$lib_xvfb_display-lock
    if [ -f "$lock" ] && [ "$(tr -d ' \n' <"$lock" 2>/dev/null)" = "$lib_xvfb_pid" ]; then
        rm -f "/tmp/.X11-unix/X$lib_xvfb_display" "$lock"
    fi
    lib_xvfb_pid=""
}

# A fresh X display of 800 x 600 (or $1, as 320x240), as DISPLAY.
lib_start_xvfb() {
    local display
    for _ in 1 2 3 4 5; do
        display=:$((100 + RANDOM % 400))
        [ -e "/tmp/.X11-unix/X${display#:}" ] && continue
        # -noreset: between two programs the server would start afresh and turn the next one away.
        Xvfb "$display" -screen 0 "${1:-800x600}x24" -nolisten tcp -noreset >"$lib_work/xvfb.log" 2>&1 &
        lib_xvfb_pid=$!
        lib_xvfb_display=${display#:}
        export DISPLAY=$display
        for _ in $(seq 50); do
            xdpyinfo >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        kill "$lib_xvfb_pid" 2>/dev/null || true
    done
    echo "no virtual X display could be started" >&2
    return 1
}

# A Wine prefix of our own with a 640 x 480 virtual desktop: exclusive 640 x 480 x 8 works inside
# one. Wine runs in a locale whose code page is not 932, as most players' is: the game's title must
# show right all the same.
lib_wine_prefix() {
    export WINEPREFIX=$lib_work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    lib_wine wineboot -i >/dev/null 2>&1
    lib_wine wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    lib_wine wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 640x480 /f >/dev/null 2>&1
    wineserver -w
}

lib_wine() { LC_ALL=C.UTF-8 "$@"; }

# Waits up to $2 seconds for process $1 to end, and returns its exit code (124 if it did not end).
lib_wait_exit() {
    for _ in $(seq $(($2 * 10))); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1" && return 0 || return $?
        fi
        sleep 0.1
    done
    echo "the game did not end within $2 s" >&2
    return 124
}

# Waits up to 10 s for the game's window (X class plomek) and prints its id; fails when none came.
# With $1, a process id, it gives up as soon as that process has ended.
lib_wait_window() {
    local wid=""
    for _ in $(seq 100); do
        wid=$(xdotool search --classname '^plomek$' 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        [ -n "${1:-}" ] && ! kill -0 "$1" 2>/dev/null && break
        sleep 0.1
    done
    return 1
}

# The build with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer, in build-asan:
# configured, and the targets named ($@; all when none) built. Runs below it then want lib_asan_env.
lib_build_asan() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPLOMEK_SANITIZE=ON >/dev/null
    cmake --build build-asan -j "$(nproc)" ${1:+--target "$@"} >/dev/null
}

lib_asan_env() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}
