#pragma once

#include "interpreter/command_parser.h"
#include "interpreter/session.h"

namespace tallycmd {

// DEL (ERASE) name: removes the regular files the name stands for
// (wildcards allowed), without asking. Hidden files are never removed; a
// read-only one is refused with "Access denied", also for root, and the
// others are removed all the same.
void RunDel(const Command& command, const Redirection& redirection, Session& session);

}  // namespace tallycmd
