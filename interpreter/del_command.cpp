#include "interpreter/del_command.h"

#include "interpreter/command_failure.h"
#include "interpreter/file_search.h"
#include "interpreter/messages.h"
#include "support/dos/common/host_errors.h"
#include "support/dos/interpreter/interpreter_files.h"

namespace tallycmd {

void RunDel(const Command& command, const Redirection&, Session& session) {
  if (command.arguments.empty()) Fail(kRequiredParameterMissing);
  if (command.arguments.size() > 1)
    Fail(std::string(kTooManyParameters) + command.arguments[1].text);
  bool matched = false;
  for (const FoundFile& file : FindFiles(command.arguments.front().text)) {
    if (file.hidden) continue;
    matched = true;
    if (file.readOnly) {
      session.Report(kAccessDenied);
      continue;
    }
    try {
      dos::RemoveHostFile(file.hostPath);
    } catch (const dos::DosError& error) {
      session.Report(error.failure.code == dos::kFileNotFound ? kFileNotFound : kAccessDenied);
    }
  }
  if (!matched) session.Report(kFileNotFound);
}

}  // namespace tallycmd
