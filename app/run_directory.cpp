#include "app/run_directory.h"

#include <string>

#include "app/run.h"
#include "support/dos/common/host_failures.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/terminal.h"
#include "support/dos/working_directory.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace app {
namespace {

// The directory as a person names it; its name is only shown, never used.
std::string ShownName() {
  try {
    std::string name;
    for (const std::string& component : dos::CurrentDirectoryComponents(host::CurrentDrive()))
      name += "/" + component;
    return name.empty() ? "/" : name;
  } catch (const host::DosError&) {
    return ".";
  }
}

}  // namespace

RunDirectory TakeRunDirectory() {
  RunDirectory directory{dos::WorkingDirectory::Take(), {}};
  if (directory.held.held()) {
    directory.rights = dos::TakeDirectoryOwnersRights(directory.held.handle());
  }
  return directory;
}

void CheckRunDirectory(Run& run) {
  run.Step(20);
  const RunDirectory& directory = run.directory;
  if (!directory.held.held()) {
    errors::RaiseError(errors::OpenForInputErrorNumber(host::FailureOf(directory.held.error())));
  }
  const dos::RootRun verdict = directory.rights.run;
  if (verdict != dos::RootRun::kOthersMayWrite && verdict != dos::RootRun::kOwnerNotTaken) return;
  dos::WriteIgnoringFailures(dos::kStandardError, "tallyup: " + ShownName() + ": " +
                                                      directory.rights.Reason() +
                                                      ": not running as root there\n");
  errors::RaiseError(errors::kPermissionDenied);
}

}  // namespace app
