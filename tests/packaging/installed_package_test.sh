#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked into a fresh root (dpkg -x), each program run from
# there (help, a render of a starter song, a screenshot drawn offscreen, the plugin found by lv2ls
# through LV2_PATH), the man pages, desktop entry, AppStream data and bash completion checked by
# Debian's own tools, and lintian with no error and no warning but the ones explained in
# docs/packaging.md.
#   installed_package_test.sh PACKAGE_DIR SOURCE_DIR WORK_DIR
set -uo pipefail
package_dir=$1 source_dir=$2 work=$3
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
skip() { echo "skipped: $*"; exit 77; }

command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing"
version=$(sed -nE 's/^project\(driftwane VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")
deb=$(ls "$package_dir"/driftwane_"$version"-*_"$(dpkg --print-architecture)".deb 2>/dev/null | tail -n 1)
[ -n "$deb" ] || skip "no driftwane_${version}-*.deb in $package_dir (scripts/build_package.sh makes it)"
echo "package: $deb"

rm -rf "$work"
mkdir -p "$work/root" "$work/run"
dpkg -x "$deb" "$work/root" || { echo "FAILED: dpkg -x"; exit 1; }
root=$work/root
bin=$root/usr/bin
cd "$work/run"
# Nothing of the build tree may help: no library variable, and the programs are run from the root.
unset DRIFTWANE_PATCHES
export DRIFTWANE_NO_DIALOGS=1 SDL_AUDIODRIVER=dummy

# Every program answers --help with its usage.
for program in driftwane driftwane-tune driftwane-speak; do
  if ! "$bin/$program" --help > help.txt 2>&1 || ! grep -q "usage: $program" help.txt; then
    fail "$program --help"; cat help.txt
  fi
done
"$bin/driftwane" --version | grep -qx "driftwane $version" || fail "driftwane --version is not $version"

# A starter song, which names library patches only, builds with the installed library and renders.
song=$root/usr/share/driftwane/patches/tour.song
"$bin/driftwane-tune" build "$song" -o tour.bin > build.txt 2>&1 || { fail "build of tour.song"; cat build.txt; }
"$bin/driftwane-tune" render tour.bin -o tour.wav --seconds 3 > render.txt 2>&1 || { fail "render"; cat render.txt; }
# 3 s of 44,100 Hz 16-bit stereo and a 44-byte header; the report saw sound.
[ "$(stat -c %s tour.wav 2>/dev/null)" = $((3 * 44100 * 4 + 44)) ] || fail "tour.wav is not 3 s long"
awk '/^  mix +peak/ { found = 1; loud = $3 > -60 } END { exit !(found && loud) }' render.txt ||
  { fail "the render is silent"; cat render.txt; }
"$bin/driftwane-speak" "3h eh l ow" -o speak.wav > speak.txt 2>&1 || { fail "driftwane-speak"; cat speak.txt; }
[ -s speak.wav ] || fail "driftwane-speak wrote nothing"

# The tools moved away from their library say where they looked.
mkdir -p alone
cp "$bin/driftwane-tune" alone/
if alone/driftwane-tune build "$song" -o alone.bin > alone.txt 2>&1; then
  fail "a driftwane-tune with no library beside it built a song of library patches"
elif ! grep -q "no starter patch library: looked in $work/run/share/driftwane/patches, $work/run/alone/patches" alone.txt ||
     ! grep -q DRIFTWANE_PATCHES alone.txt; then
  fail "the missing library's message does not name the places searched"; cat alone.txt
fi
DRIFTWANE_PATCHES=$root/usr/share/driftwane/patches alone/driftwane-tune build "$song" -o alone.bin > /dev/null 2>&1 ||
  fail "DRIFTWANE_PATCHES does not lead to the library"
# A library the user names is the only place: a wrong one is reported, not passed over for the
# installed one.
if DRIFTWANE_PATCHES=$work/no-such-library "$bin/driftwane-tune" build "$song" -o wrong.bin > wrong.txt 2>&1 ||
   ! grep -q "looked in $work/no-such-library (set" wrong.txt; then
  fail "a DRIFTWANE_PATCHES folder that is not there is not reported"; cat wrong.txt
fi

# A screenshot drawn offscreen by the installed program.
if SDL_VIDEODRIVER=offscreen timeout -k 5 60 "$bin/driftwane" --size 640x360 --screenshot 2:shot.png > shot.txt 2>&1; then
  [ "$(head -c 8 shot.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "shot.png is not a PNG"
else
  fail "the offscreen screenshot"; cat shot.txt
fi

# The plugin, found by a host through LV2_PATH in the multiarch LV2 folder.
lv2_dir=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/lv2
[ -f "$lv2_dir/driftwane.lv2/driftwane.so" ] || fail "no bundle in $lv2_dir"
if command -v lv2ls >/dev/null; then
  LV2_PATH=$lv2_dir lv2ls | grep -qx 'urn:quillmoth:driftwane' || fail "lv2ls does not find urn:quillmoth:driftwane"
else
  echo "lv2ls is missing: the plugin's discovery is not checked"
fi

# Man pages: every program has one, and man and lexgrog read each without a warning.
for page in man1/driftwane.1 man1/driftwane-tune.1 man1/driftwane-speak.1 man5/driftwane-song.5 man5/driftwane-patch.5 \
            man5/driftwane-production.5; do
  file=$root/usr/share/man/$page.gz
  [ -f "$file" ] || { fail "$page is not installed"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on $page: $warnings"
  lexgrog "$file" > /dev/null || fail "lexgrog cannot read $page's NAME"
done

# Desktop entry and AppStream data, by their validators; the metadata names this version.
desktop=$root/usr/share/applications/org.quillmoth.Driftwane.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
metainfo=$root/usr/share/metainfo/org.quillmoth.Driftwane.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo" > appstream.txt 2>&1 || { fail "appstreamcli validate"; cat appstream.txt; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
for size in 16 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/driftwane.png
  # PNG signature, then IHDR's width and height.
  header=$(head -c 24 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' \n')
  [ "${header:32:16}" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "the ${size} px icon is not ${size} x ${size}"
done

# Bash completion, as bash-completion loads it for each command, offers the programs' commands,
# options and the files each value takes.
completions=$root/usr/share/bash-completion/completions
mkdir -p "$work/completion/folder"
cd "$work/completion"
touch a.song b.bin c.wav d.mid
complete_line() {
  PATH=$bin:$PATH bash -c '
    source "$1/$2"
    compopt() { :; }
    shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
    "$(complete -p "$1" | sed -E "s/.*-F ([^ ]+).*/\1/")"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' complete_line "$completions" "$@"
}
expect_completion() {
  local want=$1; shift
  local got
  got=$(complete_line "$@")
  [ "$got" = "$want" ] || fail "completing '$*': '$got', expected '$want'"
}
expect_completion "--help audition build dump export-midi extract import-midi patches play render report " driftwane-tune driftwane-tune ""
expect_completion "c.wav folder " driftwane-tune driftwane-tune render x.bin -o ""
expect_completion "b.bin folder " driftwane-tune driftwane-tune render ""
expect_completion "a.song b.bin folder " driftwane-tune driftwane-tune play ""
expect_completion "d.mid folder " driftwane-tune driftwane-tune import-midi ""
expect_completion "3,1 3,10 3,11 3,12 3,13 3,14 3,15 3,16 " driftwane-tune driftwane-tune render x.bin --solo 3,1
expect_completion "a.song b.bin folder " driftwane driftwane --tune ""
expect_completion "best draft good " driftwane driftwane --quality ""
expect_completion "c.wav folder " driftwane-speak driftwane-speak hello -o ""
# "--screenshot 30:" reaches the function as the words --screenshot, 30, ":" (and what follows).
touch e.png
expect_completion "e.png folder/ " driftwane driftwane --screenshot 30 :
expect_completion "e.png " driftwane driftwane --screenshot 30 : e
# bash-completion itself finds each program's completion where the package puts it.
loader=/usr/share/bash-completion/bash_completion
for program in driftwane driftwane-tune driftwane-speak; do
  [ -f "$completions/$program" ] || fail "no completion for $program"
  if [ -f "$loader" ]; then
    XDG_DATA_DIRS=$root/usr/share bash -c "source $loader; __load_completion $program; complete -p $program" \
      2>/dev/null | grep -q -- "-F _driftwane" || fail "bash-completion does not load the completion of $program"
  fi
done
options=$(complete_line driftwane driftwane --)
for option in $("$bin/driftwane" --help | grep -oE -- '--[a-z-]+' | sort -u); do
  [[ " $options " == *" $option "* ]] || fail "completion of driftwane lacks $option"
done

# lintian: no error; a warning only where docs/packaging.md explains it.
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" > lintian.txt 2>&1
  cat lintian.txt
  grep -q '^E: ' lintian.txt && fail "lintian reports errors"
  explained='initial-upload-closes-no-bugs'
  unexplained=$(grep '^W: ' lintian.txt | grep -vE ": ($explained)( |$)")
  [ -z "$unexplained" ] || fail "lintian warnings not explained in docs/packaging.md: $unexplained"
else
  echo "lintian is missing: the package is not linted"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the installed package works"
