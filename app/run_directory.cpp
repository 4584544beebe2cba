#include "app/run_directory.h"

#include <string>
#include <utility>

#include "app/run.h"
#include "support/dos/common/host_failures.h"
#include "support/dos/common/path_walk.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace app {

RunDirectory TakeRunDirectory() {
  RunDirectory directory{dos::WorkingDirectory::Take(), {}};
  if (directory.held.held()) {
    directory.rights = dos::TakeDirectoryOwnersRights(directory.held.handle());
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
    errors::RaiseError(errors::OpenForInputErrorNumber(host::FailureOf(directory.held.error())));
  }
  const dos::RootRun verdict = directory.rights.run;
  if (verdict != dos::RootRun::kOthersMayWrite && verdict != dos::RootRun::kOwnerNotTaken) return;
  errors::RaiseError(errors::kPermissionDenied, errors::Cause::kRootRefused,
                     directory.rights.Reason());
}

}  // namespace app
