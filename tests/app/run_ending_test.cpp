#include "app/run_ending.h"

#include <gtest/gtest.h>

#include "support/errors/raise.h"

namespace app {
namespace {

TEST(FatalReport, TheLineNamesMessageStepModuleAndAddress) {
  const std::string line = FatalReportLine(61, 1160, 0x0A51);
  EXPECT_EQ(line, "Disk full in line 1160 of module TALLYUP  at address 1F00:0A51");
  EXPECT_EQ(FatalReportLine(14, 1242, 0x10).substr(0, 32), "Out of string space in line 1242");
}

// The status, the screen and the manual's table carry one number; what has
// no number of its own ends as "Internal error" does.
TEST(ExitStatus, TheErrorNumberOrInternalError) {
  EXPECT_EQ(ExitStatusOf(53), 53);
  EXPECT_EQ(ExitStatusOf(255), 255);
  EXPECT_EQ(ExitStatusOf(errors::kStringSpaceCorrupt), kInternalErrorStatus);
  EXPECT_EQ(ExitStatusOf(errors::kOutOfStackSpace), 51);
  EXPECT_NE(kUsageStatus, ExitStatusOf(kUsageStatus + 1000)) << "usage mistakes stand apart";
}

}  // namespace
}  // namespace app
