#pragma once

#include <array>
#include <cstdint>

namespace errors {

// One statement start of the program and the step number it carries.
struct StepPair {
  std::uint16_t start;
  std::uint16_t step;
};

inline constexpr std::size_t kStepCount = 147;

namespace step_table_detail {

// Numbers that hold no statement: 16 (before the names), 27 to 46 (lines of
// the title block that were emptied; 47 takes the working directory), 58
// (before the scratch listing is opened), 60 (the inner loop's top) and 1000
// (the error screen's target).
constexpr bool SharesNextStart(std::uint16_t step) {
  return step == 16 || (step >= 27 && step <= 46) || step == 58 || step == 60 || step == 1000;
}

// Every step in program order: the run, its end, the error screen, its end.
constexpr std::array<std::uint16_t, kStepCount> ProgramOrder() {
  std::array<std::uint16_t, kStepCount> order{};
  std::size_t i = 0;
  for (std::uint16_t s = 1; s <= 118; ++s) order[i++] = s;
  order[i++] = 999;
  for (std::uint16_t s : {1000, 1005, 1010, 1020, 1030, 1040, 1050, 1060, 1069, 1070, 1080, 1090,
                          1100, 1110, 1120, 1130, 1140, 1150})
    order[i++] = s;
  for (std::uint16_t s = 1238; s <= 1246; ++s) order[i++] = s;
  order[i++] = 1160;
  return order;
}

constexpr std::array<StepPair, kStepCount> BuildTable() {
  std::array<StepPair, kStepCount> table{};
  std::uint16_t start = 0x0010;
  const auto order = ProgramOrder();
  for (std::size_t i = 0; i < kStepCount; ++i) {
    table[i] = {start, order[i]};
    if (!SharesNextStart(order[i])) start = static_cast<std::uint16_t>(start + 0x10);
  }
  return table;
}

}  // namespace step_table_detail

// Every step of a run in program order. Steps that hold no statement of
// their own share the start of the statement after them.
inline constexpr std::array<StepPair, kStepCount> kStepTable = step_table_detail::BuildTable();

inline const std::array<StepPair, kStepCount>& StepTable() { return kStepTable; }

constexpr bool IsStep(std::uint16_t step) {
  for (const StepPair& pair : kStepTable) {
    if (pair.step == step) return true;
  }
  return false;
}

// A step number of the table. A statement of the program names its step
// with one, so that a number missing from the table stops the build rather
// than being reported as step 0.
class StepNumber {
 public:
  consteval StepNumber(std::uint16_t step) : step_(step) {
    if (!IsStep(step)) throw "this number is no step of the step table";
  }
  constexpr std::uint16_t value() const { return step_; }

 private:
  std::uint16_t step_;
};

// The start of the statement that carries `step`; the failure points of a
// statement lie just after it. 0 for a number that is no step.
std::uint16_t StatementStart(std::uint16_t step);

// The step reported for a failure at `failurePoint`: the pair with the
// latest start before it, the greater number where starts are shared, and 0
// when no statement starts before it.
std::uint16_t FindStep(std::uint16_t failurePoint);

}  // namespace errors
