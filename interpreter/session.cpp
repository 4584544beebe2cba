#include "interpreter/session.h"

#include "dos/failures.h"
#include "dos/lookup.h"
#include "dos/names.h"
#include "host/files.h"
#include "host/names.h"
#include "interpreter/messages.h"
#include "interpreter/path_resolution.h"

namespace tallycmd {
namespace {

// Created with the default permissions when missing, emptied or appended to
// otherwise. Never through a link: a symbolic link there, or a file with
// another name besides (a hard link), is access denied, and nothing is
// emptied before the checks.
host::Opened OpenOutputFile(const Text& hostPath, bool append, host::EntryKind seen) {
  host::OpenRequest request{host::Access::kWriteOnly, host::Creation::kExistingOrNew};
  request.seen = seen;
  request.refuseLink = true;
  request.refuseHardLinked = true;
  request.appendOnly = append;
  request.emptied = !append;
  return host::OpenFile(host::kWorkingDirectory, hostPath.c_str(), request);
}

}  // namespace

Session::Session() : out_(host::StandardStream::kOutput), screen_(host::StandardStream::kError) {}

// The bytes are written already; a failed close loses nothing more.
Session::~Session() {
  if (redirection_.open()) host::CloseHandle(redirection_);
}

void Session::Report(Message message, View detail) {
  failed_ = true;
  if (detail.empty()) return screen_.Line(TextOf(message));
  // The detail is text of the command line: no byte of it may act on the
  // terminal or the log that the screen is.
  screen_.Line(TextOf(message) + lean::EscapeControlBytes(detail));
}

void Session::RedirectOutput(host::Handle handle) {
  out_.SwitchToFile(handle);
  redirection_ = handle;
}

int Session::Finish() {
  out_.Flush();
  if (redirection_.open()) {
    host::CloseHandle(redirection_);
    redirection_ = host::kNoHandle;
  }
  if (out_.failed()) Report(MessageOf(dos::FailureOf(out_.error()), HostOperation::kWriting));
  // A screen that is gone leaves nowhere to tell it.
  screen_.Flush();
  return failed_ ? 1 : 0;
}

bool OpenRedirection(const Redirection& redirection, Session& session) {
  if (redirection.kind == RedirectionKind::kNone) return true;
  ReachedPath reached;
  if (const Message refusal =
          ResolvePathOnDrive(redirection.target, session.currentDirectory(), reached);
      refusal != Message::kNone) {
    session.Report(refusal);
    return false;
  }
  const dos::LongPath& path = reached.path;
  if (path.aboveRoot || path.components.empty() || path.endsWithSeparator ||
      dos::HasWildcards(path.components.back())) {
    session.Report(Message::kFileCreationError);
    return false;
  }
  const dos::HostLookup found = LookUpComponents(reached, path.components.size());
  if (!found.directoryFound) {
    session.Report(Message::kFileCreationError);
    return false;
  }
  if (found.found && (found.kind != host::EntryKind::kFile || found.readOnly)) {
    session.Report(Message::kAccessDenied);
    return false;
  }
  const host::Opened opened =
      OpenOutputFile(found.path, redirection.kind == RedirectionKind::kAppend,
                     found.found ? found.kind : host::EntryKind::kMissing);
  if (!opened.handle.open()) {
    session.Report(MessageOf(dos::FailureOf(opened.error), HostOperation::kCreating));
    return false;
  }
  session.RedirectOutput(opened.handle);
  return true;
}

}  // namespace tallycmd
