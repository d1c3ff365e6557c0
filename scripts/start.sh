#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGES_BUILD_TESTS=OFF
cmake --build build/release
if [ -x build/release/window/veltrani-pages ]; then
    exec build/release/window/veltrani-pages
fi
echo "The core is built; the window comes next."
