#!/bin/sh
# Builds everything and runs the whole test suite; without GoogleTest the
# configure step fails. Arguments go to the configure step (CI adds
# -DCMAKE_COMPILE_WARNING_AS_ERROR=ON).
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B build -DTALLYUP_TESTS=ON "$@"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
