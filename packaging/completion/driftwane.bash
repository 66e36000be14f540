# Bash completion for driftwane, driftwane-tune and driftwane-speak.
# The commands and options are read from the programs' own --help, so they stay those of the
# installed version; what an option's value is comes from the word its help puts after it
# (SONG, TUNE.bin, OUT.wav, DIR, CH, ...).

# Completes the value kind named by a help word into COMPREPLY.
_driftwane_complete_kind() {
    local kind=$1 cur=$2 globs=() dirs=0 words=() prefix i
    case $kind in
        *:FILE.png)  # S:FILE.png: the seconds are the user's, the file is completed after the colon
            [[ $cur == *:* ]] || return 0
            prefix=${cur%%:*}:
            local IFS=$'\n' files
            files=($(compgen -f -X '!*.png' -- "${cur#*:}"; compgen -d -S / -- "${cur#*:}"))
            COMPREPLY=("${files[@]/#/$prefix}")
            compopt -o nospace 2>/dev/null
            return 0 ;;
        CH)  # channels 1 to 16, a comma list: complete the last element
            prefix=
            [[ $cur == *,* ]] && prefix=${cur%,*},
            COMPREPLY=($(compgen -P "$prefix" -W "$(seq 1 16)" -- "${cur##*,}"))
            return 0 ;;
        Q) COMPREPLY=($(compgen -W "draft good best" -- "$cur")); return 0 ;;
        "0|1") COMPREPLY=($(compgen -W "0 1" -- "$cur")); return 0 ;;
        "N|none") COMPREPLY=($(compgen -W "none $(seq 1 16)" -- "$cur")); return 0 ;;
        WxH) COMPREPLY=($(compgen -W "1280x720 1920x1080 2560x1440 3840x2160 640x360" -- "$cur")); return 0 ;;
    esac
    local part
    local IFS='|'
    for part in $kind; do
        case $part in
            SONG) globs+=('*.song') ;;
            IMAGE|TUNE.bin|*.bin) globs+=('*.bin') ;;
            *.wav) globs+=('*.wav') ;;
            *.mid) globs+=('*.mid' '*.midi') ;;
            *.mp4|PART...) globs+=('*.mp4') ;;
            *.png) globs+=('*.png') ;;
            DIR) dirs=1 ;;
            OUT) globs+=('*') ;;
            FILE) globs+=('*') ;;
            *) return 0 ;;  # a number, a time, a text: nothing to offer
        esac
    done
    IFS=$'\n'
    local glob
    for glob in "${globs[@]}"; do
        for i in $(compgen -f -X "!$glob" -- "$cur"); do
            [[ -d $i ]] || words+=("$i")
        done
    done
    words+=($(compgen -d -- "$cur"))  # -o filenames marks them with a slash and leaves the line open
    COMPREPLY=("${words[@]}")
    compopt -o filenames 2>/dev/null
    ((dirs)) || [[ ${#globs[@]} -gt 0 ]] || COMPREPLY=()
}

# The options of a help text and the word after each ("--size WxH" -> "--size=WxH"), one a line.
_driftwane_help_options() {
    "$@" --help 2>/dev/null | sed -E 's/(-[a-z]), (--[a-z-]+)( [A-Z][^ ]*)?/\1\3 \2\3/' |
        grep -oE -- '(^|[ [,|])--?[a-z][a-z0-9-]*( [A-Z][A-Za-z0-9.:|/_-]*(\.\.\.)?)?' |
        sed -E 's/^[ [,|]//; s/ /=/'
}

_driftwane_offer_options() {
    local cur=$1
    shift
    COMPREPLY=($(compgen -W "$(_driftwane_help_options "$@" | cut -d= -f1 | sort -u)" -- "$cur"))
}

# The value kind of option $1 in the help of "$@" (empty for a flag).
_driftwane_option_kind() {
    local option=$1
    shift
    _driftwane_help_options "$@" | awk -F= -v o="$option" '$1 == o && $2 != "" { print $2; exit }'
}

_driftwane() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]}
    local kind i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == --join ]]; then  # --join OUT PART...: segments after the output
            ((COMP_CWORD - i == 1)) && _driftwane_complete_kind OUT "$cur" || _driftwane_complete_kind PART... "$cur"
            return 0
        fi
    done
    # The S:FILE.png value: bash splits words at ':' by default, so join the pieces again.
    if [[ $cur == : && ${COMP_WORDS[COMP_CWORD - 2]} == --screenshot ]]; then
        _driftwane_complete_kind S:FILE.png "$prev:"
        COMPREPLY=("${COMPREPLY[@]#*:}")
        return 0
    fi
    if [[ $prev == : && ${COMP_WORDS[COMP_CWORD - 3]} == --screenshot ]]; then
        _driftwane_complete_kind S:FILE.png "${COMP_WORDS[COMP_CWORD - 2]}:$cur"
        COMPREPLY=("${COMPREPLY[@]#*:}")
        return 0
    fi
    if [[ $prev == -* ]]; then
        kind=$(_driftwane_option_kind "$prev" "$program")
        if [[ -n $kind ]]; then
            _driftwane_complete_kind "$kind" "$cur"
            return 0
        fi
    fi
    _driftwane_offer_options "$cur" "$program"
}

_driftwane_speak() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} program=${COMP_WORDS[0]} kind
    if [[ $prev == -* ]]; then
        kind=$(_driftwane_option_kind "$prev" "$program")
        case $kind in
            FILE|*.wav) _driftwane_complete_kind FILE.wav "$cur"; return 0 ;;
            ?*) return 0 ;;
        esac
    fi
    [[ $cur == -* ]] && _driftwane_offer_options "$cur" "$program"
}

_driftwane_tune() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} program=${COMP_WORDS[0]}
    if ((COMP_CWORD == 1)); then
        local commands
        commands=$("$program" --help 2>/dev/null | sed -nE 's/^(usage:)? +driftwane-tune ([a-z][a-z-]*).*/\2/p')
        COMPREPLY=($(compgen -W "$commands --help" -- "$cur"))
        return 0
    fi
    local command=${COMP_WORDS[1]} usage kind
    usage=$("$program" "$command" --help 2>/dev/null | head -n 1)
    if [[ $prev == -* ]]; then
        kind=$(printf '%s\n' "$usage" | grep -oE -- "(^|[ [])$prev [^] ]+" | head -n 1 | sed -E 's/^[ []?[^ ]+ //')
        if [[ -n $kind ]]; then
            _driftwane_complete_kind "$kind" "$cur"
            return 0
        fi
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(printf '%s\n' "$usage" | grep -oE -- '(^|[ [|])--?[a-z][a-z-]*' |
            sed -E 's/^[ [|]//' | sort -u) --help" -- "$cur"))
        return 0
    fi
    # The command's positional argument: the words of its usage before the first option.
    kind=$(printf '%s\n' "$usage" | sed -E 's/^(usage: )?(driftwane-tune )?[a-z-]+ //' | awk '{ print $1 }')
    [[ $kind == -* ]] || _driftwane_complete_kind "$kind" "$cur"
}

complete -F _driftwane driftwane
complete -F _driftwane_tune driftwane-tune
complete -F _driftwane_speak driftwane-speak
