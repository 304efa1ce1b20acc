# gaugehost_check.sh, sourced by the shell checks that run the built gaugehost and are called as
# CHECK [ARGUMENTS...] MODULE_DIR WORK_DIR -- GAUGEHOST...
# start_check MODULE_DIR WORK_DIR -- GAUGEHOST... sets `modules`, `work` and the array
# `gaugehost` (the command that runs the program, under Wine) and makes WORK_DIR afresh as the
# current folder. fail MESSAGE... says it on stderr and ends the check with status 1.
# rpm_and_throttle_panel LINE... prints a panel file of the tachometer at (0,0) and the throttle
# at (310,100), the RPM scale reading unscaled, then the lines given.

start_check() {
  if [ $# -lt 4 ] || [ "$3" != -- ]; then
    echo "usage: ${0##*/} MODULE_DIR WORK_DIR -- GAUGEHOST..." >&2
    exit 2
  fi
  modules=$1
  work=$2
  shift 3
  gaugehost=("$@")
  rm -rf "$work"
  mkdir -p "$work"
  cd "$work" || exit 1
}

fail() {
  echo "$*" >&2
  exit 1
}

rpm_and_throttle_panel() {
  printf '%s\n' "$modules/VELK_TORVANE_RPM.gau VELK_TORVANE_RPM 0 0" \
    "$modules/k.throttle.gau k.throttle 310 100" "set 154=65536" "$@"
}
