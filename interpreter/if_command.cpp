#include "interpreter/if_command.h"

#include "interpreter/command_table.h"
#include "interpreter/file_search.h"
#include "interpreter/messages.h"

namespace tallycmd {

void RunIf(const Command& command, const Redirection& redirection, Session& session) {
  Conditional conditional;
  if (!ParseConditional(command.tail, conditional)) return session.Report(kSyntaxError);
  const FileSearch search = FindFiles(conditional.name, session.workingDirectory());
  if (search.hostError != 0 && !search.otherDrive)
    return session.Report(MessageOfHostError(search.hostError));
  const bool exists = !search.otherDrive && !search.files.empty();
  if (exists != conditional.negated) RunCommand(conditional.command, redirection, session);
}

}  // namespace tallycmd
