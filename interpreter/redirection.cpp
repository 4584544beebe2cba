#include "interpreter/redirection.h"

#include "interpreter/command_failure.h"
#include "interpreter/dos_paths.h"
#include "interpreter/messages.h"
#include "support/dos/common/host_errors.h"
#include "support/dos/common/host_names.h"
#include "support/dos/interpreter/interpreter_files.h"

namespace tallycmd {

void OpenRedirection(const Redirection& redirection, Session& session) {
  if (redirection.kind == RedirectionKind::kNone) return;
  const InterpreterPath path = ResolvePath(redirection.target);
  if (path.aboveRoot || path.components.empty() || path.endsWithSeparator ||
      dos::HasWildcards(path.components.back())) {
    Fail(kFileCreationError);
  }
  const dos::HostLookup found = dos::LookUp(path.components);
  if (!found.directoryFound) Fail(kFileCreationError);
  if (found.found) {
    const dos::EntryInfo info = dos::Inspect(found.path);
    if (info.kind != dos::EntryKind::kFile || info.readOnly) Fail(kAccessDenied);
  }
  int handle = -1;
  try {
    handle = dos::OpenOutputFile(found.path, redirection.kind == RedirectionKind::kAppend);
  } catch (const dos::DosError& error) {
    Fail(error.failure.code == dos::kAccessDenied ? kAccessDenied : kFileCreationError);
  }
  session.RedirectOutput(handle);
}

}  // namespace tallycmd
