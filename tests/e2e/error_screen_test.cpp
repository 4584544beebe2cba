// The error screen as a user meets it: a list file that is not there ends
// the run with error 53 at step 20.

#include <gtest/gtest.h>

#include "app/settings.h"
#include "tests/e2e/screen_cells.h"
#include "tests/tools/test_tools.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::TempDir;

std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (auto piece : pieces) text.append(piece);
  return text;
}

std::vector<std::string> ErrorScreenLines(const std::string& error, const std::string& step) {
  const std::string rule(21, '-');
  return {
      "An Error Has Occured!",
      rule,
      "Error   :  " + error + " ",
      "On line :  " + step + " ",
      rule,
      "MAKE SURE YOU RECORD BOTH ERROR AND ON LINE!",
      "Please contact one of these places for help : ",
      Joined({"14.4 : ", settings::kFirstDialUp, "         28.8 : ", settings::kSecondDialUp}),
      Joined({"Telnet/Web : ", settings::kTelnetWebHost}),
      Joined({"e-mail : ", settings::kEmailAddress}),
      rule,
      "Possible Reasons for Errors : ",
      " Error 52 : Bad file name",
      " Error 53 : File not found",
      " Error 61 : Disk Full",
  };
}

TEST(ErrorScreen, RedirectedItIsItsLinesThenTwentyBellsWithTheirCounts) {
  TempDir dir;
  const auto result =
      test_tools::Run({test_tools::TallyupExe(), "index"}, {.cwd = dir.path(), .fastClock = true});
  EXPECT_EQ(result.exitCode, 0);
  std::string expected = test_tools::CrLf(ErrorScreenLines("53", "20"));
  for (int count = 1; count <= 20; ++count) {
    expected += "\aPausing for : " + std::to_string(count) + "\r\n";
  }
  EXPECT_EQ(result.out, expected);
  EXPECT_TRUE(test_tools::ListNames(dir.path()).empty()) << "nothing is created";
}

TEST(ErrorScreen, InATerminalItFillsRowsOneToFifteenAndCountsOnRowSeventeen) {
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index", dir.path(), 80, 25,
                               test_tools::FastClockEnvironment());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(tmux.ExitStatus(), "0");
  const auto rows = tmux.Rows();
  const auto lines = ErrorScreenLines("53", "20");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(rows[i], line) << "row " << i + 1;
  }
  EXPECT_EQ(rows[15], "");
  EXPECT_EQ(rows[16], "Pausing for : 20");
  for (std::size_t i = 17; i < rows.size(); ++i) EXPECT_EQ(rows[i], "") << "row " << i + 1;
  // Bright white on black everywhere, the cleared cells too.
  const auto screen = e2e::ParseRows(tmux.RowsWithEscapes());
  for (int row : {0, 2, 14, 16}) {
    const auto& cells = screen[static_cast<std::size_t>(row)];
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells[0].foreground, 97) << "row " << row + 1;
    EXPECT_EQ(cells[0].background, 40) << "row " << row + 1;
  }
  EXPECT_EQ(e2e::CountOf(tmux.RawOutput(), '\a'), 20);
  EXPECT_EQ(tmux.Display("#{cursor_x},#{cursor_y}"), "0,17");
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
}

TEST(ErrorScreen, AFailureInsideItEndsInTheFatalReportAndItsKeyPrompt) {
  // Twelve rows: the pause count's row 17 does not exist.
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index; printf 'STATUS=%s' $?",
                               dir.path(), 80, 12);
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system"));
  bool found = false;
  for (const auto& row : tmux.Rows()) {
    if (row.rfind("Illegal function call in line 1241 of module TALLYUP  at address ", 0) == 0) {
      found = true;
    }
  }
  EXPECT_TRUE(found);
  // Keys typed before the prompt's short pause ends are discarded: press
  // until one is taken.
  bool ended = false;
  for (int tries = 0; tries < 20 && !ended; ++tries) {
    tmux.SendKeys("x");
    ended = tmux.WaitFor("STATUS=0", std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(ended);
}

}  // namespace
