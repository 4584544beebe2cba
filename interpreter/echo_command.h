#pragma once

#include "interpreter/command_parser.h"
#include "interpreter/session.h"

namespace tallycmd {

// ECHO text: the text after the one blank (or dot) that follows the name,
// trailing blanks left off. ECHO alone says "ECHO is on"; ECHO ON and ECHO
// OFF change nothing a single command could show. "ECHO." is an empty line.
void RunEcho(const Command& command, const Redirection& redirection, Session& session);

// REM: nothing.
void RunRem(const Command& command, const Redirection& redirection, Session& session);

}  // namespace tallycmd
