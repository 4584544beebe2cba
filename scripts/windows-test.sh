#!/bin/sh
# Cross-compiles the Windows build with MinGW-w64 and runs its tests under
# wine. The wine prefix is the build's own (build-windows/wineprefix), and
# one wineserver runs for the whole of it: every test is a wine process of
# its own, and a server and services already running spare each of them
# most of wine's start: measured with wine 8, a console program started in
# about 45 ms so (CreateProcessW to its end, median of 20) and in 0.6 s
# with no server running, 6 s in a new prefix; "cmd.exe /c echo" took
# about 75 ms. Then the programs themselves, beside the Linux build's (in
# build-windows/linux) on the same sites, in tmux and into real faults, and
# the zip that cpack makes of them. Arguments go to both configure steps.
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
# of the build or of a test, or ctest would wait for them to close. A
# server already running for the prefix serves as well.
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1
# Drive T: is where the tests mount a small file system that fills. Wine
# lists only the drives that were there when its services started: a new
# link takes a restart, once per prefix.
drive_t="$WINEPREFIX/dosdevices/t:"
if [ ! -L "$drive_t" ]; then
  mkdir -p "$PWD/$build/drive-t"
  ln -s "$PWD/$build/drive-t" "$drive_t"
  wineserver -k </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake -DTALLYUP_TESTS=ON "$@"
cmake --build "$build"
# A build that found no test to run has tested nothing.
ctest --test-dir "$build" --output-on-failure --no-tests=error

programs="$PWD/$build/bin"
if [ ! -e "$programs/tallyup.exe" ] && [ ! -e "$programs/tallycmd.exe" ]; then
  echo "windows-test: the Windows build makes neither program yet:" \
       "the zip and the tests that run the programs are left out"
  exit 0
fi

# The Linux build that the programs are compared with, and the harness.
host="$build/linux"
cmake -S . -B "$host" -DTALLYUP_TESTS=ON -DTALLYUP_WINDOWS_PROGRAMS="$programs" "$@"
cmake --build "$host" --target wine_tests
# Only the harness is built there: its tests alone are run.
ctest --test-dir "$host" -R Wine --output-on-failure --no-tests=error

# The zip holds the programs and their texts in one folder, and the
# programs run from where it was unpacked.
(cd "$build" && cpack -G ZIP >/dev/null)
zip_file=$(ls "$build"/tallyup-*-Windows-*.zip)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
unzip -q "$zip_file" -d "$scratch"
folder=$(basename "$zip_file" .zip)
listed=$(cd "$scratch/$folder" && LC_ALL=C ls | tr '\n' ' ')
expected="LICENSE.txt README.md example run-example.cmd tallycmd.exe tallycmd.txt tallyup.conf.txt tallyup.exe tallyup.txt "
if [ "$listed" != "$expected" ]; then
  echo "windows-test: the zip holds $listed, not $expected" >&2
  exit 1
fi
# Wine fails now and then to start an interpreter on a loaded machine (5 at
# a step that starts one, "Internal error"): such a run has changed nothing
# and is made once more, as the tests make theirs.
wine_failed_to_start() {
  grep -q "cannot start the interpreter: Internal error" "$1"
}
run_once_more_where_wine_failed() {
  errors=$(mktemp)
  status=0
  "$@" 2>"$errors" || status=$?
  if [ "$status" -eq 5 ] && wine_failed_to_start "$errors"; then
    echo "windows-test: wine failed to start the interpreter; the run made once more" >&2
    status=0
    "$@" 2>"$errors" || status=$?
  fi
  cat "$errors" >&2
  rm -f "$errors"
  return "$status"
}
for site in linux cmd tallycmd; do
  cp -R examples/site "$scratch/$site"
done
linux_program="$PWD/$host/bin/tallyup"
(cd "$scratch/linux" && "$linux_program" index >/dev/null)
unpacked="Z:$(echo "$scratch/$folder" | tr / '\\')"
(cd "$scratch/cmd" && run_once_more_where_wine_failed wine "$unpacked\\tallyup.exe" index >/dev/null)
(cd "$scratch/tallycmd" &&
  run_once_more_where_wine_failed \
    wine cmd /c "set COMSPEC=$unpacked\\tallycmd.exe&& $unpacked\\tallyup.exe index" >/dev/null)
for interpreter in cmd tallycmd; do
  if ! cmp "$scratch/linux/index.htm" "$scratch/$interpreter/index.htm"; then
    echo "windows-test: the zip's tallyup.exe with $interpreter as COMSPEC" \
         "wrote another page than the Linux program" >&2
    exit 1
  fi
done
if ! diff -r examples/site "$scratch/$folder/example" >/dev/null; then
  echo "windows-test: the zip's example is not the example site" >&2
  exit 1
fi
# The zip's own example, as its README says to run it.
example_log="$scratch/run-example.log"
run_example() {
  (cd "$scratch" && wine cmd /c "$unpacked\\run-example.cmd") >"$example_log" 2>&1
}
example_status=0
run_example || example_status=$?
if ! grep -q "FINISHED!" "$example_log" && wine_failed_to_start "$example_log"; then
  echo "windows-test: wine failed to start the interpreter; run-example.cmd run once more" >&2
  example_status=0
  run_example || example_status=$?
fi
if [ "$example_status" -ne 0 ] || ! grep -q "FINISHED!" "$example_log"; then
  echo "windows-test: the zip's run-example.cmd did not finish:" >&2
  cat "$example_log" >&2
  exit 1
fi
echo "windows-test: $(basename "$zip_file") holds both programs and the example, which run from it"
