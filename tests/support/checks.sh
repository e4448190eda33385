# The shell checkers' report (sourced): "ok - NAME" on the standard output, "FAIL - NAME" on
# the standard error, and the number of failures so far in $failures.
failures=0
pass() { echo "ok - $1"; }
fail() {
  echo "FAIL - $1" >&2
  failures=$((failures + 1))
}
# check NAME COMMAND...: the command's success is the check's.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
