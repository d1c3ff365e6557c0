#!/usr/bin/env bash
# Sets up what is missing, then builds and runs the whole test suite: once
# with warnings as errors, once with the address and undefined-behaviour
# sanitizers, and checks the formatting; last it runs the fuzz targets briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== developer build"
cmake -S . -B build/dev -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAGES_WARNINGS_AS_ERRORS=ON \
    -DPAGES_BUILD_BENCHMARKS=ON
cmake --build build/dev -j "$jobs"
ctest --test-dir build/dev --output-on-failure -j "$jobs"

echo "== sanitizer build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAGES_WARNINGS_AS_ERRORS=ON \
    -DPAGES_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== fuzzing, about a minute per target"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
