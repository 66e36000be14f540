#!/usr/bin/env bash
# Is the soundtrack's voice understood? A speech recognizer (pocketsphinx, US English model) listens
# to each spoken phrase three ways: espeak-ng saying the same words (the control), our speech
# synthesizer alone (driftwane-speak with the song's text and speed), and the phrase cut from the
# production's own render. It prints what it heard with its general language model and with a
# word-loop grammar of about 100 common words that includes the phrases' words.
#   scripts/voice_check.sh [BUILD_DIR]      (default: build)
set -euo pipefail
build=${1:-build}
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
"$build/app/driftwane" --render-audio "$work/mix.wav" >/dev/null
hear() {  # hear LABEL FILE [sox trim arguments]
    sox "$2" -r 16000 -c 1 -b 16 "$work/16k.wav" ${3:-} pad 0.5 0.5 2>/dev/null
    local lm gram
    lm=$(pocketsphinx_continuous -infile "$work/16k.wav" -logfn /dev/null | tr '\n' ' ')
    gram=$(pocketsphinx_continuous -infile "$work/16k.wav" -jsgf "$work/words.gram" -logfn /dev/null | tr '\n' ' ')
    printf '  %-10s language model: %-24s grammar: %s\n' "$1" "${lm:-(nothing)}" "${gram:-(nothing)}"
}
# words, phoneme text, speed (frames per step), key, where the phrase starts in the render (s), length
while IFS='|' read -r words text speed key start length; do
    echo "\"$words\""
    espeak-ng -w "$work/control.wav" "$words"
    hear control "$work/control.wav"
    "$build/tools/speak/driftwane-speak" "$text" --speed "$speed" --note "$key" -o "$work/alone.wav" >/dev/null
    hear alone "$work/alone.wav"
    hear "in the mix" "$work/mix.wav" "trim $start $length"
done <<'PHRASES'
we are back|!wiyaarb3aek|4|57|51.55|1.6
greetings|griytihngz !|5|60|148.04|1.8
drift wane|drihft weyn !|5|57|226.76|2.2
PHRASES
