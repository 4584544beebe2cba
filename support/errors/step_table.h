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

// Every step of a run in program order. Steps that hold no statement of
// their own share the start of the statement after them.
const std::array<StepPair, kStepCount>& StepTable();

// The start of the statement that carries `step`; the failure points of a
// statement lie just after it.
std::uint16_t StatementStart(std::uint16_t step);

// The step reported for a failure at `failurePoint`: the pair with the
// latest start before it, the greater number where starts are shared, and 0
// when no statement starts before it.
std::uint16_t FindStep(std::uint16_t failurePoint);

}  // namespace errors
