#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz with clang++ and runs each for
# SECONDS seconds (default 30) on a copy of its seed corpus. Fails when any
# target finds a crash, a sanitizer report or a broken promise; what it
# found is kept as build-fuzz/artifacts/<target>-crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
build=build-fuzz
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLYUP_FUZZ=ON -DTALLYUP_TESTS=OFF >/dev/null
targets=(field_reader reader_paths name_rules command_parser lean_text)
cmake --build "$build" -j "$jobs" --target "${targets[@]/%/_fuzz}"

mkdir -p "$build/artifacts"
failed=()
for target in "${targets[@]}"; do
  # New inputs go to a working corpus; the seeds in the repository stay as
  # they are.
  work="$build/corpus/$target"
  mkdir -p "$work"
  echo "== fuzzing $target for $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
      "$work" "fuzz/corpus/$target" 2>"$build/artifacts/$target.log"; then
    failed+=("$target")
    tail -n 40 "$build/artifacts/$target.log"
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$build/artifacts/$target.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (see $build/artifacts)"
  exit 1
fi
echo "fuzzing found nothing"
