#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/console/colours.h"
#include "support/console/screen.h"

namespace console {

// The one console of a run: a grid of Rows x Width cells with a scrolling
// window above the last row, or, when standard output is not a terminal
// that can be drawn on, a plain byte stream with LF line ends.
class Console {
 public:
  // The smallest terminal on which every screen of the program shows whole.
  struct ScreenNeeds {
    int rows = 1;
    int columns = 1;
  };

  // Decides console or stream mode from the host, once: a terminal that
  // can be drawn on and has room for `needs` gets the console, anything
  // else the stream. A silent console is a stream that goes nowhere, with
  // nobody watching.
  static std::unique_ptr<Console> StartConsole(const ScreenNeeds& needs, bool silent = false);

  // A terminal that the plain form goes to, with its size as it tells it
  // (0 where it tells none).
  struct StreamTerminal {
    int rows = 0;
    int columns = 0;
  };

  // A console drawing on `screen` (nullptr: stream mode, bytes to `sink`,
  // which is `terminal` where it has one).
  using Sink = void (*)(std::string_view bytes);
  Console(std::unique_ptr<Screen> screen, int rows, int width, Sink sink,
          std::optional<StreamTerminal> terminal = std::nullopt);

  void ClearScreen();
  void SetColor(std::optional<int> foreground, std::optional<int> background);
  void Locate(std::optional<int> row, std::optional<int> column);
  void PrintText(std::string_view text, bool lineEnd);
  void PrintInteger(std::int16_t value, bool lineEnd);
  void PrintLong(std::int32_t value, bool lineEnd);
  // Back to the start of the row in progress, so that what follows writes
  // over it.
  void ReturnToRowStart();
  void Beep();
  void BeforeCommand();
  void AfterCommand();
  // What an external command wrote for the screen, shown at the output
  // position: CR goes to the row's start, LF to the next row's start (a CR
  // LF and a LF alone end a line alike).
  void ShowCommandOutput(std::string_view text);
  void FinishConsole();
  // Direct console output (the fatal report): no colours set, line ends
  // move to the next row but never below the window; in the stream a CR LF
  // is its LF.
  void WriteDirect(std::string_view text);
  // Everything so far reaches the screen or the stream.
  void Flush();

  bool StreamMode() const { return screen_ == nullptr; }
  // Someone may be watching: the screen is drawn, or the stream goes to a
  // terminal. Otherwise the output is a log (a file, a pipe, cron's mail).
  bool Watched() const { return screen_ != nullptr || terminal_.has_value(); }
  // In the plain form on a terminal that tells its size: `more` rows below
  // the lines printed since the screen was last cleared (each as many rows
  // as the terminal wraps it into) would scroll the first of them out of
  // view.
  bool WouldScrollAway(int more) const;
  int Rows() const { return rows_; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  std::uint8_t Attribute() const { return attribute_; }

 private:
  void TouchScreen();
  void NewLine();
  // `plain`: in whatever colours the screen already has.
  void PutText(std::string_view text, bool plain);
  void DrawLines(std::string_view text, bool plain, bool lfEndsLine);
  void StreamBytes(std::string_view bytes);
  // The stream's line in progress ends.
  void EndStreamLine();
  void Print(std::string_view text, bool lineEnd);

  std::unique_ptr<Screen> screen_;
  Sink sink_;
  int rows_;
  int width_;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = kLightGrey;
  int background_ = kBlack;
  std::uint8_t attribute_ = 0x07;
  int streamColumn_ = 1;
  std::optional<StreamTerminal> terminal_;
  int streamRows_ = 0;  // the terminal's rows that the lines since the clearing fill
  bool touched_ = false;
  std::string stream_;
};

}  // namespace console
