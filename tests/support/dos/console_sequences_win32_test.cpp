#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dos/console_sequences.h"

namespace dos {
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
      {{"\x1b[1;24r\x1b[?7l\x1b[?25l"}, {"1 24 r", "? 7 l", "? 25 l"}, "the console's start"},
      {{"\x1b[0;5;31;40m"}, {"0 5 31 40 m"}, "a rendition"},
      {{"\x1b[H\x1b[2J"}, {"H", "2 J"}, "home, then clear"},
      {{"\x1b[;7H"}, {"0 7 H"}, "an empty number"},
      {{"\x1b[0m\x1b[r\x1b[?7h"}, {"0 m", "r", "? 7 h"}, "the give-back"},
      {{"ab\r\ncd\a"}, {"text ab", "control 13", "control 10", "text cd", "control 7"}, "text"},
      {{"\x1b[12", ";40H."}, {"12 40 H", "text ."}, "a sequence cut between two writes"},
      {{"x\x1b", "[m"}, {"text x", "m"}, "cut right after its escape"},
      {{"\x1b"
        "7x"},
       {"text x"},
       "an escape that is no CSI goes with the byte after it"},
      {{"\x1b[1\x01"
        "2"},
       {"text 2"},
       "a control byte ends what was no sequence"},
      {{"\t\x7f"}, {}, "bytes that show nothing"},
      {{"caf\xc3\xa9 \xe2\x82\xac"}, {"text caf\xc3\xa9 \xe2\x82\xac"}, "UTF-8 is text"},
      {{"caf\xc3", "\xa9!"}, {"text caf", "text \xc3\xa9!"}, "a character cut between writes"},
      {{"\xe2\x82", "\xac\r"}, {"text \xe2\x82\xac", "control 13"}, "cut after two of three"},
      {{"\x80"}, {"text \x80"}, "a byte that is no UTF-8 shows as such"},
  };
  for (const auto& c : cases) EXPECT_EQ(Orders(c.pieces), c.orders) << c.why;
}

}  // namespace
}  // namespace dos
