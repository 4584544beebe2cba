#include <algorithm>
#include <cstdlib>

#include "tests/e2e/screen_cells.h"

namespace e2e {

namespace {

std::vector<ScreenCell> ParseRow(const std::string& row, ScreenCell& pen) {
  std::vector<ScreenCell> cells;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
      std::size_t end = row.find_first_of("ABCDEFGHJKSTfmhlr", i + 2);
      if (end == std::string::npos) break;
      if (row[end] == 'm') {
        std::string params = row.substr(i + 2, end - i - 2);
        if (params.empty()) params.push_back('0');
        std::size_t start = 0;
        while (start <= params.size()) {
          std::size_t stop = params.find(';', start);
          if (stop == std::string::npos) stop = params.size();
          const int code = std::atoi(params.substr(start, stop - start).c_str());
          if (code == 0) {
            pen = ScreenCell{};
          } else if (code == 5) {
            pen.blink = true;
          } else if (code == 25) {
            pen.blink = false;
          } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97) || code == 39) {
            pen.foreground = code;
          } else if ((code >= 40 && code <= 47) || code == 49) {
            pen.background = code;
          }
          start = stop + 1;
        }
      }
      i = end;
      continue;
    }
    ScreenCell cell = pen;
    cell.character = row[i];
    cells.push_back(cell);
  }
  return cells;
}

}  // namespace

std::vector<std::vector<ScreenCell>> ParseRows(const std::vector<std::string>& rows) {
  std::vector<std::vector<ScreenCell>> cells;
  ScreenCell pen;
  for (const auto& row : rows) cells.push_back(ParseRow(row, pen));
  return cells;
}

int SgrForeground(int pcColour) {
  static const int kSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (pcColour >= 8 ? 90 : 30) + kSgr[pcColour & 7];
}

int CountOf(const std::string& text, char c) {
  return static_cast<int>(std::count(text.begin(), text.end(), c));
}

}  // namespace e2e
