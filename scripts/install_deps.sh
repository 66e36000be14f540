#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that dpkg says are missing (only then).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r package; do
  package=${package%%#*}
  package=$(echo "$package" | tr -d '[:space:]')
  [ -n "$package" ] || continue
  # "package:command" is wanted only when the command is not already on the PATH from elsewhere
  # (npm ships inside Node.js builds that are not Debian's, and Debian's npm conflicts with them).
  if [ "${package#*:}" != "$package" ]; then
    command -v "${package#*:}" >/dev/null 2>&1 && continue
    package=${package%%:*}
  fi
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done < "$here/packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# playwright-core for the browser tests, from npm at the version in tests/web/package-lock.json. It
# downloads no browser: the tests drive Debian's chromium. Without it they skip.
web_tests=$here/../tests/web
if command -v npm >/dev/null && [ ! -d "$web_tests/node_modules/playwright-core" ]; then
  (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "install_deps.sh: playwright-core could not be installed; the browser tests will skip" >&2
fi
