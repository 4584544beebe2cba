#include "support/errors/step_table.h"

#include <vector>

namespace errors {
namespace {

// Numbers that hold no statement: 16 (before the names), 27 to 47 (lines of
// the title block that were emptied), 58 (before the scratch listing is
// opened), 60 (the inner loop's top) and 1000 (the error screen's target).
constexpr bool SharesNextStart(std::uint16_t step) {
  return step == 16 || (step >= 27 && step <= 47) || step == 58 || step == 60 || step == 1000;
}

std::array<StepPair, kStepCount> BuildTable() {
  std::vector<std::uint16_t> order;
  for (std::uint16_t s = 1; s <= 118; ++s) order.push_back(s);
  order.push_back(999);
  for (std::uint16_t s : {1000, 1005, 1010, 1020, 1030, 1040, 1050, 1060, 1069, 1070, 1080, 1090,
                          1100, 1110, 1120, 1130, 1140, 1150})
    order.push_back(s);
  for (std::uint16_t s = 1238; s <= 1246; ++s) order.push_back(s);
  order.push_back(1160);

  std::array<StepPair, kStepCount> table{};
  std::uint16_t start = 0x0010;
  for (std::size_t i = 0; i < order.size() && i < kStepCount; ++i) {
    table[i] = {start, order[i]};
    if (!SharesNextStart(order[i])) start += 0x10;
  }
  return table;
}

}  // namespace

const std::array<StepPair, kStepCount>& StepTable() {
  static const std::array<StepPair, kStepCount> table = BuildTable();
  return table;
}

namespace {

// Every statement of a run looks its start up, several times per page
// line: a search through the table there was a quarter of a page rewrite.
const std::vector<std::uint16_t>& StartsByStep() {
  static const std::vector<std::uint16_t> starts = [] {
    std::vector<std::uint16_t> byStep;
    for (const StepPair& pair : StepTable()) {
      if (pair.step >= byStep.size()) byStep.resize(pair.step + 1u, 0);
      if (byStep[pair.step] == 0) byStep[pair.step] = pair.start;
    }
    return byStep;
  }();
  return starts;
}

}  // namespace

std::uint16_t StatementStart(std::uint16_t step) {
  const std::vector<std::uint16_t>& starts = StartsByStep();
  return step < starts.size() ? starts[step] : 0;
}

std::uint16_t FindStep(std::uint16_t failurePoint) {
  bool kept = false;
  std::uint16_t bestStart = 0;
  std::uint16_t bestStep = 0;
  for (const StepPair& pair : StepTable()) {
    if (pair.start >= failurePoint) continue;
    if (kept && pair.start < bestStart) continue;
    if (!kept || pair.start > bestStart) {
      kept = true;
      bestStart = pair.start;
      bestStep = pair.step;
    } else if (pair.step > bestStep) {
      bestStep = pair.step;
    }
  }
  return bestStep;
}

}  // namespace errors
