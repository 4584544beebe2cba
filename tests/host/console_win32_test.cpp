#include "host/console_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// The orders read from `pieces`, one call each, written out as text.
std::vector<std::string> Orders(const std::vector<std::string>& pieces) {
  ConsoleSequenceReader reader;
  std::vector<std::string> orders;
  for (const auto& piece : pieces) {
    reader.Read(piece, [&](const ConsoleOrder& order) {
      switch (order.kind) {
        case ConsoleOrder::Kind::kText:
          orders.push_back("text " + std::string(order.text));
          break;
        case ConsoleOrder::Kind::kControl:
          orders.push_back("control " + std::to_string(order.control));
          break;
        case ConsoleOrder::Kind::kSequence: {
          std::string text = order.privateMode ? "? " : "";
          for (const int n : order.numbers) text += std::to_string(n) + " ";
          orders.push_back(text + order.final);
          break;
        }
      }
    });
  }
  return orders;
}

using Pieces = std::vector<std::string>;
using Read = std::vector<std::string>;

TEST(ConsoleSequenceReader, WhatTheConsoleWrites) {
  const struct {
    Pieces pieces;
    Read orders;
    const char* why;
  } cases[] = {
      {.pieces = {"\x1b[1;24r\x1b[?7l\x1b[?25l"},
       .orders = {"1 24 r", "? 7 l", "? 25 l"},
       .why = "the console's start"},
      {.pieces = {"\x1b[0;5;31;40m"}, .orders = {"0 5 31 40 m"}, .why = "a rendition"},
      {.pieces = {"\x1b[H\x1b[2J"}, .orders = {"H", "2 J"}, .why = "home, then clear"},
      {.pieces = {"\x1b[;7H"}, .orders = {"0 7 H"}, .why = "an empty number"},
      {.pieces = {"\x1b[0m\x1b[r\x1b[?7h"},
       .orders = {"0 m", "r", "? 7 h"},
       .why = "the give-back"},
      {.pieces = {"ab\r\ncd\a"},
       .orders = {"text ab", "control 13", "control 10", "text cd", "control 7"},
       .why = "text"},
      {.pieces = {"\x1b[12", ";40H."},
       .orders = {"12 40 H", "text ."},
       .why = "a sequence cut between two writes"},
      {.pieces = {"x\x1b", "[m"}, .orders = {"text x", "m"}, .why = "cut right after its escape"},
      {.pieces = {"\x1b"
                  "7x"},
       .orders = {"text x"},
       .why = "an escape that is no CSI goes with the byte after it"},
      {.pieces = {"\x1b[1\x01"
                  "2"},
       .orders = {"text 2"},
       .why = "a control byte ends what was no sequence"},
      {.pieces = {"\t\x7f"}, .why = "bytes that show nothing"},
      {.pieces = {"caf\xc3\xa9 \xe2\x82\xac"},
       .orders = {"text caf\xc3\xa9 \xe2\x82\xac"},
       .why = "UTF-8 is text"},
      {.pieces = {"caf\xc3", "\xa9!"},
       .orders = {"text caf", "text \xc3\xa9!"},
       .why = "a character cut between writes"},
      {.pieces = {"\xe2\x82", "\xac\r"},
       .orders = {"text \xe2\x82\xac", "control 13"},
       .why = "cut after two of three"},
      {.pieces = {"\x80"}, .orders = {"text \x80"}, .why = "a byte that is no UTF-8 shows as such"},
  };
  for (const auto& c : cases) EXPECT_EQ(Orders(c.pieces), c.orders) << c.why;
}

}  // namespace
}  // namespace host
