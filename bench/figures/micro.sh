# The Google Benchmark programs, bench/*_bench.cpp: the median of five
# repetitions of each benchmark, for each build that has the program.

say "## Micro benchmarks (medians of 5 repetitions)"
say ""
say "| program | benchmark | build | time | rate |"
say "|---|---|---|---:|---:|"
for source in "$top"/bench/*_bench.cpp; do
  micro=$(basename "$source" .cpp)
  for b in $builds; do
    use_build "$b"
    eval "bin=\$micro_$b"
    [ -x "$bin/$micro" ] || continue
    "$bin/$micro" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_format=csv 2>/dev/null | awk -F, -v p="$micro" -v n="$name" '
        $1 ~ /_median"?$/ {
          gsub(/"/, "", $1); sub(/_median$/, "", $1)
          ns = $3 * ($5 == "ms" ? 1e6 : $5 == "us" ? 1e3 : $5 == "s" ? 1e9 : 1)
          time = ns >= 1e6 ? sprintf("%.2f ms", ns / 1e6) : sprintf("%.2f us", ns / 1e3)
          rate = $6 != "" ? sprintf("%.0f MB/s", $6 / 1e6) : ""
          printf "| %s | `%s` | %s | %s | %s |\n", p, $1, n, time, rate
        }' | while read -r line; do say "$line"; done
  done
done
say ""
