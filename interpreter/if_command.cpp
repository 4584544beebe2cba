#include "interpreter/if_command.h"

#include "interpreter/command_failure.h"
#include "interpreter/command_table.h"
#include "interpreter/file_search.h"
#include "interpreter/messages.h"

namespace tallycmd {

bool Exists(std::string_view name) {
  try {
    return !FindFiles(name).empty();
  } catch (const CommandFailure&) {
    // No file stands on a drive that does not exist.
    return false;
  }
}

void RunIf(const Command& command, const Redirection& redirection, Session& session) {
  const std::optional<Conditional> conditional = ParseConditional(command.tail);
  if (!conditional) Fail(kSyntaxError);
  if (Exists(conditional->name) != conditional->negated)
    RunCommand(conditional->command, redirection, session);
}

}  // namespace tallycmd
