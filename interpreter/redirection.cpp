#include "interpreter/redirection.h"

#include "interpreter/messages.h"
#include "interpreter/path_resolution.h"
#include "support/dos/common/file_handles.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/common/name_lookup.h"

namespace tallycmd {
namespace {

// Created with the default permissions when missing, emptied or appended to
// otherwise. Never through a link: a symbolic link there, or a file with
// another name besides (a hard link), is access denied, and nothing is
// emptied before the checks.
host::Opened OpenOutputFile(const Text& hostPath, bool append) {
  host::OpenRequest request{host::Access::kWriteOnly, host::Creation::kExistingOrNew};
  request.refuseLink = true;
  request.refuseHardLinked = true;
  request.appendOnly = append;
  request.emptied = !append;
  return host::OpenFile(host::kWorkingDirectory, hostPath.c_str(), request);
}

}  // namespace

bool OpenRedirection(const Redirection& redirection, Session& session) {
  if (redirection.kind == RedirectionKind::kNone) return true;
  host::LongPath path;
  if (const Message refusal =
          ResolvePathOnDrive(redirection.target, session.currentDirectory(), path);
      refusal != Message::kNone) {
    session.Report(refusal);
    return false;
  }
  if (path.aboveRoot || path.components.empty() || path.endsWithSeparator ||
      host::HasWildcards(path.components.back())) {
    session.Report(Message::kFileCreationError);
    return false;
  }
  const host::HostLookup found = host::LookUp(host::kWorkingDirectory, host::RootPath(path.drive),
                                              path.components, path.fromWorkingDirectory);
  if (!found.directoryFound) {
    session.Report(Message::kFileCreationError);
    return false;
  }
  if (found.found && (found.kind != host::EntryKind::kFile || found.readOnly)) {
    session.Report(Message::kAccessDenied);
    return false;
  }
  const host::Opened opened =
      OpenOutputFile(found.path, redirection.kind == RedirectionKind::kAppend);
  if (!opened.handle.open()) {
    session.Report(MessageOf(host::FailureOf(opened.error), HostOperation::kCreating));
    return false;
  }
  session.RedirectOutput(opened.handle);
  return true;
}

}  // namespace tallycmd
