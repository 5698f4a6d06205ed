#!/usr/bin/env bash
# Runs shellcheck on every shell script of the project: those in scripts/, .ci/ and tests/, found by
# their first line or their .sh. Quiet when it finds nothing; a finding that is meant carries its
# reason where it stands (or in .shellcheckrc, for the project as a whole).
# Usage: tests/scripts/shellcheck.sh [source folder]
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
command -v shellcheck >/dev/null || { echo "shellcheck.sh: no shellcheck (scripts/setup test installs it)"; exit 1; }
scripts=()
while IFS= read -r -d '' f; do
    if [[ $f == *.sh ]] || head -n 1 "$f" | grep -qE '^#!.*\b(ba)?sh\b'; then scripts+=("$f"); fi
done < <(find scripts .ci tests -type f ! -name '*.py' ! -name '*.mjs' ! -name '*.js' ! -name '*.cpp' ! -name '*.h' -print0)
[ ${#scripts[@]} -gt 0 ] || { echo "shellcheck.sh: no shell scripts found under $PWD"; exit 1; }
shellcheck -x "${scripts[@]}"
