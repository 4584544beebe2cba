#include "support/console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "support/errors/raise.h"
#include "tests/support/console/grid_screen.h"

namespace console {
namespace {

std::string g_stream;
void CaptureStream(std::string_view bytes) { g_stream.append(bytes); }

struct OnScreen {
  GridScreen* grid;
  Console console;
  OnScreen(int rows = 25, int width = 80)
      : OnScreen(std::make_unique<GridScreen>(rows, width), rows, width) {}

 private:
  OnScreen(std::unique_ptr<GridScreen> screen, int rows, int width)
      : grid(screen.get()), console(std::move(screen), rows, width, CaptureStream) {}
};

struct InStream {
  Console console{nullptr, 25, 80, CaptureStream};
  InStream() { g_stream.clear(); }
  std::string Bytes() {
    console.Flush();
    return g_stream;
  }
};

TEST(Console, DotsFillTheRowAndTheNextGoesToTheNextRowWithoutAnEmptyOne) {
  OnScreen s;
  s.console.ClearScreen();
  s.console.PrintText("** Gathering Up File Information ", false);
  for (int i = 0; i < 47; ++i) s.console.PrintText(".", false);
  EXPECT_EQ(s.console.Row(), 1);
  EXPECT_EQ(s.console.Column(), 81) << "the move to the next row is pending";
  s.console.PrintText(".", false);
  EXPECT_EQ(s.grid->Text(1), "** Gathering Up File Information " + std::string(47, '.'));
  EXPECT_EQ(s.grid->Text(2), ".");
  // A row filled to its last column and then ended is followed directly.
  s.console.PrintText(std::string(79, 'x'), true);
  EXPECT_EQ(s.grid->Text(2), std::string(".").append(79, 'x'));
  EXPECT_EQ(s.console.Row(), 3);
  s.console.PrintText(std::string(80, 'y'), true);
  s.console.PrintText("z", true);
  EXPECT_EQ(s.grid->Text(3), std::string(80, 'y'));
  EXPECT_EQ(s.grid->Text(4), "z");
}

TEST(Console, FitRuleStartsAnItemThatDoesNotFitOnTheNextRow) {
  OnScreen s;
  s.console.ClearScreen();
  s.console.PrintText(std::string(70, 'a'), false);
  s.console.PrintText("0123456789X", false);  // 11 characters, 10 left
  EXPECT_EQ(s.grid->Text(1), std::string(70, 'a'));
  EXPECT_EQ(s.grid->Text(2), "0123456789X");
  // An item longer than a row starts at column 1 and breaks at the last.
  s.console.PrintText(std::string(100, 'b'), true);
  EXPECT_EQ(s.grid->Text(3), std::string(80, 'b'));
  EXPECT_EQ(s.grid->Text(4), std::string(20, 'b'));
  EXPECT_EQ(s.console.Row(), 5);
}

TEST(Console, TheWindowScrollsAndTheLastRowNeverMoves) {
  OnScreen s;
  s.console.ClearScreen();
  s.grid->At(25, 1).character = '#';  // something on the last row
  for (int i = 1; i <= 24; ++i) s.console.PrintText("row " + std::to_string(i), true);
  EXPECT_EQ(s.console.Row(), 24);
  EXPECT_EQ(s.console.Column(), 1);
  EXPECT_EQ(s.grid->Text(1), "row 2");
  EXPECT_EQ(s.grid->Text(23), "row 24");
  EXPECT_EQ(s.grid->Text(24), "");
  EXPECT_EQ(s.grid->Text(25), "#");
}

TEST(Console, ColoursMakeTheAttributeByte) {
  OnScreen s;
  const struct {
    int foreground;
    std::uint8_t attribute;
  } cases[] = {{.foreground = 4, .attribute = 0x04},  {.foreground = 7, .attribute = 0x07},
               {.foreground = 8, .attribute = 0x08},  {.foreground = 9, .attribute = 0x09},
               {.foreground = 12, .attribute = 0x0C}, {.foreground = 15, .attribute = 0x0F},
               {.foreground = 20, .attribute = 0x84}};
  for (const auto& c : cases) {
    s.console.SetColor(c.foreground, 0);
    EXPECT_EQ(s.console.Attribute(), c.attribute) << c.foreground;
  }
  s.console.SetColor(15, 0);
  s.console.ClearScreen();
  EXPECT_EQ(s.grid->At(25, 80).attribute, 0x0F);
  EXPECT_EQ(s.grid->At(1, 1).attribute, 0x0F);
  EXPECT_EQ(s.console.Row(), 1);
  EXPECT_EQ(s.console.Column(), 1);
}

TEST(Console, BadArgumentsAreErrorFiveAndChangeNothing) {
  OnScreen s;
  s.console.ClearScreen();
  s.console.SetColor(12, 0);
  s.console.Locate(5, 7);
  const auto expectFive = [](auto call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const errors::RaisedError& e) {
      EXPECT_EQ(e.number, 5);
    }
  };
  expectFive([&] { s.console.Locate(0, 1); });
  expectFive([&] { s.console.Locate(26, 1); });
  expectFive([&] { s.console.Locate(1, 81); });
  expectFive([&] { s.console.SetColor(std::nullopt, std::nullopt); });
  expectFive([&] { s.console.SetColor(32, 0); });
  expectFive([&] { s.console.SetColor(-1, 0); });
  expectFive([&] { s.console.SetColor(7, 16); });
  EXPECT_EQ(s.console.Row(), 5);
  EXPECT_EQ(s.console.Column(), 7);
  EXPECT_EQ(s.console.Attribute(), 0x0C);
}

TEST(Console, ErrorScreenRowsLookAsTheyShould) {
  OnScreen s;
  s.console.ClearScreen();
  s.console.PrintText("Error   : ", false);
  s.console.PrintInteger(53, true);
  s.console.PrintText("On line : ", false);
  s.console.PrintLong(1030, true);
  EXPECT_EQ(s.grid->At(1, 14).character, ' ') << "a trailing blank follows the number";
  EXPECT_EQ(s.grid->Text(1), "Error   :  53");
  EXPECT_EQ(s.grid->Text(2), "On line :  1030");
  EXPECT_EQ(s.console.Row(), 3);
  s.console.Locate(17, 1);
  s.console.PrintText("Pausing for :", false);
  s.console.PrintText(" 9", true);
  s.console.Locate(17, 1);
  s.console.PrintText("Pausing for :", false);
  s.console.PrintText(" 10", true);
  EXPECT_EQ(s.grid->Text(17), "Pausing for : 10");
  EXPECT_EQ(s.console.Row(), 18);
  EXPECT_EQ(s.console.Column(), 1);
}

TEST(Console, CommandOutputStandsAmongTheDotsAndTheDotsGoOnBehindIt) {
  OnScreen s;
  s.console.ClearScreen();
  s.console.PrintText("..", false);
  s.console.BeforeCommand();
  EXPECT_TRUE(s.grid->cursorShown);
  s.console.ShowCommandOutput("File not found");
  s.console.AfterCommand();
  EXPECT_FALSE(s.grid->cursorShown);
  s.console.PrintText(".", false);
  EXPECT_EQ(s.grid->Text(1), "..File not found.");
  s.console.ShowCommandOutput("one\r\ntwo");
  EXPECT_EQ(s.grid->Text(2), "two");
  // A line that ends with LF alone, as the interpreter's do on a POSIX
  // host, ends as one with CR LF: the next starts its row.
  s.console.ShowCommandOutput("\nthree\nfour");
  EXPECT_EQ(s.grid->Text(3), "three");
  EXPECT_EQ(s.grid->Text(4), "four");
}

TEST(Console, FinishShowsTheCursorBelowTheLastPrintedRow) {
  OnScreen s;
  s.console.ClearScreen();
  s.console.PrintText("FINISHED!", true);
  s.console.FinishConsole();
  EXPECT_EQ(s.grid->finishedAt, std::make_pair(2, 1));
}

TEST(ConsoleStream, UsageLinesArriveAsBytesWithLf) {
  InStream s;
  s.console.ClearScreen();
  s.console.SetColor(4, 0);
  s.console.PrintText("one", true);
  s.console.Locate(17, 1);
  s.console.PrintText("two", true);
  s.console.Beep();
  s.console.PrintText("Pausing for :", false);
  s.console.PrintText(" 1", true);
  EXPECT_EQ(s.Bytes(), "one\ntwo\n\aPausing for : 1\n");
}

TEST(ConsoleStream, DotsBreakBeforeThe81stCharacterOfALine) {
  InStream s;
  s.console.PrintText("** Gathering Up File Information ", false);
  for (int i = 0; i < 50; ++i) s.console.PrintText(".", false);
  s.console.PrintText(".", true);
  EXPECT_EQ(s.Bytes(), "** Gathering Up File Information " + std::string(47, '.') + "\n" +
                           std::string(4, '.') + "\n");
}

// What a cleared screen starts on, the stream starts on a line of its own;
// a stream already at a line's start gets no empty line.
TEST(ConsoleStream, AClearedScreenStartsALine) {
  InStream s;
  s.console.ClearScreen();
  s.console.PrintText("** Looking for Start Command ", false);
  s.console.PrintText(".", false);
  s.console.ClearScreen();
  s.console.PrintText("An Error Has Occured!", true);
  s.console.ClearScreen();
  EXPECT_EQ(s.Bytes(), "** Looking for Start Command .\nAn Error Has Occured!\n");
}

TEST(ConsoleStream, DirectOutputGoesStraightIntoTheStreamWithItsLineEnds) {
  InStream s;
  s.console.PrintText("a", false);
  s.console.WriteDirect("\r\nDisk full in line 1160\r\n");
  EXPECT_EQ(s.Bytes(), "a\nDisk full in line 1160\n");
}

// Only a stream that goes to a terminal has someone who may watch it.
TEST(ConsoleStream, WatchedOnlyOnATerminal) {
  EXPECT_FALSE(InStream().console.Watched());
  EXPECT_TRUE(Console(nullptr, 25, 80, CaptureStream, Console::StreamTerminal{}).Watched());
  EXPECT_TRUE(OnScreen().console.Watched());
}

}  // namespace
}  // namespace console
