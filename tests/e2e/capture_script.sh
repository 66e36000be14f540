# Sourced by the capture scripts: the program and a fresh work folder from the command line, a
# headless environment, and failures counted rather than stopping at the first.
# usage (in a script): source capture_script.sh DRIFTWANE WORKDIR; ... ; finish
set -u
driftwane=$1
work=$2
export SDL_VIDEODRIVER=offscreen DRIFTWANE_NO_DIALOGS=1
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  echo "$failures failure(s)"
  [ "$failures" -eq 0 ]
}
