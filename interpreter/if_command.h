#pragma once

#include "interpreter/command_parser.h"
#include "interpreter/session.h"

namespace tallycmd {

// IF [NOT] EXIST name command: runs the command, with the line's
// redirection, when the name stands (or, with NOT, does not stand) for at
// least one regular file, hidden or not; no file stands on a drive that
// does not exist. When it does not run, its redirection is not opened
// either.
void RunIf(const Command& command, const Redirection& redirection, Session& session);

}  // namespace tallycmd
