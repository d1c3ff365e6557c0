#!/usr/bin/env bash
# Sets up what building and running need, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGES_BUILD_TESTS=OFF
cmake --build build/release
exec build/release/window/veltrani-pages
