#include "interpreter/del_command.h"

#include "interpreter/file_search.h"
#include "interpreter/messages.h"
#include "support/dos/common/host_errors.h"
#include "support/dos/interpreter/interpreter_files.h"

namespace tallycmd {

void RunDel(const Command& command, const Redirection&, Session& session) {
  if (command.arguments.empty()) return session.Report(kRequiredParameterMissing);
  if (command.arguments.size() > 1)
    return session.Report(kTooManyParameters + command.arguments[1].text);
  const FileSearch search = FindFiles(command.arguments.front().text, session.workingDirectory());
  if (search.otherDrive) return session.Report(kInvalidDrive);
  if (search.hostError != 0) return session.Report(MessageOfHostError(search.hostError));
  bool matched = false;
  for (const FoundFile& file : search.files) {
    if (file.hidden) continue;
    matched = true;
    if (file.readOnly) {
      session.Report(kAccessDenied);
      continue;
    }
    if (const int error = dos::RemoveHostFile(file.hostPath)) {
      session.Report(dos::FailureFromErrno(error).code == dos::kFileNotFound ? kFileNotFound
                                                                             : kAccessDenied);
    }
  }
  if (!matched) session.Report(kFileNotFound);
}

}  // namespace tallycmd
