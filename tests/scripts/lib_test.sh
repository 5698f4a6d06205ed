#!/usr/bin/env bash
# scripts/lib.sh as the checks use it, each case in a shell of its own: what a failing run keeps,
# what the cleanup ends and removes, two displays at once, the web server, and the line naming a
# failed step. Prints nothing while every case holds.
# Usage: tests/scripts/lib_test.sh path/to/scripts/lib.sh
# shellcheck disable=SC2016  # each case's code is expanded by the shell that runs it
set -euo pipefail
lib=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failed=0
fail() { echo "lib_test: $*"; failed=1; }

# $1 the case; the rest runs in bash with the library sourced, in a temporary folder of the case's
# own ($TMPDIR), its cleanup on exit; what it prints is compared by the case.
in_lib() {
    local name=$1
    shift
    mkdir -p "$top/$name"
    TMPDIR="$top/$name" bash -c 'set -euo pipefail; . "$0"; trap lib_cleanup EXIT; '"$1" "$lib" 2>&1
}

# Two pictures kept by one run go into one folder of its own, which the cleanup leaves.
out=$(in_lib keep 'echo a >"$lib_work/a.png"; echo b >"$lib_work/b.png"
                   lib_keep "$lib_work/a.png"; first=$lib_kept; lib_keep "$lib_work/b.png"
                   [ "$first" = "$lib_kept" ] || echo "two folders: $first $lib_kept"
                   echo "$lib_kept"') || fail "keep: $out"
kept=$(tail -n 1 <<<"$out")
held=$(cd "$kept" 2>/dev/null && printf '%s ' *) || true
[ "$held" = "a.png b.png " ] || fail "keep: $kept holds '$held'; said $out"
[[ $kept == "$top/keep/plomek-"*"-failed."* ]] || fail "keep: the folder $kept is not under the caller's TMPDIR"
[ "$(ls "$top/keep")" = "$(basename "$kept")" ] || fail "keep: the work folder was left: $(ls "$top/keep")"

# The cleanup ends a tracked process still running, leaves one already waited for alone (its id may
# be another's by now), and removes the work folder.
out=$(in_lib cleanup 'sleep 30 & running=$!; lib_track "$running"
                      sleep 0 & done=$!; lib_track "$done"; wait "$done"
                      echo "$running"; lib_cleanup; trap - EXIT
                      kill -0 "$running" 2>/dev/null && echo "still running"
                      [ -d "$lib_work" ] && echo "work folder left"; true') || fail "cleanup: $out"
[ "$(wc -l <<<"$out")" -eq 1 ] || fail "cleanup: $out"

# Two displays at once, each on a number Xvfb chose, each taking clients; gone after the cleanup.
if command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null; then
    out=$(in_lib xvfb 'lib_start_xvfb 320x240; one=$DISPLAY; pid=$lib_xvfb_pid
                       ( lib_start_xvfb 400x240; echo "$DISPLAY"; xdpyinfo | grep -o "400x240 pixels"
                         lib_stop_xvfb )
                       echo "$one"; xdpyinfo | grep -o "320x240 pixels"; echo "$pid"') || fail "xvfb: $out"
    mapfile -t said <<<"$out"
    if [ "${#said[@]}" -ne 5 ] || [ "${said[0]}" = "${said[2]}" ] || [ "${said[1]}" != "400x240 pixels" ] ||
       [ "${said[3]}" != "320x240 pixels" ]; then
        fail "xvfb: two displays at once said: $out"
    elif kill -0 "${said[4]}" 2>/dev/null; then
        fail "xvfb: the display's server outlived the cleanup"
    fi
fi

# The one web server: a file of the folder served on this machine, and nothing said per request.
if command -v python3 >/dev/null; then
    out=$(in_lib serve 'mkdir "$lib_work/site"; echo served >"$lib_work/site/a.txt"
                        lib_serve "$lib_work/site"
                        python3 -c "import urllib.request, sys; print(urllib.request.urlopen(sys.argv[1]).read().decode().strip())" \
                            "http://127.0.0.1:$lib_web_port/a.txt"
                        echo "said: $(lib_server_said)"') || fail "serve: $out"
    [ "$out" = $'served\nsaid: ' ] || fail "serve: $out"
fi

# A step that fails under set -e is named with its line.
out=$(in_lib step 'true
                   grep -q nothing /dev/null
                   echo never') && fail "step: the script went on"
[ "$out" = "lib.sh: stopped at line 2, where this failed (status 1): grep -q nothing /dev/null" ] || fail "step: said '$out'"

exit "$failed"
