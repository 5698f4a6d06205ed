#!/usr/bin/env bash
# scripts/setup against stand-ins for dpkg-query and apt-get on PATH: for each case, what it asks
# apt to do and what it says. Prints nothing while every case holds; each case that does not, with
# what was expected and what came.
# Usage: tests/scripts/setup_test.sh path/to/scripts/setup
set -euo pipefail
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query -W -f='${Package}:${Status}\n' NAME...: each package's status from $STATUSES
# ("name=status" lines), "install ok installed" for any not there; "unknown" is a package dpkg has
# never heard of, which it names on standard error and then exits 1, as dpkg-query does.
cat >"$work/bin/dpkg-query" <<'STAND_IN'
#!/usr/bin/env bash
[ "$1" = -W ] && [[ $2 == -f=* ]] || { echo "dpkg-query stand-in: unexpected $*" >&2; exit 99; }
shift 2
status=0
for p in "$@"; do
    s=$(sed -n "s/^$p=//p" <<<"$STATUSES")
    case "$s" in
        "") echo "$p:install ok installed" ;;
        unknown) echo "dpkg-query: no packages found matching $p" >&2; status=1 ;;
        *) echo "$p:$s" ;;
    esac
done
exit $status
STAND_IN

# apt-get: notes each call (with the frontend debconf is told to use) in $CALLS; the step named in
# $APT_FAILS ("update" or "install") prints $APT_SAYS and exits 100, as apt does on an error; an
# update that does not fail says $UPDATE_SAYS, as apt says what it could not fetch, and exits 0. An
# install sets up each package asked for and one it needs, with a note of debconf's between.
cat >"$work/bin/apt-get" <<'STAND_IN'
#!/usr/bin/env bash
echo "${DEBIAN_FRONTEND:-} apt-get $*" >>"$CALLS"
for a in "$@"; do
    if [ "$a" = "${APT_FAILS:-}" ]; then printf '%s\n' "$APT_SAYS"; exit 100; fi
done
echo "Reading package lists..."
[ "$3" = update ] && [ -n "${UPDATE_SAYS:-}" ] && printf '%s\n' "$UPDATE_SAYS"
if [ "$3" = install ]; then
    echo "debconf: delaying package configuration, since apt-utils is not installed"
    for p in libneeded "${@:6}"; do echo "Setting up $p (1.0) ..."; done
fi
STAND_IN

# Root, so that the case does not hang on sudo's question; the sudo case has a stand-in of its own.
# shellcheck disable=SC2016  # the stand-ins' own words
printf '#!/bin/sh\n[ "$1" = -u ] && echo "${ID_U:-0}" && exit 0\nexec /usr/bin/id "$@"\n' >"$work/bin/id"
# shellcheck disable=SC2016
printf '#!/bin/sh\necho "sudo $*" >>"$CALLS"\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

apt='apt-get -o DPkg::Lock::Timeout=600'
failed=0
indent() { sed 's/^/    /'; }
# $1 what the case is; $2 groups; $3 statuses; $4 apt step failing; $5 what apt says then; $6 the
# exit status expected; $7 the calls expected; $8 the output expected (standard output and error).
# UPDATE_SAYS, when set, is what a successful update says.
check() {
    local name=$1 groups=$2 calls=$work/calls out status=0
    : >"$calls"
    # shellcheck disable=SC2086  # the groups are words
    out=$(env -i PATH="$work/bin:/usr/bin:/bin" CALLS="$calls" STATUSES="$3" APT_FAILS="$4" APT_SAYS="$5" \
          UPDATE_SAYS="${UPDATE_SAYS:-}" ID_U="${ID_U:-0}" bash "$setup" $groups 2>&1) || status=$?
    local got_calls
    got_calls=$(cat "$calls")
    if [ "$status" != "$6" ] || [ "$got_calls" != "$7" ] || [ "$out" != "$8" ]; then
        failed=1
        printf 'setup_test: %s\n  exit: %s, expected %s\n  calls:\n%s\n  expected calls:\n%s\n  output:\n%s\n  expected output:\n%s\n' \
            "$name" "$status" "$6" "$(indent <<<"$got_calls")" "$(indent <<<"$7")" \
            "$(indent <<<"$out")" "$(indent <<<"$8")"
    fi
}

