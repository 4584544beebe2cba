#include "tests/tools/screen_cells.h"

#include <cstdlib>

namespace test_tools {
namespace {

std::vector<int> Parameters(const std::string& text) {
  std::vector<int> codes;
  std::size_t start = 0;
  for (;;) {
    const auto semicolon = text.find(';', start);
    // An empty parameter is 0, as "ESC[m" is "ESC[0m".
    codes.push_back(std::atoi(text.substr(start, semicolon - start).c_str()));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  return codes;
}

void Apply(ScreenCell& pen, const std::string& sequence) {
  const auto p = Parameters(sequence);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int code = p[i];
    // 38 and 48 take their colour from the parameters after them: 5;n or
    // 2;r;g;b.
    auto extended = [&](int& target) {
      const int kind = i + 1 < p.size() ? p[i + 1] : 0;
      i += kind == 5 ? 2 : kind == 2 ? 4 : 0;
      target = code;
    };
    if (code == 0) {
      pen = ScreenCell{};
    } else if (code == 1) {
      pen.bold = true;
    } else if (code == 2) {
      pen.dim = true;
    } else if (code == 3) {
      pen.italic = true;
    } else if (code == 4) {
      pen.underline = true;
    } else if (code == 5 || code == 6) {
      pen.blink = true;
    } else if (code == 7) {
      pen.reverse = true;
    } else if (code == 8) {
      pen.hidden = true;
    } else if (code == 9) {
      pen.strike = true;
    } else if (code == 22) {
      pen.bold = pen.dim = false;
    } else if (code == 23) {
      pen.italic = false;
    } else if (code == 24) {
      pen.underline = false;
    } else if (code == 25) {
      pen.blink = false;
    } else if (code == 27) {
      pen.reverse = false;
    } else if (code == 28) {
      pen.hidden = false;
    } else if (code == 29) {
      pen.strike = false;
    } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97) || code == 39) {
      pen.foreground = code;
    } else if (code == 38) {
      extended(pen.foreground);
    } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107) || code == 49) {
      pen.background = code;
    } else if (code == 48) {
      extended(pen.background);
    }
  }
}

std::vector<ScreenCell> ParseRow(const std::string& row, ScreenCell& pen) {
  std::vector<ScreenCell> cells;
  for (std::size_t at = 0; at < row.size();) {
    if (row[at] == '\x1b' && at + 1 < row.size() && row[at + 1] == '[') {
      // A control sequence ends at its final byte; only SGR sets attributes.
      std::size_t end = at + 2;
      while (end < row.size() && !(row[end] >= 0x40 && row[end] <= 0x7e)) ++end;
      if (end < row.size() && row[end] == 'm') Apply(pen, row.substr(at + 2, end - at - 2));
      at = end + 1;
      continue;
    }
    ScreenCell cell = pen;
    cell.character = row[at];
    cells.push_back(cell);
    ++at;
  }
  return cells;
}

}  // namespace

bool ScreenCell::Plain() const {
  return foreground == 39 && background == 49 && !bold && !dim && !italic && !underline && !blink &&
         !reverse && !hidden && !strike;
}

std::vector<std::vector<ScreenCell>> ParseRows(const std::vector<std::string>& rowsWithEscapes) {
  std::vector<std::vector<ScreenCell>> cells;
  ScreenCell pen;
  for (const auto& row : rowsWithEscapes) cells.push_back(ParseRow(row, pen));
  return cells;
}

std::optional<bool> PlainAttributesAt(const std::vector<std::string>& rowsWithEscapes,
                                      const std::string& text) {
  for (const auto& cells : ParseRows(rowsWithEscapes)) {
    std::string characters;
    for (const ScreenCell& cell : cells) characters += cell.character;
    const auto found = characters.find(text);
    if (found == std::string::npos) continue;
    for (std::size_t i = found; i < found + text.size(); ++i) {
      if (!cells[i].Plain()) return false;
    }
    return true;
  }
  return std::nullopt;
}

int SgrForeground(int pcColour) {
  static const int kSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (pcColour >= 8 ? 90 : 30) + kSgr[pcColour & 7];
}

}  // namespace test_tools
