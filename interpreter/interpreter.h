#pragma once

#include "interpreter/texts.h"

namespace tallycmd {

// The command of "tallycmd /C command": on a host that hands over the
// command line as typed, what follows /C (or /c) and the blanks after it
// (CommandOfTypedLine); otherwise the arguments after /C joined by single
// blanks. False when the first word is not /C.
bool CommandOfArguments(int argc, const char* const argv[], Text& command);

// The command in a command line as typed, after the program's name: the
// first word must be /C (or /c), and the command is the rest of the line
// after the blanks and tabs that follow it, quotes and runs of blanks as
// they stand.
bool CommandOfTypedLine(View line, Text& command);

// Shown on the screen when the interpreter is started without /C.
Text UsageText();

// Parses and runs one command line; every failure is reported here, on the
// screen. Returns the exit status: 0 when the command did its work.
int RunCommandLine(View text);

// What both builds of the interpreter do when memory runs out: without
// exceptions there is nothing to unwind, so the command cannot go on, and
// the interpreter says so and ends.
// "Insufficient memory" on the screen, then the end, with status 1.
[[noreturn]] void EndForWantOfMemory();

}  // namespace tallycmd
