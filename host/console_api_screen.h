#pragma once

// Draws the console's VT output with the Windows console API, for a console
// that does not take VT sequences: the cursor's moves, the scrolling window
// (which the console does not have: the program scrolls it), autowrap, the
// cursor's visibility and the colours. Rows and columns count from the top
// left of the console's window.

#include <windows.h>

#include <string_view>

#include "host/console_sequences.h"

namespace host {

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
