#pragma once

#include "interpreter/command_parser.h"
#include "interpreter/session.h"

namespace tallycmd {

// DIR [path] [/B] [/S] [/A[[:][-]D|H|R|A|S]...]: the entries a path stands
// for, sorted by name; a directory stands for its entries, a wildcard for
// its matches, a file for itself. With /B one name per line (with /S one
// full path per line); nothing found is "File not found" on the screen
// and nothing in the listing.
void RunDir(const Command& command, const Redirection& redirection, Session& session);

}  // namespace tallycmd
