#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs the production with the options given.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target driftwane
exec build/app/driftwane "$@"
