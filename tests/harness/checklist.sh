# shellcheck shell=bash
# A list of checks, as the package checks keep it: each check passes or fails and the list goes on;
# the summary at the end counts them and decides the exit status.
#
#   check <description> <command...>   passes when the command succeeds
#   checkPass <description>   checkFail <description>   checkSummary

Passed=0 Failed=0
checkPass() {
    echo "ok    $*"
    Passed=$((Passed + 1))
}
checkFail() {
    echo "FAIL  $*"
    Failed=$((Failed + 1))
}
check() {
    local what=$1
    shift
    if "$@"; then checkPass "$what"; else checkFail "$what"; fi
}
checkSummary() {
    echo
    echo "$Passed passed, $Failed failed"
    [ "$Failed" -eq 0 ]
}
