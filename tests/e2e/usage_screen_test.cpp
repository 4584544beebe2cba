// The program run without an argument, or asked for help or its version,
// as a user meets it: on a redirected standard output and in a real
// terminal.

#include <gtest/gtest.h>

#include "app/settings.h"
#include "tests/e2e/screen_cells.h"
#include "tests/e2e/site.h"
#include "tests/tools/test_tools.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::CrLf;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

const std::vector<std::string> kUsageLines = {
    std::string("PAGE*TALLY*KIT version 1.1 ") + settings::kPublisherNotice,
    std::string(55, '-'),
    "SYNTAX : TALLYUP [HTML_NAME]",
    "Example : TALLYUP INDEX",
    "This would add a file list to the INDEX.HTM file. DO NOT ADD THE '.HTM'!",
    "Also make sure your web page contains the <!--#LIST --> and <!--#ENDLIST -->",
};

const int kUsageColours[] = {4, 8, 12, 15, 7, 9};

// The program run with `args` in an empty directory, standard output a pipe.
// The fast clock only makes a wrong answer, an error screen, quick to fail.
test_tools::RunResult RunInEmptyDirectory(const std::vector<std::string>& args) {
  TempDir dir;
  std::vector<std::string> argv = {test_tools::TallyupExe()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto result = test_tools::Run(argv, {.cwd = dir.path(), .fastClock = true});
  EXPECT_TRUE(test_tools::ListNames(dir.path()).empty()) << "a file was made";
  return result;
}

// What the user sees at once: exactly these lines, no pause and no bell of
// the error screen, exit status 0.
TEST(UsageScreen, RedirectedItIsExactlyTheSixLinesAndNothingIsCreated) {
  const std::vector<std::string> none;
  const std::vector<std::string> askingForUsage[] = {
      none, {"   "}, {" ", " "}, {"--help"}, {"-h"}, {"/?"}, {"   --help"}, {" ", "-h"},
  };
  for (const auto& args : askingForUsage) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto result = RunInEmptyDirectory(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, CrLf(kUsageLines));
    EXPECT_EQ(result.err, "");
  }
}

TEST(UsageScreen, VersionIsTheTitleLineAlone) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"  --version"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto result = RunInEmptyDirectory(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, CrLf({kUsageLines[0]}));
    EXPECT_EQ(result.err, "");
  }
}

// Only the exact words are taken: a page named like one of them is still
// updated through any other spelling, and a near miss is a name as before.
TEST(UsageScreen, AnyOtherSpellingStaysAPageName) {
  TempDir site;
  test_tools::MakeDirectory(site / "files");
  e2e::Fill(site / "files", 3);
  WriteFile(site / "-h.dat", e2e::ListFile("Total:", "files", {{"Files:", "files", "here"}}));
  const std::string page = e2e::Page({"<HTML>"}, {}, {"</HTML>"});
  WriteFile(site / "-h.htm", page);

  auto result = e2e::RunTallyup(site.path(), {"-h"});
  EXPECT_EQ(result.out, CrLf(kUsageLines));
  EXPECT_EQ(ReadFile(site / "-h.htm"), page);

  result = e2e::RunTallyup(site.path(), {"-H"});
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
  EXPECT_EQ(ReadFile(site / "-h.htm"),
            e2e::Page({"<HTML>"}, {"Files: 3 here", "Total: 3 files"}, {"</HTML>"}));

  for (const std::vector<std::string>& args : {std::vector<std::string>{"--HELP"},
                                               {"--Version"},
                                               {"--help", "x"},
                                               {"--help "},
                                               {"-help"},
                                               {"--versions"},
                                               {"/?x"},
                                               {"\t-h"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    TempDir empty;
    result = e2e::RunTallyup(empty.path(), args);
    const auto shown = e2e::ErrorShown(result.out);
    ASSERT_TRUE(shown) << result.out;
    EXPECT_EQ(shown->second, 20) << "the list file is looked for";
  }
}

// Each way of asking draws the same screen in a terminal, at once.
TEST(UsageScreen, InATerminalItIsDrawnInItsColoursAndTheTerminalIsGivenBack) {
  for (const char* args : {"", " --help", " -h", " '/?'"}) {
    SCOPED_TRACE(args);
    TempDir dir;
    // The prompt shows only after exit status 0.
    test_tools::TmuxSession tmux(test_tools::TallyupExe() + args + " && printf PROMPT", dir.path());
    tmux.Go();
    ASSERT_TRUE(tmux.WaitFor("PROMPT"));
    const auto rows = tmux.Rows();
    const auto screen = e2e::ParseRows(tmux.RowsWithEscapes());
    for (std::size_t i = 0; i < kUsageLines.size(); ++i) {
      EXPECT_EQ(rows[i], kUsageLines[i]);
      const auto& cells = screen[i];
      ASSERT_GE(cells.size(), kUsageLines[i].size());
      for (std::size_t c = 0; c < kUsageLines[i].size(); ++c) {
        EXPECT_EQ(cells[c].foreground, e2e::SgrForeground(kUsageColours[i])) << "row " << i + 1;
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
    EXPECT_EQ(tmux.RawOutput().find('\a'), std::string::npos) << "no bell";
    EXPECT_TRUE(test_tools::ListNames(dir.path()).empty());
  }
}

TEST(UsageScreen, VersionInATerminalIsTheTitleLineInItsColour) {
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " --version && printf PROMPT",
                               dir.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("PROMPT"));
  const auto rows = tmux.Rows();
  const auto screen = e2e::ParseRows(tmux.RowsWithEscapes());
  EXPECT_EQ(rows[0], kUsageLines[0]);
  ASSERT_GE(screen[0].size(), kUsageLines[0].size());
  for (std::size_t c = 0; c < kUsageLines[0].size(); ++c) {
    EXPECT_EQ(screen[0][c].foreground, e2e::SgrForeground(4));
    EXPECT_EQ(screen[0][c].background, 40);
  }
  EXPECT_EQ(rows[1], "PROMPT");
  EXPECT_EQ(tmux.Display("#{cursor_x},#{cursor_y}"), "6,1");
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.Display("#{scroll_region_upper},#{scroll_region_lower}"), "0,24");
  ASSERT_GE(screen[1].size(), 1u);
  EXPECT_EQ(screen[1][0].foreground, 39) << "normal attributes after the run";
  EXPECT_EQ(tmux.RawOutput().find('\a'), std::string::npos) << "no bell";
  EXPECT_TRUE(test_tools::ListNames(dir.path()).empty());
}

TEST(UsageScreen, ADumbTerminalIsServedLikeRedirectedOutput) {
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " > out; printf DONE", dir.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("DONE"));
  EXPECT_EQ(ReadFile(dir / "out"), CrLf(kUsageLines));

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