check "all installed: nothing run, nothing said" "" "" "" "" 0 "" ""
check "all installed, with a group" "test" "" "" "" 0 "" ""

check "a package dpkg has never heard of" "" "cmake=unknown" "" "" 0 \
"noninteractive $apt update -q
noninteractive $apt install -y -q cmake" \
"setup: installing 1 package and what it needs: cmake
setup: installed 2 packages in all"

check "half installed: removed, its configuration files left" "" "make=deinstall ok config-files" "" "" 0 \
"noninteractive $apt update -q
noninteractive $apt install -y -q make" \
"setup: installing 1 package and what it needs: make
setup: installed 2 packages in all"

check "unknown and half installed together, and a group's own" "test" \
"g++=unknown
xvfb=deinstall ok config-files
clang=unknown" "" "" 0 \
"noninteractive $apt update -q
noninteractive $apt install -y -q g++ clang xvfb" \
"setup: installing 3 packages and what they need: g++ clang xvfb
setup: installed 4 packages in all"

check "two groups asking for the same package: installed once" "deb windows" "xvfb=unknown" "" "" 0 \
"noninteractive $apt update -q
noninteractive $apt install -y -q xvfb" \
"setup: installing 1 package and what it needs: xvfb
setup: installed 2 packages in all"

check "the update failing: its error with the reason under it" "" "cmake=unknown" update \
"Ign:1 http://mirror.invalid/debian bookworm InRelease
Err:1 http://mirror.invalid/debian bookworm InRelease
  Temporary failure resolving 'mirror.invalid'
Reading package lists...
E: The repository 'http://mirror.invalid/debian bookworm Release' does not have a Release file." 1 \
"noninteractive $apt update -q" \
"setup: installing 1 package and what it needs: cmake
setup: apt-get update failed: Err:1 http://mirror.invalid/debian bookworm InRelease Temporary failure resolving 'mirror.invalid' E: The repository 'http://mirror.invalid/debian bookworm Release' does not have a Release file."

# apt-get update only warns when it cannot reach the mirror, and the install then finds nothing.
UPDATE_SAYS="Err:1 http://mirror.invalid/debian bookworm InRelease
  Temporary failure resolving 'mirror.invalid'
W: Failed to fetch http://mirror.invalid/debian/dists/bookworm/InRelease  Temporary failure resolving 'mirror.invalid'
W: Some index files failed to download. They have been ignored, or old ones used instead." \
check "no network: the install fails, and the update's warning says why" "" "cmake=unknown" install \
"E: Unable to locate package cmake" 1 \
"noninteractive $apt update -q
noninteractive $apt install -y -q cmake" \
"setup: installing 1 package and what it needs: cmake
setup: installing cmake failed: E: Unable to locate package cmake (apt-get update could not fetch: http://mirror.invalid/debian/dists/bookworm/InRelease  Temporary failure resolving 'mirror.invalid')"

check "the lock held past its time" "" "cmake=unknown" update \
"E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)
E: Unable to lock directory /var/lib/apt/lists/" 1 \
"noninteractive $apt update -q" \
"setup: installing 1 package and what it needs: cmake
setup: apt-get update failed: E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get) E: Unable to lock directory /var/lib/apt/lists/"

check "a package apt does not have" "" "cmake=unknown" install \
"Reading package lists...
E: Unable to locate package cmake" 1 \
"noninteractive $apt update -q
noninteractive $apt install -y -q cmake" \
"setup: installing 1 package and what it needs: cmake
setup: installing cmake failed: E: Unable to locate package cmake"

check "apt failing without an error line: its last line" "" "cmake=unknown" install \
"Reading package lists...
Killed" 1 \
"noninteractive $apt update -q
noninteractive $apt install -y -q cmake" \
"setup: installing 1 package and what it needs: cmake
setup: installing cmake failed: Killed"

ID_U=1000 check "not root: apt through sudo" "" "cmake=unknown" "" "" 0 \
"sudo $apt update -q
noninteractive $apt update -q
sudo $apt install -y -q cmake
noninteractive $apt install -y -q cmake" \
"setup: installing 1 package and what it needs: cmake
setup: installed 2 packages in all"

check "an unknown group" "nonesuch" "" "" "" 2 "" "setup: unknown group 'nonesuch'"

exit "$failed"
