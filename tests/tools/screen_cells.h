#pragma once

// Reads tmux's capture of a pane with escapes into cells with their SGR
// attributes, so tests can say "row 3 is light red on black".

#include <optional>
#include <string>
#include <vector>

namespace test_tools {

struct ScreenCell {
  char character = ' ';
  // SGR colour codes: 30 to 37 and 90 to 97, 40 to 47 and 100 to 107; 39
  // and 49 are the terminal's defaults, 38 and 48 any extended colour.
  int foreground = 39;
  int background = 49;
  bool bold = false;
  bool dim = false;
  bool italic = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool hidden = false;
  bool strike = false;

  // Every attribute is the terminal's default.
  bool Plain() const;
};

// tmux writes only the changes of attributes, carried from row to row, so
// the rows of one capture are read together.
std::vector<std::vector<ScreenCell>> ParseRows(const std::vector<std::string>& rowsWithEscapes);

// For the cells where `text` first stands in a capture: true when they have
// the terminal's default attributes; nothing when the text is not there.
std::optional<bool> PlainAttributesAt(const std::vector<std::string>& rowsWithEscapes,
                                      const std::string& text);

// The SGR foreground code of a PC colour number (0 to 15).
int SgrForeground(int pcColour);

}  // namespace test_tools
