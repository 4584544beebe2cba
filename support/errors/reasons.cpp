#include "support/errors/reasons.h"

#include <array>

#include "support/errors/raise.h"
#include "support/errors/step_table.h"

namespace errors {
namespace {

constexpr std::uint16_t kFirst = 0;
constexpr std::uint16_t kLast = 0xFFFF;

// Tried from the top: a row for a cause or a number stands above the rows
// for any failure of its steps.
constexpr ReasonRow kReasons[] = {
    {20, 20, kPermissionDenied, Cause::kRootRefused, "{dir}: {why}: not running as root there"},
    {118, 118, kPermissionDenied, Cause::kPageInUse,
     "{file}: in use by another process, which kept it from being replaced"},
    {20, 20, 0, Cause::kDirectoryNotEntered, "cannot change into {file} (-C): {host}"},
    {54, 57, kIllegalFunctionCall, Cause::kRelativeInterpreter,
     "{file}: COMSPEC must name the interpreter by an absolute path"},
    {54, 57, kDeviceFault, Cause::kInterpreterKilled,
     "{file}: the interpreter was killed by {why}"},
    {kFirst, kLast, 0, Cause::kNone, "{file}: {host}"},
};

constexpr bool Fits(const ReasonRow& row, int number, std::uint16_t step, Cause cause) {
  return step >= row.firstStep && step <= row.lastStep &&
         (row.number == 0 || row.number == number) && row.cause == cause;
}

constexpr bool EveryRowNamesSteps() {
  for (const ReasonRow& row : kReasons) {
    if (row.firstStep > row.lastStep) return false;
    if (row.firstStep != kFirst && !IsStep(row.firstStep)) return false;
    if (row.lastStep != kLast && !IsStep(row.lastStep)) return false;
  }
  return true;
}
static_assert(EveryRowNamesSteps(), "a reason's steps are steps of the step table");
static_assert(Fits(std::to_array(kReasons).back(), 0, kFirst, Cause::kNone) &&
                  Fits(std::to_array(kReasons).back(), 255, kLast, Cause::kNone),
              "the last reason fits every failure without a cause of its own");

constexpr std::pair<Warning, std::string_view> kWarnings[] = {
    {Warning::kNothingListed, "{record}: {path} names no entry; its count is 0"},
    {Warning::kRecordsNotRead,
     "{file}: only the first 1000 records are used; the rest is not read"},
};

}  // namespace

std::span<const ReasonRow> ReasonTable() { return kReasons; }

std::string_view ReasonText(int number, std::uint16_t step, Cause cause) {
  for (const ReasonRow& row : kReasons) {
    if (Fits(row, number, step, cause)) return row.text;
  }
  // A cause without a row of its own: the step's reason, as for no cause.
  for (const ReasonRow& row : kReasons) {
    if (Fits(row, number, step, Cause::kNone)) return row.text;
  }
  return kReasons[std::size(kReasons) - 1].text;
}

std::string_view WarningText(Warning warning) {
  for (const auto& [kind, text] : kWarnings) {
    if (kind == warning) return text;
  }
  return {};
}

}  // namespace errors
