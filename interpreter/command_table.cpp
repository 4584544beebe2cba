#include "interpreter/command_table.h"

#include "dos/names.h"
#include "interpreter/messages.h"

namespace tallycmd {
namespace {

constexpr CommandEntry kCommands[] = {
    {"DIR", "", RunDir, true,
     "Lists the entries of a directory, the matches of a wildcard or a file.\n"
     "DIR [path] [/B] [/S] [/A[[:][-]attributes]]\n"
     "  /B  bare: names only, one per line\n"
     "  /S  the directories below too (with /B, full paths)\n"
     "  /A  hidden entries too; D H R A S select directories, hidden,\n"
     "      read-only, archive and system entries, - leaves them out"},
    {"DEL", "ERASE", RunDel, false,
     "Removes files. Hidden files are left alone; read-only files are refused.\n"
     "DEL name     (ERASE name; * and ? allowed in the last part)"},
    {"IF", "", RunIf, false,
     "Runs a command when a file exists, or with NOT when it does not.\n"
     "IF [NOT] EXIST name command"},
    {"ECHO", "", RunEcho, true, "Writes a line of text.\nECHO [text]"},
    {"REM", "", RunRem, false, "A remark: does nothing.\nREM [text]"},
};

bool WantsHelp(const Command& command) {
  return !command.arguments.empty() && !command.arguments.front().quoted &&
         command.arguments.front().text == "/?";
}

}  // namespace

CommandEntries CommandTable() {
  return {kCommands, kCommands + sizeof kCommands / sizeof *kCommands};
}

const CommandEntry* FindCommand(View name) {
  for (const CommandEntry& entry : CommandTable()) {
    if (host::EqualFolded(name, entry.name) ||
        (!entry.alias.empty() && host::EqualFolded(name, entry.alias)))
      return &entry;
  }
  return nullptr;
}

void RunCommand(const Command& command, const Redirection& redirection, Session& session) {
  if (command.name.empty()) return;
  const CommandEntry* entry = FindCommand(command.name);
  if (entry == nullptr) return session.Report(Message::kBadCommand);
  if (WantsHelp(command)) {
    if (OpenRedirection(redirection, session)) session.out().Line(entry->help);
    return;
  }
  if (entry->writesOutput && !OpenRedirection(redirection, session)) return;
  entry->run(command, redirection, session);
}

}  // namespace tallycmd
