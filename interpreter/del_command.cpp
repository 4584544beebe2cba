#include "dos/failures.h"
#include "host/files.h"
#include "interpreter/command_table.h"
#include "interpreter/messages.h"
#include "interpreter/path_resolution.h"

namespace tallycmd {

void RunDel(const Command& command, const Redirection&, Session& session) {
  if (command.arguments.empty()) return session.Report(Message::kRequiredParameterMissing);
  if (command.arguments.size() > 1) {
    return session.Report(Message::kTooManyParameters, command.arguments[1].text);
  }
  const NamedFiles named = FilesNamed(command.arguments.front().text, session.currentDirectory(),
                                      /*readOnly=*/true);
  if (named.otherDrive) return session.Report(Message::kInvalidDrive);
  if (named.hostError.failed()) {
    return session.Report(MessageOf(dos::FailureOf(named.hostError), HostOperation::kFinding));
  }
  bool matched = false;
  for (const NamedFile& file : named.files) {
    if (file.hidden || file.system) continue;
    matched = true;
    if (file.readOnly) {
      session.Report(Message::kAccessDenied);
      continue;
    }
    const host::HostError error = host::RemoveEntry(host::kWorkingDirectory, file.hostPath.c_str());
    if (error.failed()) {
      session.Report(MessageOf(dos::FailureOf(error), HostOperation::kRemoving));
    }
  }
  if (!matched) session.Report(Message::kFileNotFound);
}

}  // namespace tallycmd
