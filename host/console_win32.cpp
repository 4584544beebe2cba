#include "host/console_win32.h"

#include <algorithm>

#include "host/win32.h"

namespace host {

namespace {

constexpr char kEscape = '\x1b';

// Text is every byte but the control bytes: UTF-8 above 0x7F too.
bool IsText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte != 0x7f;
}

// How many bytes at the end of `text` begin a UTF-8 character that they do
// not finish: the next write brings the rest.
std::size_t UnfinishedCharacter(std::string_view text) {
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// Reads the sequence that starts at `at` (its ESC). Returns where the next
// order starts, or npos when the sequence is not complete yet.
std::size_t ReadSequence(std::string_view bytes, std::size_t at,
                         const std::function<void(const ConsoleOrder&)>& take) {
  std::size_t next = at + 1;
  if (next >= bytes.size()) return std::string_view::npos;
  // Only CSI is written; any other escape is dropped with the byte after it.
  if (bytes[next] != '[') return next + 1;
  ++next;
  ConsoleOrder order;
  order.kind = ConsoleOrder::Kind::kSequence;
  if (next < bytes.size() && bytes[next] == '?') {
    order.privateMode = true;
    ++next;
  }
  int number = 0;
  bool inNumber = false;
  for (; next < bytes.size(); ++next) {
    const char c = bytes[next];
    if (c >= '0' && c <= '9') {
      if (number < 100000) number = number * 10 + (c - '0');
      inNumber = true;
    } else if (c == ';') {
      order.numbers.push_back(number);
      number = 0;
      inNumber = false;
    } else if (c >= 0x40 && c <= 0x7e) {
      if (inNumber || !order.numbers.empty()) order.numbers.push_back(number);
      order.final = c;
      take(order);
      return next + 1;
    } else {
      return next;  // not a sequence after all: dropped up to here
    }
  }
  return std::string_view::npos;
}

}  // namespace

void ConsoleSequenceReader::Read(std::string_view bytes,
                                 const std::function<void(const ConsoleOrder&)>& take) {
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_;
    joined.append(bytes);
    pending_.clear();
    bytes = joined;
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char c = bytes[at];
    if (IsText(c)) {
      std::size_t end = at + 1;
      while (end < bytes.size() && IsText(bytes[end])) ++end;
      std::size_t kept = 0;
      if (end == bytes.size()) kept = UnfinishedCharacter(bytes.substr(at, end - at));
      if (end - kept > at) {
        ConsoleOrder order;
        order.text = bytes.substr(at, end - kept - at);
        take(order);
      }
      if (kept > 0) {
        pending_ = std::string(bytes.substr(end - kept));
        return;
      }
      at = end;
    } else if (c == kEscape) {
      const std::size_t next = ReadSequence(bytes, at, take);
      if (next == std::string_view::npos) {
        pending_ = std::string(bytes.substr(at));
        return;
      }
      at = next;
    } else {
      if (c == '\n' || c == '\r' || c == '\a') {
        ConsoleOrder order;
        order.kind = ConsoleOrder::Kind::kControl;
        order.control = c;
        take(order);
      }
      ++at;
    }
  }
}

namespace {

// SGR numbers its colours red-green-blue from bit 0, the console
// blue-green-red; the table is its own inverse.
constexpr WORD kConsoleColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr WORD kForeground = 0x0F;
constexpr WORD kBackground = 0xF0;

int NumberOr(const ConsoleOrder& order, std::size_t index, int fallback) {
  if (index >= order.numbers.size() || order.numbers[index] == 0) return fallback;
  return order.numbers[index];
}

}  // namespace

ConsoleApiScreen::ConsoleApiScreen(HANDLE output) : output_(output) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    defaultAttributes_ = info.wAttributes;
    attributes_ = info.wAttributes;
    window_ = info.srWindow;
    cursor_ = info.dwCursorPosition;
  }
}

void ConsoleApiScreen::Write(std::string_view bytes) {
  ReadWindow();
  reader_.Read(bytes, [this](const ConsoleOrder& order) { Apply(order); });
}

bool ConsoleApiScreen::ReadWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
  window_ = info.srWindow;
  cursor_ = info.dwCursorPosition;
  return true;
}

COORD ConsoleApiScreen::Cell(int row, int column) const {
  const int rows = window_.Bottom - window_.Top + 1;
  const int columns = window_.Right - window_.Left + 1;
  row = std::clamp(row, 1, rows);
  column = std::clamp(column, 1, columns);
  return COORD{static_cast<SHORT>(window_.Left + column - 1),
               static_cast<SHORT>(window_.Top + row - 1)};
}

void ConsoleApiScreen::MoveTo(int row, int column) {
  cursor_ = Cell(row, column);
  SetConsoleCursorPosition(output_, cursor_);
}

