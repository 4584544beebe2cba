#include "support/console/vt_screen.h"

#include "host/terminal.h"

namespace console {
namespace {

// The PC numbers its colours blue-green-red from bit 0; SGR numbers them
// red-green-blue. Index: PC colour 0 to 7; value: SGR colour 0 to 7.
constexpr int kSgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Enough output to be worth a system call of its own.
constexpr std::size_t kFlushThreshold = 32 * 1024;

}  // namespace

std::string VtScreen::AttributeSequence(std::uint8_t attribute, bool colours) {
  std::string sgr = "\x1b[0";
  if (attribute & 0x80) sgr += ";5";
  if (colours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const int base = foreground >= 8 ? 90 : 30;
    sgr += ';';
    sgr += std::to_string(base + kSgrColour[foreground & 7]);
    sgr += ';';
    sgr += std::to_string(40 + kSgrColour[background]);
  }
  return sgr + "m";
}

void VtScreen::Emit(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= kFlushThreshold) Flush();
}

// Only printable ASCII reaches the terminal as it is: anything else could be
// a control sequence, or take more or fewer cells than it counts for.
void VtScreen::EmitCells(std::string_view text) {
  for (char c : text) out_ += (c >= 32 && c <= 126) ? c : '?';
  if (out_.size() >= kFlushThreshold) Flush();
}

// After a stop and a continue the terminal was given back in between: the
// window, autowrap and hidden cursor are set up again, and neither the
// cursor's place nor the colours in use are known.
void VtScreen::RetakeIfResumed() {
  if (!begun_ || !host::TerminalNeedsRetaking()) return;
  Emit("\x1b[1;" + std::to_string(rows_ - 1) + "r\x1b[?7l\x1b[?25l");
  cursorKnown_ = false;
  attributeKnown_ = false;
}

void VtScreen::MoveTo(int row, int column) {
  RetakeIfResumed();
  if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
  Emit("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  cursorKnown_ = true;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void VtScreen::UseAttribute(std::uint8_t attribute) {
  RetakeIfResumed();
  if (attributeKnown_ && attribute_ == attribute) return;
  Emit(AttributeSequence(attribute, colours_));
  attributeKnown_ = true;
  attribute_ = attribute;
}

void VtScreen::Begin(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  begun_ = true;
  // The window is every row but the last; setting it homes the cursor.
  Emit("\x1b[1;" + std::to_string(rows_ - 1) + "r\x1b[?7l\x1b[?25l");
  cursorKnown_ = false;
}

void VtScreen::Put(int row, int column, std::string_view text, std::uint8_t attribute) {
  if (text.empty()) return;
  MoveTo(row, column);
  UseAttribute(attribute);
  EmitCells(text);
  const int end = column + static_cast<int>(text.size());
  // With autowrap off the cursor stays on the last column once it is written.
  cursorColumn_ = end > columns_ ? columns_ : end;
  if (end > columns_) cursorKnown_ = false;
}

void VtScreen::PutPlain(int row, int column, std::string_view text) {
  if (text.empty()) return;
  MoveTo(row, column);
  EmitCells(text);
  const int end = column + static_cast<int>(text.size());
  cursorColumn_ = end > columns_ ? columns_ : end;
  if (end > columns_) cursorKnown_ = false;
}

void VtScreen::ScrollWindow(std::uint8_t attribute) {
  // A line feed on the window's bottom row scrolls the scrolling region; the
  // new row takes the background in use.
  UseAttribute(attribute);
  MoveTo(rows_ - 1, 1);
  Emit("\n");
  cursorKnown_ = false;
}

void VtScreen::Clear(std::uint8_t attribute) {
  UseAttribute(attribute);
  Emit("\x1b[H\x1b[2J");
  cursorKnown_ = true;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void VtScreen::Bell() {
  RetakeIfResumed();
  Emit("\a");
}

void VtScreen::ShowCursor(int row, int column) {
  MoveTo(row, column > columns_ ? columns_ : column);
  Emit(host::kCursorShown);
}

void VtScreen::HideCursor() {
  RetakeIfResumed();
  Emit("\x1b[?25l");
}

void VtScreen::Finish(int row, int column) {
  // Resetting the scrolling region homes the cursor, so it comes first.
  Emit(host::kTerminalReset);
  attributeKnown_ = false;
  cursorKnown_ = false;
  MoveTo(row, column > columns_ ? columns_ : column);
  Emit(host::kCursorShown);
  Flush();
}

void VtScreen::Flush() {
  if (out_.empty()) return;
  host::WriteIgnoringFailures(stream_, out_);
  out_.clear();
}

}  // namespace console
