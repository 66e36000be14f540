#!/usr/bin/env bash
# Is the soundtrack's voice understood? A speech recognizer (pocketsphinx, US English model) listens
# to each spoken phrase, and to espeak-ng saying the same words as a control, under the same
# conditions: the control is set to our voice's RMS, resampled the same way and heard with the same
# settings, alone and over the same music.
#   alone           our voice as the song plays it (every other channel muted) / espeak-ng
#   over the rest   either voice added to the song without the voice (every other channel as the
#                   song plays it, ducks included), the control starting where ours begins
#   in the mix      the production's own render (its master stage also hears the voice)
# Free recognition also hears every clip 6 dB lower: what it gets changes with the level. A clip
# whose peak would pass full scale (the control's peaks are higher than ours at the same RMS) is
# turned down as a whole, voice and music together.
# Each clip is the phrase as the voice sounds it (10 ms steps within 40 dB of full scale) with
# 0.15 s either side. Three ways of listening:
#   free      the general language model, a listener who does not know the words; the summary
#             counts the phrase's own words (we, are, back, greetings, drift, wane) in what it hears
#   phrases   a grammar of the three phrases and twelve look-alikes ("meetings", "drift away"...),
#             a listener who knows the lyrics and must tell them from near misses
#   spotting  keyword spotting: for each phrase of the grammar the strictest threshold 1e-N at
#             which it is still spotted (N from 80 down to 0: the smaller N, the surer); "the music
#             without the voice" shows what the music alone sets off
# It also prints how long each phrase sounds and how far the voice stands above the rest between
# 300 Hz and 4 kHz.
#   scripts/voice_check.sh [BUILD_DIR]      (default: build)
set -euo pipefail
build=${1:-build}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in pocketsphinx_continuous espeak-ng sox; do
    command -v "$tool" >/dev/null || { echo "voice_check: $tool is missing (scripts/install_deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

phrases=("we are back" "greetings" "drift wane")
# Four near misses for each phrase: what the recognizer has heard instead of it, or rhymes with it.
lookalikes=("we are here" "we all have" "where are you" "we are black"
            "reading" "meetings" "eating" "there is a"
            "drift away" "drive in" "different" "the freeway")
{
    echo '#JSGF V1.0;'
    echo 'grammar phrases;'
    printf 'public <utt> = %s' "${phrases[0]}"
    for p in "${phrases[@]:1}" "${lookalikes[@]}"; do printf ' | %s' "$p"; done
    echo ';'
} > "$work/phrases.gram"

# The production as it plays; the song with only the voice; the song without it.
tune_tool="$build/tools/tune/driftwane-tune"
"$build/app/driftwane" --render-audio "$work/mix.wav" >/dev/null
"$tune_tool" build "$source_dir/assets/tune/driftwane.song" -o "$work/song.bin" >/dev/null 2>&1
"$tune_tool" render "$work/song.bin" -o "$work/solo.wav" --solo 16 >/dev/null
"$tune_tool" render "$work/song.bin" -o "$work/rest.wav" --mute 16 >/dev/null

# to_16k IN OUT [sox effects] [GAIN_DB]: mono 16 kHz without dither, GAIN_DB up (for the mixes, made
# at half level so that the sum cannot clip) as far as the peak stays below full scale
to_16k() {
    sox "$1" -e floating-point -c 1 "$work/mono.wav" ${3:-} 2>/dev/null
    local peak; peak=$(sox "$work/mono.wav" -n stats 2>&1 | awk '/Pk lev dB/ {print $4}')
    sox -D "$work/mono.wav" -r 16000 -b 16 "$2" \
        gain "$(awk -v p="$peak" -v g="${4:-0}" 'BEGIN {if (p + g > -0.5) g = -0.5 - p; printf "%.2f", g}')" \
        pad 0.5 0.5 2>/dev/null
}
free() { pocketsphinx_continuous -infile "$1" -logfn /dev/null 2>/dev/null | tr '\n' ' '; }
grammar() { pocketsphinx_continuous -infile "$1" -jsgf "$work/phrases.gram" -logfn /dev/null 2>/dev/null | tr '\n' ' '; }
spotting() {  # spotting FILE: "phrase=N" for every phrase spotted, N the strictest threshold 1e-N
    local e p out
    declare -A strictest=()
    for e in 80 60 50 40 30 25 20 15 10 5 0; do
        for p in "${phrases[@]}" "${lookalikes[@]}"; do echo "$p /1e-$e/"; done > "$work/spot.txt"
        out=" $(pocketsphinx_continuous -infile "$1" -kws "$work/spot.txt" -logfn /dev/null 2>/dev/null | tr '\n' ' ') "
        for p in "${phrases[@]}" "${lookalikes[@]}"; do [[ $out == *" $p "* ]] && strictest[$p]=$e; done
    done
    for p in "${phrases[@]}" "${lookalikes[@]}"; do [[ -n ${strictest[$p]:-} ]] && printf '%s=%s  ' "$p" "${strictest[$p]}"; done
    return 0
}
declare -A heard=() heard_down=()  # words of the phrases heard by free recognition, per condition
declare -A picked=() named=()      # phrases the grammar picked right; "greetings" or the name heard free
count_words() {  # count_words HEARD WORDS...: how many of WORDS are in HEARD
    local n=0 w; for w in "${@:2}"; do [[ " $1 " == *" $w "* ]] && n=$((n + 1)); done; echo "$n"
}
hear() {  # hear LABEL FILE [sox effects] [GAIN_DB]; $words: the phrase being heard
    to_16k "$2" "$work/16k.wav" "${3:-}" "${4:-0}"
    local f f6 g n n6
    f=$(free "$work/16k.wav"); g=$(grammar "$work/16k.wav")
    sox -D "$work/16k.wav" "$work/16k_down.wav" gain -6
    f6=$(free "$work/16k_down.wav")
    # shellcheck disable=SC2086  # the phrase's words, one by one
    n=$(count_words "$f" $words); n6=$(count_words "$f6" $words)
    heard[$1]=$(( ${heard[$1]:-0} + n )); heard_down[$1]=$(( ${heard_down[$1]:-0} + n6 ))
    [[ $(echo $g) == "$words" ]] && picked[$1]=$(( ${picked[$1]:-0} + 1 ))
    [[ $words != "we are back" ]] && (( n + n6 > 0 )) && named[$1]=$(( ${named[$1]:-0} + 1 ))
    printf '  %-27s free: %-22s (%d) 6 dB lower: %-22s (%d) phrases: %-14s spotting: %s\n' "$1" "${f:-(nothing)}" \
        "$n" "${f6:-(nothing)}" "$n6" "${g:-(nothing)}" "$(spotting "$work/16k.wav")"
}
# Where the voice sounds: first and last 10 ms step within 40 dB of full scale, from START on.
voice_extent() {  # voice_extent FILE START SECONDS -> "begin end"
    sox "$1" -r 8000 -c 1 -t dat - trim "$2" "$3" 2>/dev/null | awk -v s="$2" '
        !/^;/ { sum += $2 * $2; if (++n == 80) { if (sum / 80 > 1e-4) { if (first == "") first = k; last = k }
                                              sum = 0; n = 0; ++k } }
        END { printf "%.2f %.2f\n", s + first / 100, s + (last + 1) / 100 }'
}
band_db() { sox "$1" -n trim "$2" 0.1 sinc 300-4000 stats 2>&1 | awk '/RMS lev dB/ {print $4}'; }
lead_db() {  # lead_db BEGIN END: the voice over the rest, mean of the 100 ms steps in between
    local t voice rest sum=0 n=0
    for t in $(awk -v a="$1" -v b="$2" 'BEGIN {for (t = a; t + 0.1 <= b + 1e-9; t += 0.1) printf "%.2f ", t}'); do
        voice=$(band_db "$work/solo.wav" "$t"); rest=$(band_db "$work/rest.wav" "$t")
        [[ $voice == -inf || $rest == -inf ]] && continue
        sum=$(awk -v s="$sum" -v v="$voice" -v r="$rest" 'BEGIN {print s + v - r}'); n=$((n + 1))
    done
    awk -v s="$sum" -v n="$n" 'BEGIN {printf "  the voice stands %.1f dB above the rest (300 Hz-4 kHz) over %d steps of 100 ms\n", s / n, n}'
}

# words, where the phrase's note starts in the render (s)
while IFS='|' read -r words start; do
    read -r begin end <<< "$(voice_extent "$work/solo.wav" "$start" 1.6)"
    clip_start=$(awk -v b="$begin" 'BEGIN {printf "%.2f", b - 0.15}')
    clip_length=$(awk -v b="$begin" -v e="$end" 'BEGIN {printf "%.2f", e - b + 0.3}')
    printf '"%s": the voice sounds from %s to %s s (%.2f s)\n' "$words" "$begin" "$end" \
        "$(awk -v b="$begin" -v e="$end" 'BEGIN {print e - b}')"
    # espeak-ng at the RMS of our voice (both between their first and last sound), at 44.1 kHz as
    # ours is, from where ours begins
    espeak-ng -w "$work/control.wav" "$words"
    sox "$work/control.wav" -r 44100 -c 2 -e floating-point "$work/control44.wav" \
        silence 1 0.01 1% reverse silence 1 0.01 1% reverse
    ours=$(sox "$work/solo.wav" -n trim "$begin" "$(awk -v b="$begin" -v e="$end" 'BEGIN {print e - b}')" stats 2>&1 | awk '/RMS lev dB/ {print $4}')
    # (its peaks, higher than ours at the same RMS, stay just below full scale)
    read -r theirs theirs_peak <<< "$(sox "$work/control44.wav" -n stats 2>&1 | awk '/RMS lev dB/ {r = $4} /Pk lev dB/ {p = $4} END {print r, p}')"
    gain=$(awk -v a="$ours" -v b="$theirs" -v p="$theirs_peak" 'BEGIN {g = a - b; if (p + g > -0.1) g = -0.1 - p; print g}')
    sox "$work/control44.wav" "$work/control_level.wav" gain "$gain" pad 0.15 0.15
    sox "$work/rest.wav" -e floating-point "$work/rest_clip.wav" trim "$clip_start" "$clip_length"
    sox "$work/solo.wav" -e floating-point "$work/solo_clip.wav" trim "$clip_start" "$clip_length"
    sox -m -v 0.5 "$work/rest_clip.wav" -v 0.5 "$work/control_level.wav" "$work/control_mix.wav" trim 0 "$clip_length"
    sox -m -v 0.5 "$work/rest_clip.wav" -v 0.5 "$work/solo_clip.wav" "$work/ours_mix.wav"
    printf '  control level %.1f dB RMS (ours %.1f)\n' "$(awk -v t="$theirs" -v g="$gain" 'BEGIN {print t + g}')" "$ours"
    hear "control alone" "$work/control_level.wav"
    hear "ours alone" "$work/solo_clip.wav"
    hear "control over the rest" "$work/control_mix.wav" "" 6.02
    hear "ours over the rest" "$work/ours_mix.wav" "" 6.02
    hear "ours in the mix" "$work/mix.wav" "trim $clip_start $clip_length"
    hear "the music without the voice" "$work/rest_clip.wav"
    lead_db "$begin" "$end"
done <<'PHRASES'
we are back|51.55
greetings|148.76
drift wane|226.76
PHRASES
echo "free recognition, words of the phrases heard (of 6), at the render's level / 6 dB lower; phrases the grammar picked (of 3);"
echo "phrases whose own words (greetings, drift, wane) free recognition heard at either level (of 2):"
for condition in "control alone" "ours alone" "control over the rest" "ours over the rest" "ours in the mix"; do
    printf '  %-22s %d / %d   picked %d   greetings or the name %d\n' "$condition" "${heard[$condition]}" \
        "${heard_down[$condition]}" "${picked[$condition]:-0}" "${named[$condition]:-0}"
done
ours=$(( ${picked["ours alone"]:-0} + ${picked["ours over the rest"]:-0} ))
control=$(( ${picked["control alone"]:-0} + ${picked["control over the rest"]:-0} ))
found=$(( ${named["ours alone"]:-0} + ${named["ours over the rest"]:-0} + ${named["ours in the mix"]:-0} ))
printf 'alone and over the rest the grammar picks %d of 6 of ours right, %d of 6 of the control: %s\n' "$ours" "$control" \
    "$( (( ours >= control )) && echo "at least as many" || echo "FEWER")"
printf 'free recognition hears "greetings" or the name in our voice in %d of 6 conditions: %s\n' "$found" \
    "$( (( found > 0 )) && echo "understood" || echo "NOT UNDERSTOOD")"
