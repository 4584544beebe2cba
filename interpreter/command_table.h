#pragma once

// The commands the interpreter knows, found by name with case folded, and
// their handlers.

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

// The handlers the table lists.

// DIR [path] [/B] [/S] [/A[[:][-]D|H|R|A|S]...]: the entries a path stands
// for, sorted by name; a directory stands for its entries, a wildcard for
// its matches, a file for itself. With /B one name per line (with /S one
// full path per line); nothing found is "File not found" on the screen
// and nothing in the listing.
void RunDir(const Command& command, const Redirection& redirection, Session& session);

// DEL (ERASE) name: removes the regular files the name stands for
// (wildcards allowed), without asking. Hidden files are never removed; a
// read-only one is refused with "Access denied", also for root, and the
// others are removed all the same.
void RunDel(const Command& command, const Redirection& redirection, Session& session);

// IF [NOT] EXIST name command: runs the command, with the line's
// redirection, when the name stands (or, with NOT, does not stand) for at
// least one regular file, hidden or not; no file stands on a drive that
// does not exist. When it does not run, its redirection is not opened
// either.
void RunIf(const Command& command, const Redirection& redirection, Session& session);

// ECHO text: the text after the one blank (or dot) that follows the name,
// trailing blanks left off. ECHO alone says "ECHO is on"; ECHO ON and ECHO
// OFF change nothing a single command could show. "ECHO." is an empty line.
void RunEcho(const Command& command, const Redirection& redirection, Session& session);

// REM: nothing.
void RunRem(const Command& command, const Redirection& redirection, Session& session);

}  // namespace tallycmd
