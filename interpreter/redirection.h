#pragma once

#include "interpreter/command_parser.h"
#include "interpreter/session.h"

namespace tallycmd {

// Opens the redirection's file and sends the session's output there. A
// target that exists is found case-insensitively and must be a writable
// regular file (a read-only one is refused even for root) with no other
// name, and not a link; a missing one is created with the spelling given.
// False, with the reason reported, when it cannot be opened.
bool OpenRedirection(const Redirection& redirection, Session& session);

}  // namespace tallycmd
