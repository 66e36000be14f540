#!/usr/bin/env bash
# Builds the Debian package driftwane_VERSION_ARCH.deb with dpkg-buildpackage from a copy of the
# source tree, with packaging/debian/ as its debian/ folder and a changelog entry for this commit.
#   scripts/build_package.sh [OUT_DIR]   (default build-package)
# Needs the Build-Depends of packaging/debian/control (scripts/install_deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-build-package}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

version=$(sed -nE 's/^project\(driftwane VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
revision=1
maintainer=$(sed -n 's/^Maintainer: //p' packaging/debian/control)
if [ -z "$version" ]; then
  echo "build_package.sh: no version in CMakeLists.txt's project()" >&2
  exit 1
fi

# The files of the tree as git knows them (tracked, and new ones not ignored): no build folder
# slips in. Without git, the tree as it stands, less its build folders.
src=$out/src/driftwane-$version
rm -rf "$out/src"
mkdir -p "$src"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
    tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -
  commit=$(git -C "$root" log -1 --format='%h %s')
  date=$(git -C "$root" log -1 --format=%aD)
else
  tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$src" -xf -
  commit="from an unversioned tree"
  date=$(date -R)
fi
cp -r packaging/debian "$src/debian"
cat > "$src/debian/changelog" <<CHANGELOG
driftwane ($version-$revision) unstable; urgency=medium

  * Package of Driftwane $version, built from commit ${commit%% *}.

 -- $maintainer  $date
CHANGELOG

(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc)

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=driftwane_${version}-${revision}_${arch}.deb
mv -f "$out/src/$deb" "$out/"
for extra in "$out"/src/driftwane-dbgsym_* "$out"/src/*.buildinfo "$out"/src/*.changes; do
  [ -e "$extra" ] && mv -f "$extra" "$out/"
done
rm -rf "$out/src"
echo "build_package.sh: $out/$deb"
