#pragma once

// For the Windows terminal alone: the console's output read back as what it
// asks of a screen, and drawn with the console API on a console that does
// not take VT sequences itself.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The console's output read back as what it asks of a screen, for a Windows
// console that does not take VT sequences itself: text (UTF-8), the
// control bytes LF, CR and BEL, and CSI sequences with their numbers.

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

// Draws the console's VT output with the Windows console API, for a console
// that does not take VT sequences: the cursor's moves, the scrolling window
// (which the console does not have: the program scrolls it), autowrap, the
// cursor's visibility and the colours. Rows and columns count from the top
// left of the console's window.

class ConsoleApiScreen {
 public:
  // `output` is a console screen buffer; its attributes now are those that
  // SGR 0 gives back.
  explicit ConsoleApiScreen(HANDLE output);

  void Write(std::string_view bytes);

 private:
  void Apply(const ConsoleOrder& order);
  void ApplySequence(const ConsoleOrder& order);
  void ApplyRendition(const ConsoleOrder& order);
  void LineFeed();
  bool ReadWindow();
  void MoveTo(int row, int column);
  COORD Cell(int row, int column) const;

  HANDLE output_;
  ConsoleSequenceReader reader_;
  WORD defaultAttributes_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  WORD attributes_ = defaultAttributes_;
  SMALL_RECT window_{};
  COORD cursor_{};  // in the buffer, as last read or set
  int top_ = 1;     // the scrolling window, in rows of the console's window
  int bottom_ = 0;  // 0: the window's last row
};

}  // namespace host
