// The single-precision number form, as it is made for every count line of
// the page: whole counts of a run, and the rarer fractions and exponents.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/console/number_forms.h"

namespace {

std::vector<float> WholeCounts() {
  std::vector<float> values;
  for (int i = 0; i < 1000; ++i) values.push_back(static_cast<float>(i * 37 % 100000));
  return values;
}

std::vector<float> OtherForms() {
  return {0.5f, -0.25f, 3.1415927f, 1e7f, 16777216.f, 1.5e-5f, -2.5e12f, 123456.7f};
}

void FormatValues(benchmark::State& state, const std::vector<float>& values) {
  for (auto _ : state) {
    for (const float value : values) {
      std::string text = console::FormatSingle(value);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void FormatSingleWholeCounts(benchmark::State& state) { FormatValues(state, WholeCounts()); }
void FormatSingleOtherForms(benchmark::State& state) { FormatValues(state, OtherForms()); }

BENCHMARK(FormatSingleWholeCounts);
BENCHMARK(FormatSingleOtherForms);

}  // namespace
