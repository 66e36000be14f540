#!/usr/bin/env bash
# The browser build against the native program, in headless chromium. Skips (exit 77) when
# emscripten, chromium, node or playwright-core is missing.
#   tests/web/run_browser_tests.sh BUILD_DIR   (a native build with the programs built)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
skip() { echo "SKIP: $*"; exit 77; }
command -v emcmake >/dev/null || skip "emscripten is missing (Debian package emscripten)"
command -v node >/dev/null || skip "node is missing (Debian package nodejs)"
chromium=${CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || skip "chromium is missing (Debian package chromium)"
[ -d "$here/node_modules/playwright-core" ] || skip "playwright-core is missing (scripts/install_deps.sh installs it)"

work=$build/tests/web/browser
mkdir -p "$work/reference"
# The page, built with this build's programs as the build-time tools.
"$root/scripts/build_web.sh" "$work/site" "$build" "$build/tests/web/emscripten" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; exit 1; }

times=1,45,75,150,220
shots=()
for t in ${times//,/ }; do shots+=(--screenshot "$t:$work/reference/still_$t.png"); done
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DRIFTWANE_NO_DIALOGS=1 "$build/app/driftwane" "${shots[@]}"
rm -rf "$work/reference/starter"
cp -r "$root/assets/production/starter" "$work/reference/starter"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DRIFTWANE_NO_DIALOGS=1 "$build/app/driftwane" \
  --production "$work/reference/starter/starter.production" --screenshot 5:"$work/reference/starter_still_5.png"
"$build/app/driftwane" --render-audio "$work/reference/render.wav"
"$build/tests/web/web_float_reference" "$work/reference/render_float.raw" 20

cd "$here"
CHROMIUM=$chromium node browser_test.js "$work/site" "$work/reference" "$times"
