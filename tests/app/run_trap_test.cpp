// The run's one trap, in the process: what a failure becomes, and how a run
// that the trap ends reports it.

#include "app/run_trap.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "app/command_line.h"
#include "app/notices.h"
#include "app/phases/command_runner.h"
#include "app/run.h"
#include "app/run_directory.h"
#include "app/run_ending.h"
#include "host/directories.h"
#include "host/terminal.h"
#include "support/console/console.h"
#include "support/files/channels.h"
#include "support/files/page_replacement.h"

namespace app {
namespace {

std::string g_shown;
void Capture(std::string_view bytes) { g_shown.append(bytes); }

// A run in stream mode whose console output the test reads.
struct TrappedRun {
  TrappedRun() { g_shown.clear(); }

  int RunUnder(int (*body)(Run&)) { return RunUnderTrap(run, body); }

  console::Console console{nullptr, 25, 80, Capture};
  errors::ErrorTrap trap;
  files::Channels channels;
  CommandRunner commands{console, host::kWorkingDirectory, /*apart=*/false};
  RunState state;
  host::WorkingDirectoryLock lock{host::kNoHandle};
  files::PageReplacement replacement;
  InstallationSettings settings;
  Notices notices;
  RunDirectory directory{host::WorkingDirectory::Take(), {}};
  RunOptions options;
  Run run{console,     trap,     channels, commands,  state,  lock,
          replacement, settings, notices,  directory, options};
};

// On a terminal the fatal report would wait for a key.
bool KeyWouldBeAwaited() {
  return host::IsTerminal(host::kStandardInput) && host::IsTerminal(host::kStandardOutput);
}

int NumberRaisedFor(const std::function<void()>& failure) {
  try {
    failure();
  } catch (...) {
    return RaisedFailure().number;
  }
  return 0;
}

TEST(RunTrap, EveryFailureBecomesAnErrorNumber) {
  EXPECT_EQ(NumberRaisedFor([] { errors::RaiseError(errors::kFileNotFound); }), 53);
  EXPECT_EQ(NumberRaisedFor([] { throw std::bad_alloc(); }), errors::kOutOfStringSpace);
  EXPECT_EQ(NumberRaisedFor([] { throw std::runtime_error("no number"); }), errors::kInternalError);
  EXPECT_EQ(NumberRaisedFor([] { throw 7; }), errors::kInternalError);
}

TEST(RunTrap, AFailureWithoutANumberEndsInTheFatalReport) {
  if (KeyWouldBeAwaited()) GTEST_SKIP() << "the fatal report would wait for a key";
  TrappedRun trapped;
  trapped.trap.InstallTrap();
  const int status = trapped.RunUnder([](app::Run& run) -> int {
    run.Step(17);
    errors::RaiseError(errors::kStringSpaceCorrupt);
  });
  EXPECT_EQ(status, kInternalErrorStatus);
  EXPECT_NE(g_shown.find("String space corrupt in line 17 of module TALLYUP"), std::string::npos)
      << g_shown;
  ASSERT_TRUE(trapped.trap.Fatal());
  EXPECT_EQ(trapped.trap.Fatal()->step, 17);
}

TEST(RunTrap, TheEndOfTheRunGivesItsStatus) {
  TrappedRun trapped;
  const int status = trapped.RunUnder([](app::Run& run) { return EndRun(run); });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(trapped.trap.Fatal());
  EXPECT_FALSE(trapped.trap.Trapped());
}

// Before the trap is installed a numbered error has no screen to go to.
TEST(RunTrap, ANumberedErrorBeforeTheTrapIsFatal) {
  if (KeyWouldBeAwaited()) GTEST_SKIP() << "the fatal report would wait for a key";
  TrappedRun trapped;
  const int status =
      trapped.RunUnder([](app::Run&) -> int { errors::RaiseError(errors::kBadFileName); });
  EXPECT_EQ(status, errors::kBadFileName);
  EXPECT_NE(g_shown.find("Bad file name in line 0 of module TALLYUP"), std::string::npos)
      << g_shown;
}

}  // namespace
}  // namespace app
