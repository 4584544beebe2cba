#pragma once

#include <string>

#include "host/files.h"
#include "support/console/screen.h"

namespace console {

// A screen on a terminal that speaks VT control sequences: a scrolling region
// for the window, autowrap off, SGR colours. Output is gathered and written
// in few system calls.
class VtScreen : public Screen {
 public:
  VtScreen(host::StandardStream stream, bool colours) : stream_(stream), colours_(colours) {}
  ~VtScreen() override = default;

  void Begin(int rows, int columns) override;
  void Put(int row, int column, std::string_view text, std::uint8_t attribute) override;
  void PutPlain(int row, int column, std::string_view text) override;
  void ScrollWindow(std::uint8_t attribute) override;
  void Clear(std::uint8_t attribute) override;
  void Bell() override;
  void ShowCursor(int row, int column) override;
  void HideCursor() override;
  void Finish(int row, int column) override;
  void Flush() override;

  // The SGR sequence that shows a PC attribute byte.
  static std::string AttributeSequence(std::uint8_t attribute, bool colours);

 private:
  void RetakeIfResumed();
  void MoveTo(int row, int column);
  void UseAttribute(std::uint8_t attribute);
  void Emit(std::string_view bytes);
  void EmitCells(std::string_view text);

  host::StandardStream stream_;
  bool colours_;
  int rows_ = 25;
  int columns_ = 80;
  std::string out_;
  // Where the terminal's cursor is, when known, and the SGR state in use.
  bool begun_ = false;
  bool cursorKnown_ = false;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool attributeKnown_ = false;
  std::uint8_t attribute_ = 0;
};

}  // namespace console
