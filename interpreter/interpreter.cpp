#include "interpreter/interpreter.h"

#include "host/files.h"
#include "host/processes.h"
#include "interpreter/command_parser.h"
#include "interpreter/command_table.h"
#include "interpreter/messages.h"
#include "interpreter/session.h"

namespace tallycmd {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The switch that hands the interpreter its command, in either case.
bool IsCommandSwitch(View word) { return word == "/C" || word == "/c"; }

}  // namespace

bool CommandOfTypedLine(View line, Text& command) {
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const View option = line.substr(0, end);
  if (!IsCommandSwitch(option)) return false;
  while (end < line.size() && IsBlank(line[end])) ++end;
  command = line.substr(end);
  return true;
}

bool CommandOfArguments(int argc, const char* const argv[], Text& command) {
  Text typed;
  if (host::CommandLineAsTyped(typed)) return CommandOfTypedLine(typed, command);
  if (argc < 2) return false;
  const View option = argv[1];
  if (!IsCommandSwitch(option)) return false;
  command.clear();
  for (int i = 2; i < argc; ++i) {
    if (i > 2) command += ' ';
    command += argv[i];
  }
  return true;
}

Text UsageText() {
  Text text(
      "TALLYCMD, the command interpreter of TALLYUP\n"
      "Usage: tallycmd /C command\n"
      "Commands:");
  for (const CommandEntry& entry : CommandTable()) {
    text += ' ';
    text += entry.name;
    if (!entry.alias.empty()) {
      text += " (";
      text += entry.alias;
      text += ')';
    }
  }
  text += "\n\"command /?\" tells more.";
  return text;
}

int RunCommandLine(View text) {
  Session session;
  const ParsedLine parsed = ParseCommandLine(text);
  if (parsed.refused()) {
    session.Report(parsed.refusal);
  } else {
    RunCommand(parsed.line.command, parsed.line.redirection, session);
  }
  // Reached after a refusal as well, so the session decides the exit status on both paths.
  return session.Finish();
}

void EndForWantOfMemory() {
  const host::Handle screen = host::StandardHandle(host::StandardStream::kError);
  const View message = TextOf(Message::kOutOfMemory);
  host::WriteEveryByte(screen, message.data(), message.size());
  const View lineEnd = host::StandardLineEnd();
  host::WriteEveryByte(screen, lineEnd.data(), lineEnd.size());
  host::EndProcessNow(1);
}

}  // namespace tallycmd
