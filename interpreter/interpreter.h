#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallycmd {

// The command of "tallycmd /C command": the words after /C (or /c) joined
// by single blanks. Nothing when the first word is not /C.
std::optional<std::string> CommandOfArguments(int argc, const char* const argv[]);

// Shown on the screen when the interpreter is started without /C.
std::string UsageText();

// Parses and runs one command line; every failure is reported here, on the
// screen. Returns the exit status: 0 when the command did its work.
int RunCommandLine(std::string_view text);

}  // namespace tallycmd
