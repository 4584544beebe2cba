#include "support/console/console.h"

#include <algorithm>

#include "host/terminal.h"
#include "support/console/number_forms.h"
#include "support/console/vt_screen.h"
#include "support/errors/raise.h"

namespace console {
namespace {

constexpr std::size_t kStreamFlushThreshold = 32 * 1024;
// The stream is a Unix text, as the tools that read logs expect.
constexpr std::string_view kStreamLineEnd = "\n";

void WriteStandardOutput(std::string_view bytes) {
  host::WriteIgnoringFailures(host::kStandardOutput, bytes);
}

void DropBytes(std::string_view) {}

}  // namespace

std::unique_ptr<Console> Console::StartConsole(const ScreenNeeds& needs, bool silent) {
  if (silent)
    return std::make_unique<Console>(nullptr, host::Geometry().rows, host::Geometry().columns,
                                     DropBytes);
  const bool onTerminal = host::IsTerminal(host::kStandardOutput);
  bool drawn = onTerminal && host::TerminalCanAddressCursor();
  const std::optional<host::Geometry> told =
      onTerminal ? host::TerminalGeometry(host::kStandardOutput) : std::nullopt;
  host::Geometry geometry;
  if (drawn) {
    if (told) geometry = *told;
    // On a smaller terminal a screen would wrap or scroll its own rows away:
    // the plain form shows every line whole, as when redirected.
    if (geometry.rows < needs.rows || geometry.columns < needs.columns) {
      drawn = false;
      geometry = host::Geometry{};
    }
  }
  const int rows = std::clamp(geometry.rows, 2, 255);
  const int width = std::clamp(geometry.columns, 1, 255);
  std::unique_ptr<Screen> screen;
  if (drawn) {
    screen = std::make_unique<VtScreen>(host::kStandardOutput, !host::ColoursRefused());
    host::GiveTerminalBackOnSignals();
  }
  std::optional<StreamTerminal> terminal;
  if (onTerminal) terminal = told ? StreamTerminal{told->rows, told->columns} : StreamTerminal{};
  return std::make_unique<Console>(std::move(screen), rows, width, WriteStandardOutput, terminal);
}

Console::Console(std::unique_ptr<Screen> screen, int rows, int width, Sink sink,
                 std::optional<StreamTerminal> terminal)
    : screen_(std::move(screen)), sink_(sink), rows_(rows), width_(width), terminal_(terminal) {}

void Console::EndStreamLine() {
  StreamBytes(kStreamLineEnd);
  const int columns = terminal_ ? terminal_->columns : 0;
  const int length = streamColumn_ - 1;
  streamRows_ += columns > 0 && length > columns ? (length + columns - 1) / columns : 1;
  streamColumn_ = 1;
}

bool Console::WouldScrollAway(int more) const {
  if (screen_ || !terminal_ || terminal_->rows <= 0) return false;
  return streamRows_ + more > terminal_->rows;
}

void Console::TouchScreen() {
  if (touched_ || !screen_) return;
  touched_ = true;
  screen_->Begin(rows_, width_);
}

void Console::StreamBytes(std::string_view bytes) {
  stream_.append(bytes);
  if (stream_.size() >= kStreamFlushThreshold) Flush();
}

void Console::Flush() {
  if (screen_) {
    screen_->Flush();
    host::RecordOutputPosition(row_, column_);
  } else if (!stream_.empty()) {
    sink_(stream_);
    stream_.clear();
  }
}

void Console::NewLine() {
  column_ = 1;
  if (row_ >= rows_ - 1) {
    screen_->ScrollWindow(attribute_);
    row_ = rows_ - 1;
  } else {
    ++row_;
  }
}

// Cells are written a row's worth at a time; the move to the next row after
// the last column waits until more comes.
void Console::PutText(std::string_view text, bool plain) {
  while (!text.empty()) {
    if (column_ == width_ + 1) NewLine();
    const std::size_t room = static_cast<std::size_t>(width_ - column_ + 1);
    const std::string_view piece = text.substr(0, room);
    if (plain) {
      screen_->PutPlain(row_, column_, piece);
    } else {
      screen_->Put(row_, column_, piece, attribute_);
    }
    column_ += static_cast<int>(piece.size());
    text.remove_prefix(piece.size());
  }
}

void Console::Print(std::string_view text, bool lineEnd) {
  const int column = screen_ ? column_ : streamColumn_;
  // An item that does not fit on the rest of the row starts on the next one.
  if (static_cast<int>(text.size()) > width_ - (column - 1) && column != 1) {
    if (screen_) {
      TouchScreen();
      NewLine();
    } else {
      EndStreamLine();
    }
  }
  if (screen_) {
    TouchScreen();
    PutText(text, false);
    if (lineEnd) NewLine();
  } else {
    StreamBytes(text);
    streamColumn_ += static_cast<int>(text.size());
    if (lineEnd) EndStreamLine();
  }
}

void Console::PrintText(std::string_view text, bool lineEnd) { Print(text, lineEnd); }

void Console::PrintInteger(std::int16_t value, bool lineEnd) {
  Print(FormatWhole(value) + " ", lineEnd);
}

void Console::PrintLong(std::int32_t value, bool lineEnd) {
  Print(FormatWhole(value) + " ", lineEnd);
}

void Console::ClearScreen() {
  if (screen_) {
    TouchScreen();
    screen_->Clear(attribute_);
  } else if (streamColumn_ != 1) {
    // What a cleared screen starts on, the stream starts on a line of its
    // own: the error screen's banner is not glued to a row of dots.
    StreamBytes(kStreamLineEnd);
    streamColumn_ = 1;
  }
  streamRows_ = 0;
  row_ = 1;
  column_ = 1;
}

void Console::SetColor(std::optional<int> foreground, std::optional<int> background) {
  if (!foreground && !background) errors::RaiseError(errors::kIllegalFunctionCall);
  if (foreground && (*foreground < kBlack || *foreground > Blinking(kWhite)))
    errors::RaiseError(errors::kIllegalFunctionCall);
  if (background && (*background < kBlack || *background > kWhite))
    errors::RaiseError(errors::kIllegalFunctionCall);
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
  const bool blinking = foreground_ >= kBlinkingOffset;
  attribute_ = static_cast<std::uint8_t>(16 * (background_ % 8) + foreground_ % kBlinkingOffset +
                                         (blinking ? 128 : 0));
}

void Console::Locate(std::optional<int> row, std::optional<int> column) {
  if (row && (*row < 1 || *row > rows_)) errors::RaiseError(errors::kIllegalFunctionCall);
  if (column && (*column < 1 || *column > width_)) errors::RaiseError(errors::kIllegalFunctionCall);
  if (row) row_ = *row;
  column_ = column ? *column : std::min(column_, width_);
}

void Console::ReturnToRowStart() {
  if (screen_) {
    column_ = 1;
  } else {
    StreamBytes("\r");
    streamColumn_ = 1;
  }
}

void Console::Beep() {
  if (screen_) {
    screen_->Bell();
  } else {
    StreamBytes("\a");
  }
}

void Console::BeforeCommand() {
  if (screen_) {
    TouchScreen();
    screen_->ShowCursor(row_, column_);
  }
  Flush();
}

void Console::AfterCommand() {
  if (screen_) screen_->HideCursor();
}

// CR goes to the row's start; LF to the next row, keeping the column, so
// that CR LF ends a line, or, with `lfEndsLine`, to the next row's start.
void Console::DrawLines(std::string_view text, bool plain, bool lfEndsLine) {
  TouchScreen();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t stop = text.find_first_of("\r\n", start);
    PutText(
        text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start),
        plain);
    if (stop == std::string_view::npos) break;
    if (text[stop] == '\r') {
      column_ = 1;
    } else {
      const int column = column_;
      NewLine();
      if (!lfEndsLine) column_ = std::min(column, width_);
    }
    start = stop + 1;
  }
}

void Console::ShowCommandOutput(std::string_view text) {
  if (screen_) {
    // The interpreter ends its lines as the host does: LF alone on POSIX.
    DrawLines(text, false, true);
  } else {
    StreamBytes(text);
  }
}

void Console::WriteDirect(std::string_view text) {
  if (screen_) {
    DrawLines(text, true, false);
  } else {
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t crLf = text.find("\r\n", start);
      StreamBytes(text.substr(start, crLf == std::string_view::npos ? crLf : crLf - start));
      if (crLf == std::string_view::npos) break;
      StreamBytes(kStreamLineEnd);
      start = crLf + 2;
    }
  }
  Flush();
}

void Console::FinishConsole() {
  if (screen_) {
    if (touched_) {
      screen_->Finish(std::min(row_, rows_), std::min(column_, width_));
    }
    host::TerminalGivenBack();
  }
  Flush();
}

}  // namespace console
