#pragma once

// The commands the interpreter knows, found by name with case folded.

#include "interpreter/command_parser.h"
#include "interpreter/session.h"
#include "interpreter/texts.h"

namespace tallycmd {

using CommandHandler = void (*)(const Command&, const Redirection&, Session&);

struct CommandEntry {
  View name;
  View alias;  // empty when there is none
  CommandHandler run;
  // Opened just before the command runs, for those that write into it. IF
  // hands it on to its command; DEL and REM write nothing into it.
  bool writesOutput;
  View help;
};

struct CommandEntries {
  const CommandEntry* first;
  const CommandEntry* last;
  const CommandEntry* begin() const { return first; }
  const CommandEntry* end() const { return last; }
};

CommandEntries CommandTable();

// Null when the name is no command.
const CommandEntry* FindCommand(View name);

// Runs one command with its redirection. An unknown command is "Bad
// command or file name" and opens nothing. "command /?" shows its help.
void RunCommand(const Command& command, const Redirection& redirection, Session& session);

}  // namespace tallycmd
