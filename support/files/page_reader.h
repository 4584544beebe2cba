#pragma once

// The page reader: one item is one whole line of a DOS text.

#include <string>
#include <string_view>

#include "support/files/channel.h"

namespace files {

// Takes a line's bytes as they are read, in order, a piece at a time.
class LineSink {
 public:
  virtual void Take(std::string_view bytes) = 0;

 protected:
  ~LineSink() = default;
};

// How a line ended: the end of the text ends the last line without a line
// end of its own.
enum class LineEnd { kCrLf, kLf, kCr, kNone };

// Reads the next line: its bytes, unchanged and of any length, up to CR LF,
// a lone CR or a lone LF, which is consumed and not part of it. A byte 1Ah
// ends the text. Raises 62 when nothing is left, before any byte is taken.
// The bytes go to `sink` in the pieces the channel's buffer holds them in;
// none of them is kept here, so a line costs no memory of its own. Gives
// how the line ended.
LineEnd ReadLineInPieces(Channel& channel, LineSink& sink);

// The next line whole, as ReadLineInPieces reads it.
std::string ReadWholeLine(Channel& channel);

}  // namespace files
