#include "app/run_directory.h"

#include <string>
#include <utility>

#include "app/run.h"
#include "app/screens.h"
#include "dos/failures.h"
#include "host/clock.h"
#include "host/directories.h"
#include "host/rights.h"
#include "support/console/colours.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace app {
namespace {

constexpr int kPollMilliseconds = 100;

// The lock's name taken by what no run may lock (a file the run's user may
// not open, a link, a directory): the run cannot tell whether another run
// is at work, a sharing violation that will not end by waiting.
[[noreturn]] void RaiseOnLockFile(const host::WorkingDirectoryLock& lock) {
  const bool handleLimit = dos::IsHandleLimit(dos::FailureOf(lock.error()));
  errors::RaisedError error(handleLimit ? errors::kTooManyFiles : errors::kPermissionDenied);
  error.detail.hostError = lock.error();
  if (handleLimit) error.detail.cause = errors::Cause::kHandleLimit;
  if (lock.foreignOwner() != host::kUnknownOwner) {
    error.detail.cause = errors::Cause::kForeignLock;
    error.detail.why = "uid " + std::to_string(lock.foreignOwner()) + "'s";
  }
  errors::NameFile(error, host::kLockFileName, host::kLockFileName);
  throw error;
}

}  // namespace

RunDirectory TakeRunDirectory() {
  RunDirectory directory{host::WorkingDirectory::Take(), {}};
  if (directory.held.held()) {
    directory.rights = host::TakeDirectoryOwnersRights(directory.held.handle());
  }
  // From here on the run is the user it stays: a link is followed only when
  // it is that user's or root's, and for a run that root started every
  // directory on a name's way is judged too.
  host::GroundRules rules;
  rules.user = host::ProcessUser();
  rules.links = true;
  rules.directories = directory.rights.asRoot || rules.user == 0;
  host::SetGroundRules(rules);
  return directory;
}

void CheckRunDirectory(Run& run) {
  run.Step(20);
  const RunDirectory& directory = run.directory;
  if (!directory.held.held()) {
    errors::RaiseError(errors::OpenForInputErrorNumber(dos::FailureOf(directory.held.error())));
  }
  const host::RootRun verdict = directory.rights.run;
  if (verdict != host::RootRun::kOthersMayWrite && verdict != host::RootRun::kOwnerNotTaken) return;
  errors::RaiseError(errors::kPermissionDenied, errors::Cause::kRootRefused,
                     directory.rights.Reason().view());
}

void TakeWorkingDirectory(Run& run) {
  run.Step(47);
  host::LockAttempt attempt = run.lock.TryTake();
  if (attempt == host::LockAttempt::kRefused) RaiseOnLockFile(run.lock);
  if (attempt != host::LockAttempt::kHeldElsewhere) return;
  run.console.SetColor(console::kLightGrey, console::kBlack);
  run.console.PrintText(kWaitingLine, true);
  run.console.Flush();
  const long long deadline = host::MonotonicMilliseconds() + kDirectoryWaitMilliseconds;
  while (attempt == host::LockAttempt::kHeldElsewhere) {
    // The other run's lock is a sharing violation that did not end in time.
    if (host::MonotonicMilliseconds() >= deadline) {
      errors::RaiseError(errors::kPermissionDenied, errors::Cause::kLockWaitEnded,
                         std::to_string(kDirectoryWaitMilliseconds / 60000) + " minutes");
    }
    host::SleepMilliseconds(kPollMilliseconds);
    attempt = run.lock.TryTake();
    if (attempt == host::LockAttempt::kRefused) RaiseOnLockFile(run.lock);
  }
}

}  // namespace app
