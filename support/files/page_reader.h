#pragma once

// The page reader: one item is one whole line of a DOS text.

#include <string>

#include "support/files/channel.h"

namespace files {

// Reads the next line: its bytes, unchanged and of any length, up to CR LF,
// a lone CR or a lone LF, which is consumed and not part of it. A byte 1Ah
// ends the text. Raises 62 when nothing is left.
std::string ReadWholeLine(Channel& channel);

}  // namespace files
