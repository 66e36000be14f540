#!/usr/bin/env bash
# Is the soundtrack's voice understood? A speech recognizer (pocketsphinx, US English model) listens
# to each spoken phrase four ways: espeak-ng saying the same words (the control), our speech
# synthesizer alone (driftwane-speak with the song's text and speed), the voice alone as the song
# plays it (every other patch silenced) and the phrase cut from the production's own render. It
# prints what it heard with its general language model and with a word-loop grammar of about 100
# common words that includes the phrases' words, and how far the voice stands above the rest of
# the mix between 300 Hz and 4 kHz while it speaks.
#   scripts/voice_check.sh [BUILD_DIR]      (default: build)
set -euo pipefail
build=${1:-build}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in pocketsphinx_continuous espeak-ng sox; do
    command -v "$tool" >/dev/null || { echo "voice_check: $tool is missing (scripts/install_deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/words.gram" <<'GRAMMAR'
#JSGF V1.0;
grammar words;
public <utt> = <w>+;
<w> = we | are | back | where | you | black | bark | greetings | meetings | greeting | drift | wane | rain | way | weigh | three | read | got | it | all | the | a | and | to | of | in | is | that | for | on | was | with | he | be | at | by | this | had | not | but | what | when | can | said | there | an | each | which | she | do | how | their | if | will | up | other | about | out | many | then | them | these | so | some | her | would | make | like | him | into | time | has | look | two | more | write | go | see | number | no | could | people | my | than | first | water | been | call | who | oil | its | now | find | long | down | day | did | get | come | made | may | part;
GRAMMAR

# The production as it plays; the song with only the voice; the song without it.
"$build/app/driftwane" --render-audio "$work/mix.wav" >/dev/null
song="$source_dir/assets/tune/driftwane.song"
mkdir "$work/solo"
cp "$source_dir"/assets/tune/patches/* "$work/solo/"
for patch in "$work"/solo/*.patch; do
    [[ $patch == */13-voice.patch ]] || sed -i 's/^route cc7 -> channel.volume 127/route cc7 -> channel.volume 64/' "$patch"
done
sed "s#^patches patches#patches $work/solo#" "$song" > "$work/solo.song"
sed -e "s#^patches patches#patches $source_dir/assets/tune/patches#" -e '/^channel 16 /d' \
    -e '/^bar /s/ we_are_back//; /^bar /s/ say_greetings//; /^bar /s/ say_name//' "$song" | sed -e '/^bar [0-9]*:$/d' > "$work/rest.song"
for part in solo rest; do
    "$build/tools/tune/driftwane-tune" build "$work/$part.song" -o "$work/$part.bin" >/dev/null
    "$build/tools/tune/driftwane-tune" render "$work/$part.bin" -o "$work/$part.wav" --seconds 241.92 >/dev/null
done

hear() {  # hear LABEL FILE [sox trim arguments]
    sox "$2" -r 16000 -c 1 -b 16 "$work/16k.wav" ${3:-} pad 0.5 0.5 2>/dev/null
    local lm gram
    lm=$(pocketsphinx_continuous -infile "$work/16k.wav" -logfn /dev/null | tr '\n' ' ')
    gram=$(pocketsphinx_continuous -infile "$work/16k.wav" -jsgf "$work/words.gram" -logfn /dev/null | tr '\n' ' ')
    printf '  %-14s language model: %-24s grammar: %s\n' "$1" "${lm:-(nothing)}" "${gram:-(nothing)}"
}
band_db() { sox "$1" -n trim "$2" 0.1 sinc 300-4000 stats 2>&1 | awk '/RMS lev dB/ {print $4}'; }
# The voice's lead over the rest, averaged over the 100 ms steps in which the voice is within
# 20 dB of its loudest.
lead_db() {  # lead_db START LENGTH
    local t voice rest steps=() loudest=-200
    for ((i = 0; i < ${2%.*}0 + 10; ++i)); do
        t=$(awk -v s="$1" -v i="$i" 'BEGIN {printf "%.1f", s + i / 10}')
        voice=$(band_db "$work/solo.wav" "$t"); rest=$(band_db "$work/rest.wav" "$t")
        steps+=("$voice $rest")
        loudest=$(awk -v a="$loudest" -v b="$voice" 'BEGIN {print (b > a && b != "-inf") ? b : a}')
    done
    printf '%s\n' "${steps[@]}" | awk -v top="$loudest" '$1 != "-inf" && $1 > top - 20 {sum += $1 - $2; n++}
        END {printf "  the voice stands %.1f dB above the rest (300 Hz-4 kHz) over %d steps of 100 ms\n", sum / n, n}'
}
# words, phoneme text, speed (frames per step), key, where the phrase starts in the render (s), length
while IFS='|' read -r words text speed key start length; do
    echo "\"$words\""
    espeak-ng -w "$work/control.wav" "$words"
    hear control "$work/control.wav"
    "$build/tools/speak/driftwane-speak" "$text" --speed "$speed" --note "$key" -o "$work/alone.wav" >/dev/null
    hear alone "$work/alone.wav"
    hear "as in the song" "$work/solo.wav" "trim $start $length"
    hear "in the mix" "$work/mix.wav" "trim $start $length"
    lead_db "$start" "$length"
done <<'PHRASES'
we are back|!wiyaarb3aek !|3|57|51.55|1.2
greetings|griytihngz !|4|60|148.04|1.4
drift wane|drihft weyn !|4|57|226.76|1.4
PHRASES
