#include "support/errors/step_table.h"

namespace errors {
namespace {

constexpr std::uint16_t kLastStep = 1246;

// Every statement of a run looks its start up, several times per page
// line: a search through the table there was a quarter of a page rewrite.
constexpr std::array<std::uint16_t, kLastStep + 1> BuildStartsByStep() {
  std::array<std::uint16_t, kLastStep + 1> byStep{};
  for (const StepPair& pair : kStepTable) {
    if (byStep[pair.step] == 0) byStep[pair.step] = pair.start;
  }
  return byStep;
}

constexpr std::array<std::uint16_t, kLastStep + 1> kStartsByStep = BuildStartsByStep();

static_assert(kStepTable.back().step == 1160, "the error screen's end closes the table");
static_assert(!IsStep(0) && !IsStep(16 + 103) && IsStep(118) && IsStep(999));

}  // namespace

std::uint16_t StatementStart(std::uint16_t step) {
  return step < kStartsByStep.size() ? kStartsByStep[step] : 0;
}

std::uint16_t FindStep(std::uint16_t failurePoint) {
  bool kept = false;
  std::uint16_t bestStart = 0;
  std::uint16_t bestStep = 0;
  for (const StepPair& pair : kStepTable) {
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
