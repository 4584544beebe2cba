#pragma once

// The field reader: one item of a DOS text, split at commas and line ends,
// with blanks skipped and double quotes keeping commas inside a field; and
// the same rules for a listing, whose items are its lines.

#include <cstddef>
#include <string>

#include "support/files/channel.h"

namespace files {

// The most characters one field may gather, its opening quote counted.
inline constexpr std::size_t kMaxFieldLength = 32766;

// Reads the next item; in a Unix text (the channel's lineFeedEnds) an LF
// ends a line as CR LF does in DOS's. Raises 62 when no item can begin (the end, or only
// blanks before it) and 5 when a field gathers more than kMaxFieldLength.
std::string ReadField(Channel& channel);

// Reads the next line of a listing as one item: the rules of an unquoted
// field in which commas and double quotes are bytes like any other, so that
// a line without them is the item ReadField makes of it, and a line holding
// them is one item all the same. A line of any length is read; its value
// keeps the first kMaxFieldLength bytes. Raises 62 as ReadField does.
std::string ReadListingLine(Channel& channel);

}  // namespace files
