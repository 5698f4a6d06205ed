# Reads what `ctest --output-on-failure` printed and says it briefly: one line per test program (a
# test's name begins with its program's folder, as in "game.Board.Something"), the total, and in
# full the output of every test that did not pass.
function name_of(line,    s) {
    s = line
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", s)
    sub(/ .*/, "", s)
    return s
}

/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    name = name_of($0)
    program = name
    sub(/\..*/, "", program)
    if (!(program in tests)) order[++programs] = program
    tests[program]++
    total++
    seconds = $0
    sub(/ sec$/, "", seconds)
    sub(/.* /, "", seconds)
    time[program] += seconds
    collecting = 0
    if ($0 ~ /   Passed +[0-9.]+ sec$/) {
        passed[program]++
        passedAll++
    } else {
        failed = failed $0 "\n"
        collecting = 1
    }
    next
}
/^ *Start +[0-9]+: / { collecting = 0; next }
/tests passed, / { collecting = 0; next }
/^Total Test time/ { wall = $0; sub(/.*= */, "", wall); collecting = 0; next }
collecting { failed = failed $0 "\n" }

END {
    # By name, whatever order the tests ended in.
    for (i = 2; i <= programs; i++)
        for (j = i; j > 1 && order[j - 1] > order[j]; j--) {
            t = order[j]; order[j] = order[j - 1]; order[j - 1] = t
        }
    for (i = 1; i <= programs; i++) {
        p = order[i]
        printf "%-10s %3d of %3d passed, %5.1f s in all\n", p ":", passed[p], tests[p], time[p]
    }
    if (failed != "") printf "\n%s\n", failed
    if (total == 0) exit
    printf "total: %d of %d tests passed, %s wall\n", passedAll, total, wall
}
