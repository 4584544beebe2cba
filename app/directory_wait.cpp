#include "app/directory_wait.h"

#include "app/run.h"
#include "app/screens.h"
#include "support/console/colours.h"
#include "support/dos/clock.h"
#include "support/dos/directory_lock.h"
#include "support/errors/raise.h"

namespace app {
namespace {

constexpr int kPollMilliseconds = 100;

}  // namespace

void TakeWorkingDirectory(Run& run) {
  run.Step(47);
  dos::LockAttempt attempt = run.lock.TryTake();
  if (attempt != dos::LockAttempt::kHeldElsewhere) return;
  run.console.SetColor(console::kLightGrey, console::kBlack);
  run.console.PrintText(kWaitingLine, true);
  run.console.Flush();
  const long long deadline = dos::MonotonicMilliseconds() + kDirectoryWaitMilliseconds;
  while (attempt == dos::LockAttempt::kHeldElsewhere) {
    // The other run's lock is a sharing violation that did not end in time.
    if (dos::MonotonicMilliseconds() >= deadline) errors::RaiseError(errors::kPermissionDenied);
    dos::SleepMilliseconds(kPollMilliseconds);
    attempt = run.lock.TryTake();
  }
}

}  // namespace app
