/*
 * Checks the table that ties program steps to their places, and the trap that uses it to say where
 * an error happened. A trap has to be installed, then told which statement is entered, and can
 * then take one error; ErrorStep gives the step that is reported for it.
 */
#include "support/errors/step_table.h"

#include <gtest/gtest.h>

#include <set>

#include "support/errors/error_trap.h"

namespace errors {
namespace {

TEST(StepTable, HoldsEveryStepOnceInProgramOrder) {
  const auto& table = StepTable();
  ASSERT_EQ(table.size(), 147u);
  std::set<std::uint16_t> seen;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The insertion fails for a step already seen, so a duplicate is named here.
    EXPECT_TRUE(seen.insert(table[i].step).second) << table[i].step;
    if (i > 0) {
      // Equal starts are allowed, as several steps may share one place.
      EXPECT_GE(table[i].start, table[i - 1].start);
    }
  }
  // The steps rise through the table, but for the closing 1160 after 1246.
  for (std::size_t i = 1; i + 1 < table.size(); ++i) EXPECT_LT(table[i - 1].step, table[i].step);
  EXPECT_EQ(table[table.size() - 2].step, 1246);
  EXPECT_EQ(table.back().step, 1160);
}

TEST(StepTable, SharedStartsReportTheGreaterNumber) {
  struct Case {
    std::uint16_t entered;
    std::uint16_t reported;
  };
  // A failure inside the statement of `entered` reports `reported`.
  for (const Case c : std::initializer_list<Case>{{1, 1},
                                                  {16, 17},
                                                  {17, 17},
                                                  {46, 47},
                                                  {47, 47},
                                                  {48, 48},
                                                  {58, 59},
                                                  {60, 61},
                                                  {61, 61},
                                                  {1000, 1005},
                                                  {1005, 1005},
                                                  {1246, 1246},
                                                  {1160, 1160},
                                                  {999, 999}}) {
    // A fresh trap for each case, because a trap that has taken an error treats the next one as
    // fatal.
    ErrorTrap trap;
    trap.InstallTrap();
    trap.Enter(c.entered);
    ASSERT_TRUE(trap.Raise(53));
    EXPECT_EQ(trap.ErrorStep(), c.reported) << "entered " << c.entered;
  }
}

TEST(StepTable, NothingBeforeStepOneReportsZero) {
  for (int index : {0, 1}) {
    ErrorTrap trap;
    trap.InstallTrap();
    // These statements have no step to report, so the error is trapped as usual but its step is 0.
    trap.EnterUnnumbered(index);
    ASSERT_TRUE(trap.Raise(5));
    EXPECT_EQ(trap.ErrorStep(), 0u);
  }
}

TEST(ErrorTrap, TrapsOnlyOnceAndOnlyNumberedErrorsAfterInstalling) {
  ErrorTrap before;
  EXPECT_FALSE(before.Raise(53)) << "no trap installed yet";

  ErrorTrap trap;
  trap.InstallTrap();
  trap.Enter(20);
  // The refusal does not use up the trap: the 53 that follows is still taken.
  EXPECT_FALSE(trap.Raise(1001)) << "unnumbered failures are fatal";
  EXPECT_TRUE(trap.Raise(53));
  EXPECT_EQ(trap.ErrorNumber(), 53);
  trap.Enter(1242);
  EXPECT_FALSE(trap.Raise(14)) << "an error inside the handler is fatal";
  EXPECT_EQ(trap.ErrorNumber(), 14);
  // The second error replaces the number, 53 by 14, but not the step, though 1242 was entered in
  // between.
  EXPECT_EQ(trap.ErrorStep(), 20u) << "ErrorStep keeps the trapped step";
}

}  // namespace
}  // namespace errors
