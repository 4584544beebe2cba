// The program run without an argument, as a user meets it: on a redirected
// standard output and in a real terminal.

#include <gtest/gtest.h>

#include "app/settings.h"
#include "tests/e2e/screen_cells.h"
#include "tests/tools/test_tools.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::TempDir;

const std::vector<std::string> kUsageLines = {
    std::string("PAGE*TALLY*KIT version 1.1 ") + settings::kPublisherNotice,
    std::string(55, '-'),
    "SYNTAX : TALLYUP [HTML_NAME]",
    "Example : TALLYUP INDEX",
    "This would add a file list to the INDEX.HTM file. DO NOT ADD THE '.HTM'!",
    "Also make sure your web page contains the <!--#LIST --> and <!--#ENDLIST -->",
};

TEST(UsageScreen, RedirectedItIsExactlyTheSixLinesAndNothingIsCreated) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"   "}, {" ", " "}}) {
    TempDir dir;
    std::vector<std::string> argv = {test_tools::TallyupExe()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = test_tools::Run(argv, {.cwd = dir.path()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, test_tools::CrLf(kUsageLines));
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(test_tools::ListNames(dir.path()).empty());
  }
}

TEST(UsageScreen, InATerminalItIsDrawnInItsColoursAndTheTerminalIsGivenBack) {
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + "; printf PROMPT", dir.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("PROMPT"));
  const auto rows = tmux.Rows();
  const auto screen = e2e::ParseRows(tmux.RowsWithEscapes());
  const int colours[] = {4, 8, 12, 15, 7, 9};
  for (std::size_t i = 0; i < kUsageLines.size(); ++i) {
    EXPECT_EQ(rows[i], kUsageLines[i]);
    const auto& cells = screen[i];
    ASSERT_GE(cells.size(), kUsageLines[i].size());
    for (std::size_t c = 0; c < kUsageLines[i].size(); ++c) {
      EXPECT_EQ(cells[c].foreground, e2e::SgrForeground(colours[i])) << "row " << i + 1;
      EXPECT_EQ(cells[c].background, 40) << "row " << i + 1;
      EXPECT_FALSE(cells[c].blink);
    }
  }
  // The prompt comes on the row after the last printed row, and the
  // terminal is as it was before.
  EXPECT_EQ(rows[6], "PROMPT");
  EXPECT_EQ(tmux.Display("#{cursor_x},#{cursor_y}"), "6,6");
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.Display("#{wrap_flag}"), "1");
  EXPECT_EQ(tmux.Display("#{scroll_region_upper},#{scroll_region_lower}"), "0,24");
  const auto& prompt = screen[6];
  ASSERT_GE(prompt.size(), 1u);
  EXPECT_EQ(prompt[0].foreground, 39) << "normal attributes after the run";
  EXPECT_EQ(prompt[0].background, 49);
}

TEST(UsageScreen, ADumbTerminalIsServedLikeRedirectedOutput) {
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " > out; printf DONE", dir.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("DONE"));
  EXPECT_EQ(test_tools::ReadFile(dir / "out"), test_tools::CrLf(kUsageLines));

  TempDir dumb;
  test_tools::TmuxSession plain(test_tools::TallyupExe() + "; printf DONE", dumb.path(), 80, 25,
                                {"TERM=dumb"});
  plain.Go();
  ASSERT_TRUE(plain.WaitFor("DONE"));
  EXPECT_EQ(plain.RawOutput().find('\x1b'), std::string::npos) << "no control sequences";
}

TEST(UsageScreen, NoColourDrawsTheSameScreenWithoutColours) {
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + "; printf PROMPT", dir.path(), 80, 25,
                               {"NO_COLOR=1"});
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("PROMPT"));
  const auto rows = tmux.Rows();
  for (std::size_t i = 0; i < kUsageLines.size(); ++i) EXPECT_EQ(rows[i], kUsageLines[i]);
  const auto cells = e2e::ParseRows(tmux.RowsWithEscapes())[2];
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells[0].foreground, 39);
}

}  // namespace
