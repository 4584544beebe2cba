#include "interpreter/redirection.h"

#include "interpreter/dos_paths.h"
#include "interpreter/messages.h"
#include "support/dos/common/host_errors.h"
#include "support/dos/common/host_names.h"
#include "support/dos/interpreter/interpreter_files.h"

namespace tallycmd {

bool OpenRedirection(const Redirection& redirection, Session& session) {
  if (redirection.kind == RedirectionKind::kNone) return true;
  InterpreterPath path;
  if (const int error = ResolvePath(redirection.target, session.workingDirectory(), path)) {
    session.Report(MessageOfHostError(error));
    return false;
  }
  if (path.otherDrive) {
    session.Report(kInvalidDrive);
    return false;
  }
  if (path.aboveRoot || path.components.empty() || path.endsWithSeparator ||
      dos::HasWildcards(path.components.back())) {
    session.Report(kFileCreationError);
    return false;
  }
  const dos::HostLookup found = path.LookUp();
  if (!found.directoryFound) {
    session.Report(kFileCreationError);
    return false;
  }
  if (found.found) {
    const dos::EntryInfo info = dos::Inspect(found.path);
    if (info.kind != dos::EntryKind::kFile || info.readOnly) {
      session.Report(kAccessDenied);
      return false;
    }
  }
  const dos::OpenedHandle opened =
      dos::OpenOutputFile(found.path, redirection.kind == RedirectionKind::kAppend);
  if (opened.handle < 0) {
    session.Report(dos::FailureFromErrno(opened.error).code == dos::kAccessDenied
                       ? kAccessDenied
                       : kFileCreationError);
    return false;
  }
  session.RedirectOutput(opened.handle);
  return true;
}

}  // namespace tallycmd
