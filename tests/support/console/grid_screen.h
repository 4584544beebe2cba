#pragma once

// A screen that keeps its cells, to check what the console draws.

#include <stdexcept>
#include <string>
#include <vector>

#include "support/console/screen.h"

namespace console {

struct Cell {
  char character = ' ';
  std::uint8_t attribute = 0x07;
};

class GridScreen : public Screen {
 public:
  GridScreen(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  void Begin(int, int) override { begun = true; }
  void Put(int row, int column, std::string_view text, std::uint8_t attribute) override {
    for (char c : text) {
      if (column > columns_) throw std::logic_error("ran past the row");
      At(row, column++) = {c, attribute};
    }
  }
  void PutPlain(int row, int column, std::string_view text) override {
    for (char c : text) At(row, column++).character = c;
  }
  void ScrollWindow(std::uint8_t attribute) override {
    ++scrolls;
    for (int r = 1; r < rows_ - 1; ++r)
      for (int c = 1; c <= columns_; ++c) At(r, c) = At(r + 1, c);
    for (int c = 1; c <= columns_; ++c) At(rows_ - 1, c) = {' ', attribute};
  }
  void Clear(std::uint8_t attribute) override {
    for (auto& cell : cells_) cell = {' ', attribute};
  }
  void Bell() override { ++bells; }
  void ShowCursor(int, int) override { cursorShown = true; }
  void HideCursor() override { cursorShown = false; }
  void Finish(int row, int column) override {
    finishedAt = {row, column};
    cursorShown = true;
  }
  void Flush() override {}

  Cell& At(int row, int column) {
    return cells_.at(static_cast<std::size_t>((row - 1) * columns_ + (column - 1)));
  }
  // A row's characters, trailing blanks removed.
  std::string Text(int row) {
    std::string text;
    for (int c = 1; c <= columns_; ++c) text += At(row, c).character;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  bool begun = false;
  bool cursorShown = false;
  int bells = 0;
  int scrolls = 0;
  std::pair<int, int> finishedAt{0, 0};

 private:
  int rows_;
  int columns_;
  std::vector<Cell> cells_;
};

}  // namespace console
