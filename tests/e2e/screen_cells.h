#pragma once

// Reads tmux's capture of a pane with escapes into cells with their SGR
// colours, so tests can say "row 3 is light red on black".

#include <string>
#include <vector>

namespace e2e {

struct ScreenCell {
  char character = ' ';
  int foreground = 39;  // SGR foreground code (39: the terminal's default)
  int background = 49;
  bool blink = false;
};

// tmux writes only the changes of attributes, carried from row to row, so
// the rows of one capture are read together.
std::vector<std::vector<ScreenCell>> ParseRows(const std::vector<std::string>& rowsWithEscapes);

// The SGR foreground code of a PC colour number (0 to 15).
int SgrForeground(int pcColour);

// How often `c` stands in `text`.
int CountOf(const std::string& text, char c);

}  // namespace e2e
