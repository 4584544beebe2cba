#!/bin/sh
# Cross-compiles the Windows build with MinGW-w64 and runs its tests under
# wine. The wine prefix is the build's own (build-windows/wineprefix), and
# one wineserver runs for the whole of it: every test is a wine process of
# its own, and a server and services already running spare each of them
# most of wine's start: measured with wine 8, a console program started in
# about 45 ms so (CreateProcessW to its end, median of 20) and in 0.6 s
# with no server running, 6 s in a new prefix; "cmd.exe /c echo" took
# about 75 ms. Arguments go to the configure step.
set -eu
cd "$(dirname "$0")/.."

build=build-windows
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
# cmake and ctest take these from the environment when they are set.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$jobs}
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "windows-test: $tool is missing" \
         "(apt-get install g++-mingw-w64-x86-64-posix wine wine64)" >&2
    exit 1
  fi
done

WINEPREFIX="$PWD/$build/wineprefix"
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
mkdir -p "$WINEPREFIX"
# Wine's own processes stay with the server: they get none of the handles
# of the build or of a test, or ctest would wait for them to close.
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake -DTALLYUP_TESTS=ON "$@"
cmake --build "$build"
# A build that found no test to run has tested nothing.
ctest --test-dir "$build" --output-on-failure --no-tests=error