void ConsoleApiScreen::Apply(const ConsoleOrder& order) {
  switch (order.kind) {
    case ConsoleOrder::Kind::kText: {
      // UTF-8 shows as itself whatever the console's code page.
      const std::wstring text = host::WideFromUtf8(order.text);
      DWORD written = 0;
      WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      ReadWindow();
      break;
    }
    case ConsoleOrder::Kind::kControl:
      if (order.control == '\n') {
        LineFeed();
      } else if (order.control == '\r') {
        MoveTo(cursor_.Y - window_.Top + 1, 1);
      } else {
        DWORD written = 0;
        WriteConsoleA(output_, "\a", 1, &written, nullptr);
      }
      break;
    case ConsoleOrder::Kind::kSequence:
      ApplySequence(order);
      break;
  }
}

// On the scrolling window's last row a line feed scrolls the window's rows
// up by one and leaves a blank row in the attributes in use; elsewhere it
// moves the cursor down a row, as far as the console's window goes.
void ConsoleApiScreen::LineFeed() {
  const int rows = window_.Bottom - window_.Top + 1;
  const int bottom = bottom_ == 0 ? rows : std::min(bottom_, rows);
  const int row = cursor_.Y - window_.Top + 1;
  const int column = cursor_.X - window_.Left + 1;
  if (row != bottom) {
    if (row < rows) MoveTo(row + 1, column);
    return;
  }
  if (bottom > top_) {
    const SMALL_RECT region{window_.Left, static_cast<SHORT>(window_.Top + top_ - 1), window_.Right,
                            static_cast<SHORT>(window_.Top + bottom - 1)};
    const SMALL_RECT moved{region.Left, static_cast<SHORT>(region.Top + 1), region.Right,
                           region.Bottom};
    CHAR_INFO blank;
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attributes_;
    ScrollConsoleScreenBufferW(output_, &moved, &region, COORD{region.Left, region.Top}, &blank);
  }
}

void ConsoleApiScreen::ApplySequence(const ConsoleOrder& order) {
  if (order.privateMode) {
    const bool on = order.final == 'h';
    if (order.final != 'h' && order.final != 'l') return;
    for (const int mode : order.numbers) {
      if (mode == 25) {
        CONSOLE_CURSOR_INFO cursor;
        if (GetConsoleCursorInfo(output_, &cursor)) {
          cursor.bVisible = on;
          SetConsoleCursorInfo(output_, &cursor);
        }
      } else if (mode == 7) {
        DWORD consoleMode = 0;
        if (GetConsoleMode(output_, &consoleMode)) {
          SetConsoleMode(output_, on ? (consoleMode | ENABLE_WRAP_AT_EOL_OUTPUT)
                                     : (consoleMode & ~ENABLE_WRAP_AT_EOL_OUTPUT));
        }
      }
    }
    return;
  }
  switch (order.final) {
    case 'H':
    case 'f':
      MoveTo(NumberOr(order, 0, 1), NumberOr(order, 1, 1));
      break;
    case 'J':
      if (NumberOr(order, 0, 0) == 2) {
        const COORD start{window_.Left, window_.Top};
        const DWORD columns = static_cast<DWORD>(window_.Right - window_.Left + 1);
        for (SHORT y = window_.Top; y <= window_.Bottom; ++y) {
          DWORD done = 0;
          const COORD row{start.X, y};
          FillConsoleOutputCharacterW(output_, L' ', columns, row, &done);
          FillConsoleOutputAttribute(output_, attributes_, columns, row, &done);
        }
      }
      break;
    case 'r': {
      const int rows = window_.Bottom - window_.Top + 1;
      top_ = std::clamp(NumberOr(order, 0, 1), 1, rows);
      bottom_ = NumberOr(order, 1, 0);
      if (bottom_ >= rows) bottom_ = 0;
      // Setting the scrolling window homes the cursor.
      MoveTo(1, 1);
      break;
    }
    case 'm':
      ApplyRendition(order);
      break;
    default:
      break;
  }
}

// The colours of SGR's eight and their bright forms; blinking has no
// console attribute and shows steady.
void ConsoleApiScreen::ApplyRendition(const ConsoleOrder& order) {
  WORD attributes = attributes_;
  if (order.numbers.empty()) attributes = defaultAttributes_;
  for (const int n : order.numbers) {
    if (n == 0) {
      attributes = defaultAttributes_;
    } else if (n >= 30 && n <= 37) {
      attributes = static_cast<WORD>((attributes & ~kForeground) | kConsoleColour[n - 30]);
    } else if (n >= 90 && n <= 97) {
      attributes = static_cast<WORD>((attributes & ~kForeground) | kConsoleColour[n - 90] |
                                     FOREGROUND_INTENSITY);
    } else if (n >= 40 && n <= 47) {
      attributes = static_cast<WORD>((attributes & ~kBackground) | (kConsoleColour[n - 40] << 4));
    } else if (n == 39) {
      attributes =
          static_cast<WORD>((attributes & ~kForeground) | (defaultAttributes_ & kForeground));
    } else if (n == 49) {
      attributes =
          static_cast<WORD>((attributes & ~kBackground) | (defaultAttributes_ & kBackground));
    }
  }
  attributes_ = attributes;
  SetConsoleTextAttribute(output_, attributes_);
}

}  // namespace host
