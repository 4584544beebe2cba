#pragma once

// The commands the interpreter knows, found by name with case folded.

#include <span>
#include <string_view>

#include "interpreter/command_parser.h"
#include "interpreter/session.h"

namespace tallycmd {

using CommandHandler = void (*)(const Command&, const Redirection&, Session&);

struct CommandEntry {
  std::string_view name;
  std::string_view alias;  // empty when there is none
  CommandHandler run;
  // Opened just before the command runs, for those that write into it. IF
  // hands it on to its command; DEL and REM write nothing into it.
  bool writesOutput;
  std::string_view help;
};

std::span<const CommandEntry> CommandTable();

// Nothing when the name is no command.
const CommandEntry* FindCommand(std::string_view name);

// Runs one command with its redirection. An unknown command is "Bad
// command or file name" and opens nothing. "command /?" shows its help.
// Throws CommandFailure.
void RunCommand(const Command& command, const Redirection& redirection, Session& session);

}  // namespace tallycmd
