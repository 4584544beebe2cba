#pragma once

#include "interpreter/texts.h"

namespace tallycmd {

// The command of "tallycmd /C command": the words after /C (or /c) joined
// by single blanks. False when the first word is not /C.
bool CommandOfArguments(int argc, const char* const argv[], Text& command);

// Shown on the screen when the interpreter is started without /C.
Text UsageText();

// Parses and runs one command line; every failure is reported here, on the
// screen. Returns the exit status: 0 when the command did its work.
int RunCommandLine(View text);

}  // namespace tallycmd
