#include "dos/failures.h"
#include "interpreter/command_table.h"
#include "interpreter/messages.h"
#include "interpreter/path_resolution.h"

namespace tallycmd {

void RunIf(const Command& command, const Redirection& redirection, Session& session) {
  Conditional conditional;
  if (!ParseConditional(command.tail, conditional)) return session.Report(Message::kSyntaxError);
  const NamedFiles named =
      FilesNamed(conditional.name, session.currentDirectory(), /*readOnly=*/false);
  if (named.hostError.failed() && !named.otherDrive) {
    return session.Report(MessageOf(dos::FailureOf(named.hostError), HostOperation::kFinding));
  }
  const bool exists = !named.otherDrive && !named.files.empty();
  if (exists != conditional.negated) RunCommand(conditional.command, redirection, session);
}

}  // namespace tallycmd
