#pragma once

// The console's output read back as what it asks of a screen, for a Windows
// console that does not take VT sequences itself: text (UTF-8), the
// control bytes LF, CR and BEL, and CSI sequences with their numbers.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ConsoleOrder {
  enum class Kind { kText, kControl, kSequence };
  Kind kind = Kind::kText;
  std::string_view text;     // kText: bytes that show, whole UTF-8 characters
  char control = 0;          // kControl: '\n', '\r' or '\a'
  bool privateMode = false;  // kSequence: "ESC [ ?"
  std::vector<int> numbers;  // kSequence: an empty number is 0
  char final = 0;            // kSequence: the letter that ends it
};

class ConsoleSequenceReader {
 public:
  // Hands each order in `bytes` to `take`. A sequence or a UTF-8 character
  // cut off at the end of `bytes` waits for the next call; bytes that begin
  // no order are dropped.
  void Read(std::string_view bytes, const std::function<void(const ConsoleOrder&)>& take);

 private:
  std::string pending_;  // an unfinished sequence from its ESC on, or character
};

}  // namespace host
