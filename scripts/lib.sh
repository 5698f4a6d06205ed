# shellcheck shell=bash
# What the scripts that run the real program, a browser or a fuzzer share: the run's own work folder
# (also its TMPDIR, its runtime folder and the game's folders for scores and settings), the cleanup
# of what the run started, a virtual X display, the local web server, the sudo choice and the
# sanitizer build. Source it, then `trap lib_cleanup EXIT` (or call lib_cleanup from your own trap);
# lib_start_xvfb for a display, lib_wine_prefix before running Wine.

# A step that fails ends the script (set -e): this names it, where the script itself says nothing.
trap 'echo "${0##*/}: stopped at line $LINENO, where this failed (status $?): $BASH_COMMAND" >&2' ERR

# The temporary folder the caller had, for what must outlast the run (lib_keep).
lib_caller_tmp=${TMPDIR:-/tmp}
lib_work=$(mktemp -d)
# What the programs started from here leave in the temporary folder (Chromium's, the sound
# server's) goes with the rest; the sound server keeps to a runtime folder of ours too.
mkdir -m 700 "$lib_work/tmp" "$lib_work/run"
export TMPDIR="$lib_work/tmp" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$lib_work/run}"
# The program keeps its scores and settings here, not in the user's own folders.
export XDG_DATA_HOME="$lib_work/xdg-data" XDG_CONFIG_HOME="$lib_work/xdg-config"
lib_xvfb_pid=""
lib_xvfb_display=""
lib_web_port=""
lib_kept=""
lib_pids=()

# Processes of ours that lib_cleanup ends, should the script stop before they do. Only these are
# ever signalled, by their id, and only while they are still this shell's unwaited children, so that
# an id the system has given to another process since is never hit: other runs share the machine.
lib_track() { lib_pids+=("$@"); }

# Copies files ($@) that tell why a run failed into a folder of this run's that outlasts it, named
# in lib_kept; every call of one run uses the same folder, and no two runs share one. Called as a
# command of its own, not in $(...), which would forget the folder for the next call.
lib_keep() {
    if [ -z "$lib_kept" ]; then
        lib_kept=$(mktemp -d "$lib_caller_tmp/plomek-$(basename "$0")-failed.XXXXXX")
    fi
    cp -r "$@" "$lib_kept/"
}

lib_cleanup() {
    local pid ours
    ours=" $(jobs -p | tr '\n' ' ') "
    for pid in "${lib_pids[@]}"; do
        [[ $ours == *" $pid "* ]] && { kill -KILL "$pid" 2>/dev/null || true; }
    done
    for pid in "${lib_pids[@]}"; do
        [[ $ours == *" $pid "* ]] && { wait "$pid" 2>/dev/null || true; }
    done
    # Wine's processes belong to a server of our own prefix; ending that server ends them all.
    if [ "${WINEPREFIX:-}" = "$lib_work/prefix" ]; then
        wineserver -k 2>/dev/null || true
        timeout 10 wineserver -w 2>/dev/null || true
        # The server's socket folder is named after the prefix's device and inode, in a folder of
        # its own under /tmp that nothing else removes.
        local server="" dir dev ino
        if read -r dev ino < <(stat -c '%d %i' "$WINEPREFIX" 2>/dev/null); then
            server=$(printf 'server-%x-%x' "$dev" "$ino")
        fi
        for dir in /tmp/wine-*/"$server"; do
            if [ -n "$server" ] && [ -d "$dir" ]; then
                rm -rf "$dir"
                rmdir "${dir%/*}" 2>/dev/null || true
            fi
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
    lib_xvfb_display=""
}

# A fresh X display of 800 x 600 (or $1, as 320x240), as DISPLAY. Xvfb takes a free display
# number itself and writes it to the descriptor given once it takes connections: no guess that
# another run on the machine could take first.
lib_start_xvfb() {
    local fd
    : >"$lib_work/display"
    exec {fd}>"$lib_work/display"
    # -noreset: between two programs the server would start afresh and turn the next one away.
    Xvfb -displayfd "$fd" -screen 0 "${1:-800x600}x24" -nolisten tcp -noreset >"$lib_work/xvfb.log" 2>&1 &
    lib_xvfb_pid=$!
    exec {fd}>&-
    for _ in $(seq 100); do
        [ -s "$lib_work/display" ] && break
        kill -0 "$lib_xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$lib_work/display" ]; then
        echo "no virtual X display could be started:" >&2
        sed 's/^/  | /' "$lib_work/xvfb.log" >&2
        lib_stop_xvfb KILL
        return 1
    fi
    lib_xvfb_display=$(head -n 1 "$lib_work/display")
    export DISPLAY=:$lib_xvfb_display
}

# Serves folder $1 on this machine only (scripts/web-serve.py, on a port the system picks) and
# sets lib_web_port; lib_cleanup ends the server.
lib_serve() {
    local here
    here=$(dirname "${BASH_SOURCE[0]}")
    python3 -u "$here/web-serve.py" "$1" --port 0 >"$lib_work/server.log" 2>&1 &
    lib_server_pid=$!
    lib_track "$lib_server_pid"
    lib_web_port=""
    for _ in $(seq 100); do
        lib_web_port=$(sed -nE 's#.*http://127\.0\.0\.1:([0-9]+)/.*#\1#p' "$lib_work/server.log" | head -n 1)
        [ -n "$lib_web_port" ] && return 0
        kill -0 "$lib_server_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "the web server did not start:" >&2
    sed 's/^/  | /' "$lib_work/server.log" >&2
    return 1
}

# playwright-core in a folder of its own, beside the build (build-web-tools/, named in
# lib_playwright_tools); Chromium is Debian's.
lib_playwright() {
    local version=1.66.1
    lib_playwright_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-web-tools
    if [ ! -f "$lib_playwright_tools/node_modules/playwright-core/package.json" ] ||
       ! grep -q "\"version\": \"$version\"" "$lib_playwright_tools/node_modules/playwright-core/package.json"; then
        mkdir -p "$lib_playwright_tools"
        npm install --prefix "$lib_playwright_tools" --no-audit --no-fund --no-save --silent "playwright-core@$version"
    fi
}

# What the server said besides its address (nothing, while all is well).
lib_server_said() { tail -n +2 "$lib_work/server.log"; }

# How to run a command as root: lib_sudo is () for root, (sudo) where sudo is there; fails with one
# line naming $1, what it was wanted for, where neither is.
lib_choose_sudo() {
    # shellcheck disable=SC2034  # for the scripts that source this
    if [ "$(id -u)" -eq 0 ]; then
        lib_sudo=()
    elif command -v sudo >/dev/null; then
        lib_sudo=(sudo)
    else
        echo "$1 needs root, and this is neither root nor has sudo" >&2
        return 1
    fi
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
