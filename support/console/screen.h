#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// A colour text screen of cells, as the console drives it. Rows and columns
// count from 1. The console does all the bookkeeping of positions; a screen
// only carries out what it is told.
class Screen {
 public:
  virtual ~Screen() = default;

  // The first touch: the scrolling window set up, the cursor hidden.
  virtual void Begin(int rows, int columns) = 0;
  // Characters into consecutive cells of one row, each with `attribute`.
  // The caller never runs past the row's last column.
  virtual void Put(int row, int column, std::string_view text, std::uint8_t attribute) = 0;
  // Characters at a position in whatever colours the screen is using.
  virtual void PutPlain(int row, int column, std::string_view text) = 0;
  // Rows 1 to rows-1 move up by one; the new bottom row of the window is
  // blank in `attribute`; the last row stays.
  virtual void ScrollWindow(std::uint8_t attribute) = 0;
  // Every cell blank in `attribute`.
  virtual void Clear(std::uint8_t attribute) = 0;
  virtual void Bell() = 0;
  virtual void ShowCursor(int row, int column) = 0;
  virtual void HideCursor() = 0;
  // The terminal given back: cursor shown at (row, column), normal
  // attributes, the whole screen scrolling, autowrap on.
  virtual void Finish(int row, int column) = 0;
  // What has been buffered reaches the display.
  virtual void Flush() = 0;
};

}  // namespace console
