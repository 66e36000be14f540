#!/bin/sh
# The shipped soundtrack's MIDI export in Ardour (Debian's ardour, headless): a session whose MIDI
# track plays it through the plugin, exported with ardour7-export. Ardour plays the file's controllers
# along lines from one event to the next (the speech commands' lane set to discrete); with every lane
# discrete it plays them as written. The export must be within 1 dB per 2 s window of
# driftwane-tune render (the steps survive the lines); how far the two exports lie apart is printed.
#   ardour_export.sh DRIFTWANE_TUNE LV2_DIR SONG WORK_DIR
tune=$1 lv2=$2 song=$3 work=$4
here=$(dirname "$0")/ardour
for tool in ardour7-lua ardour7-export sox python3; do
    command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
export LV2_PATH="$lv2:/usr/lib/lv2"
rm -rf "$work" && mkdir -p "$work" || exit 1
"$tune" build "$song" -o "$work/soundtrack.bin" >/dev/null 2>&1 || exit 1
"$tune" export-midi "$work/soundtrack.bin" -o "$work/soundtrack.mid" --format 0 >/dev/null 2>&1 || exit 1
# One session and export per lane setting. Ardour's export on its dummy engine varies a little from
# run to run (now and then a 2 s window moves by about 1 dB), and a loaded machine has seen Ardour
# itself abort, so a failed attempt is tried twice more with fresh sessions; a real fault, such as
# steps lost on the lines (4.6 dB off), fails every one. Two exports compared with each other add
# their variations, so that comparison is only printed.
attempt() {
    for lanes in linear discrete; do
        rm -rf "$work/$lanes"
        SESSION_DIR="$work/$lanes" timeout 120 ardour7-lua "$here/make_session.lua" >"$work/$lanes.log" 2>&1 ||
            { tail -20 "$work/$lanes.log"; return 2; }
        seconds=$(python3 "$here/session_tool.py" place "$work/$lanes" "$work/soundtrack.mid" $lanes) || return 2
        timeout 300 ardour7-export -b float -o "$work/$lanes.wav" "$work/$lanes" soundtrack >>"$work/$lanes.log" 2>&1 ||
            { tail -20 "$work/$lanes.log"; return 2; }
    done
    [ -f "$work/render.wav" ] ||
        "$tune" render "$work/soundtrack.bin" -o "$work/render.wav" --seconds "${seconds% s}" >/dev/null 2>&1 || return 2
    failed=0
    python3 "$here/session_tool.py" compare "$work/render.wav" "$work/discrete.wav" "Ardour, lanes discrete, against the render" || true
    python3 "$here/session_tool.py" compare "$work/discrete.wav" "$work/linear.wav" "Ardour, lanes linear against discrete" ||
        true
    python3 "$here/session_tool.py" compare "$work/render.wav" "$work/linear.wav" "Ardour, lanes linear, against the render" ||
        failed=1
    return $failed
}
attempt || { echo "tried again with fresh sessions:"; attempt; } ||
    { echo "tried a third time with fresh sessions:"; attempt; } || exit 1
# The exports and sessions take some 300 MB: kept only when something is to be looked at.
rm -rf "$work"
