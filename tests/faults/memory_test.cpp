// An address space that runs out anywhere in a run's start: from the least
// limit under which the host can load the program at all, up to one under
// which the run finishes, every run ends through the error screen or the
// fatal report with that error's number as its exit status, and the page
// is whole.

#include <gtest/gtest.h>

#include "support/errors/error_numbers.h"
#include "tests/faults/fault_site.h"

namespace {

// The exit status that what a run showed calls for: the fatal report's
// number, else the error screen's, else 0 for a run that finished.
int StatusShown(const std::string& out) {
  if (const auto fatal = faults::FatalShown(out)) {
    for (int number = 1; number < 255; ++number) {
      if (errors::ErrorMessage(number) == fatal->message) return number;
    }
    return -1;
  }
  if (const auto shown = faults::ErrorShown(out)) return shown->first;
  return 0;
}

using test_tools::CrLf;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

constexpr long kKilobyte = 1024;

struct Outcome {
  test_tools::RunResult result;
  faults::PageState page = faults::PageState::kOther;
};

TEST(FaultMemory, AnAddressSpaceLimitSweptAcrossTheStartNeverEscapesTheTrap) {
#ifdef TALLYUP_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address space limit";
#endif
  TempDir dir;
  test_tools::Fill(dir / "A", 3);
  WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
  const std::string oldPage = CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"}));
  const std::string newPage =
      CrLf(faults::PageLines({"<HTML>"}, {"A: 3 files", "Total: 3 files"}, {"</HTML>"}));
  auto run = [&](long limit) {
    WriteFile(dir / "INDEX.HTM", oldPage);
    Outcome outcome;
    // The error screen's pause passes in a few milliseconds.
    outcome.result = faults::RunTallyup(
        dir.path(), {"index"}, {.env = {"FAST_CLOCK_SPEED=5000"}, .addressSpaceLimit = limit});
    outcome.page = faults::StateOf(dir / "INDEX.HTM", oldPage, newPage);
    return outcome;
  };
  auto loaded = [](const Outcome& outcome) {
    return outcome.result.err.find("error while loading shared libraries") == std::string::npos &&
           outcome.result.exitCode != 127;
  };
  long limit = 1024 * kKilobyte;
  while (!loaded(run(limit)) && limit < 256 * 1024 * kKilobyte) limit += 256 * kKilobyte;
  // Back to just above the least limit that loads it.
  limit -= 256 * kKilobyte;
  while (!loaded(run(limit))) limit += 8 * kKilobyte;

  int finished = 0, errorScreens = 0, fatalReports = 0;
  for (int tries = 0; tries < 2000 && finished == 0; ++tries, limit += 8 * kKilobyte) {
    SCOPED_TRACE("address space limit " + std::to_string(limit / kKilobyte) + " KB");
    const Outcome outcome = run(limit);
    // Near the least limit the host's loader may still fail now and then,
    // before the program has run at all.
    if (!loaded(outcome)) continue;
    EXPECT_EQ(outcome.result.exitCode, StatusShown(outcome.result.out)) << outcome.result.err;
    EXPECT_EQ(outcome.result.err.find("terminate called"), std::string::npos);
    EXPECT_TRUE(outcome.page == faults::PageState::kOld || outcome.page == faults::PageState::kNew)
        << faults::Describe(outcome.page);
    if (outcome.result.out.find("FINISHED!") != std::string::npos) {
      ++finished;
      EXPECT_EQ(outcome.page, faults::PageState::kNew);
    } else if (faults::ErrorShown(outcome.result.out)) {
      ++errorScreens;
    } else {
      EXPECT_TRUE(faults::FatalShown(outcome.result.out)) << outcome.result.out;
      ++fatalReports;
    }
  }
  EXPECT_EQ(finished, 1) << "a limit large enough lets the run finish";
  EXPECT_GT(fatalReports + errorScreens, 0) << "the sweep passed through the start";
}

}  // namespace
