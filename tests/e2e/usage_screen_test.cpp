// The program run without an argument, or asked for help or its version,
// as a user meets it: on a redirected standard output and in a real
// terminal.

#include <gtest/gtest.h>

#include "app/settings.h"
#include "tests/e2e/site.h"
#include "tests/tools/screen_cells.h"
#include "tests/tools/test_tools.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::Lf;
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

// What --help writes after the usage screen's lines: the options, the exit
// statuses and the manual.
const std::vector<std::string> kOptionLines = {
    "",
    "Usage: tallyup [OPTION]... [--] NAME",
    "  -q, --quiet              nothing on standard output, only standard error",
    "  -C DIR, --directory=DIR  run in DIR, as after cd DIR",
    "      --check              count and make the new page, replace nothing:",
    "                           status 0 if the page would stay as it is, 1 if not",
    "      --diff               as --check, and the changes as a unified diff on",
    "                           standard output",
    "      --strict             a warning fails the run with status 3, before the",
    "                           page is replaced",
    "  -h, --help, /?           this help",
    "      --version            the version and the title line",
    "  --                       ends the options",
    "",
    "Exit status: 0 done, 1 the page would change (--check), 2 no NAME or a",
    "usage mistake, 3 a warning with --strict, else the error number.",
    "Manual: man tallyup, with every error number and what to do about it.",
};

std::vector<std::string> HelpLines() {
  std::vector<std::string> lines = kUsageLines;
  lines.insert(lines.end(), kOptionLines.begin(), kOptionLines.end());
  return lines;
}

const std::string kUsageMistake =
    "Usage: tallyup [OPTION]... [--] NAME | --help | --version\n"
    "Try 'tallyup --help' or 'man tallyup' for more.\n";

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
// the error screen. Without a name the exit status is 2, so that a cron
// line that lost its argument does not succeed; asked for help, the
// options and the manual follow, with status 0. Options in front change
// neither, and -q says on standard error what it keeps off the screen.
TEST(UsageScreen, RedirectedItIsExactlyTheSixLinesAndNothingIsCreated) {
  const std::vector<std::string> none;
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    int status;
  } cases[] = {
      {.args = none, .lines = kUsageLines, .status = 2},
      {.args = {"   "}, .lines = kUsageLines, .status = 2},
      {.args = {" ", " "}, .lines = kUsageLines, .status = 2},
      {.args = {"--"}, .lines = kUsageLines, .status = 2},
      {.args = {"-C", "/", "--"}, .lines = kUsageLines, .status = 2},
      {.args = {"--strict", "--check"}, .lines = kUsageLines, .status = 2},
      {.args = {"-C", "/"}, .lines = kUsageLines, .status = 2},
      {.args = {"--help"}, .lines = HelpLines(), .status = 0},
      {.args = {"-h"}, .lines = HelpLines(), .status = 0},
      {.args = {"/?"}, .lines = HelpLines(), .status = 0},
      {.args = {"   --help"}, .lines = HelpLines(), .status = 0},
      {.args = {" ", "-h"}, .lines = HelpLines(), .status = 0},
      {.args = {"-q", "--help"}, .lines = HelpLines(), .status = 0},
      {.args = {"-C", "/no/such/directory", "-h"}, .lines = HelpLines(), .status = 0},
      // Blanks after the word are no part of it.
      {.args = {"--help "}, .lines = HelpLines(), .status = 0},
      {.args = {"-h", ""}, .lines = HelpLines(), .status = 0},
      {.args = {"-- "}, .lines = kUsageLines, .status = 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto result = RunInEmptyDirectory(c.args);
    EXPECT_EQ(result.exitCode, c.status);
    EXPECT_EQ(result.out, Lf(c.lines));
    EXPECT_EQ(result.err, "");
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q"}, {"--quiet", "--"}, {"-q", "-C", "/"}, {"--diff"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto result = RunInEmptyDirectory(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tallyup: no page name given\n"
              "Usage: tallyup [OPTION]... [--] NAME | --help | --version\n");
  }
}

// As GNU's tools begin their version: the name and the version, then the
// title line.
TEST(UsageScreen, VersionIsTheNameAndVersionThenTheTitleLine) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                               {"  --version"},
                                               {"--version", " "},
                                               {"-q", "--version"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto result = RunInEmptyDirectory(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Lf({"tallyup 1.1", kUsageLines[0]}));
    EXPECT_EQ(result.err, "");
  }
}

// An argument that starts with "--" and is no option is a usage mistake: a
// short usage on standard error, the usage status 2 that no failure of a
// run has, and nothing looked for or made.
TEST(UsageScreen, AnUnknownOptionIsAUsageMistake) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--x"},
                                               {"--HELP"},
                                               {"--Version"},
                                               {"--help", "x"},
                                               {"--versions"},
                                               {"--index"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::string given;
    for (const auto& arg : args) given += (given.empty() ? "" : " ") + arg;
    const auto result = RunInEmptyDirectory(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tallyup: unknown option '" + given + "'\n" + kUsageMistake);
  }
  // After options the mistake is named from the word that is none; an
  // option that needs a directory and has none is a mistake too.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {.args = {"-q", "--frob", "index"}, .line = "tallyup: unknown option '--frob index'"},
      {.args = {"-C", "/", "--help", "index"}, .line = "tallyup: unknown option '--help index'"},
      {.args = {"-C"}, .line = "tallyup: option '-C' needs a directory"},
      {.args = {"-q", "-C", ""}, .line = "tallyup: option '-C' needs a directory"},
      {.args = {"--directory"}, .line = "tallyup: option '--directory' needs a directory"},
      {.args = {"--directory=", "index"},
       .line = "tallyup: option '--directory' needs a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto result = RunInEmptyDirectory(c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.line + "\n" + kUsageMistake);
  }
}

// Only the exact words are taken: a page named like one of them is still
// updated through any other spelling or after "--", and a near miss with a
// single hyphen, such as -v, is a name as before.
TEST(UsageScreen, AnyOtherSpellingStaysAPageName) {
  TempDir site;
  test_tools::MakeDirectory(site / "files");
  e2e::Fill(site / "files", 3);
  WriteFile(site / "-h.dat", e2e::ListFile("Total:", "files", {{"Files:", "files", "here"}}));
  const std::string page = e2e::Page({"<HTML>"}, {}, {"</HTML>"});
  const std::string updated =
      e2e::Page({"<HTML>"}, {"Files: 3 here", "Total: 3 files"}, {"</HTML>"});
  WriteFile(site / "-h.htm", page);

  auto result = e2e::RunTallyup(site.path(), {"-h"});
  EXPECT_EQ(result.out, Lf(HelpLines()));
  EXPECT_EQ(ReadFile(site / "-h.htm"), page);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-H"}, {"--", "-h"}, {"--", "-H"}, {"--   -h"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    WriteFile(site / "-h.htm", page);
    result = e2e::RunTallyup(site.path(), args);
    ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFile(site / "-h.htm"), updated);
  }

  for (const std::vector<std::string>& args : {std::vector<std::string>{"-v"},
                                               {"-V"},
                                               {"-help"},
                                               {"/?x"},
                                               {"\t-h"},
                                               {"--", "--help"},
                                               {"--", "--x"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    TempDir empty;
    result = e2e::RunTallyup(empty.path(), args);
    const auto shown = e2e::ErrorShown(result.out);
    ASSERT_TRUE(shown) << result.out;
    EXPECT_EQ(shown->second, 20) << "the list file is looked for";
    EXPECT_EQ(result.exitCode, shown->first);
  }
}

// Without a name the usage screen is drawn in a terminal, at once, and the
// terminal given back; the status is 2.
TEST(UsageScreen, InATerminalItIsDrawnInItsColoursAndTheTerminalIsGivenBack) {
  const std::vector<std::string>& lines = kUsageLines;
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + "; printf PROMPT$?", dir.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("PROMPT"));
  const auto rows = tmux.Rows();
  const auto screen = test_tools::ParseRows(tmux.RowsWithEscapes());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(rows[i], lines[i]);
    const auto& cells = screen[i];
    ASSERT_GE(cells.size(), lines[i].size());
    for (std::size_t c = 0; c < lines[i].size(); ++c) {
      EXPECT_EQ(cells[c].foreground, test_tools::SgrForeground(kUsageColours[i]))
          << "row " << i + 1;
      EXPECT_EQ(cells[c].background, 40) << "row " << i + 1;
      EXPECT_FALSE(cells[c].blink);
    }
  }
  // The prompt comes on the row after the last printed row, and the
  // terminal is as it was before.
  const std::size_t below = lines.size();
  EXPECT_EQ(rows[below], "PROMPT2");
  EXPECT_EQ(tmux.Display("#{cursor_x},#{cursor_y}"), "7," + std::to_string(below));
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.Display("#{wrap_flag}"), "1");
  EXPECT_EQ(tmux.Display("#{scroll_region_upper},#{scroll_region_lower}"), "0,24");
  const auto& prompt = screen[below];
  ASSERT_GE(prompt.size(), 1u);
  EXPECT_EQ(prompt[0].foreground, 39) << "normal attributes after the run";
  EXPECT_EQ(prompt[0].background, 49);
  EXPECT_EQ(tmux.RawOutput().find('\a'), std::string::npos) << "no bell";
  EXPECT_TRUE(test_tools::ListNames(dir.path()).empty());
}

// As any Unix tool: help and the version are plain text on standard
// output, written below what the terminal showed, with no clearing, no
// colour, no control sequence, and status 0.
TEST(UsageScreen, HelpAndVersionInATerminalArePlainText) {
  const struct {
    const char* args;
    std::vector<std::string> lines;
  } cases[] = {
      {.args = " --help", .lines = HelpLines()},
      {.args = " -h", .lines = HelpLines()},
      {.args = " '/?'", .lines = HelpLines()},
      {.args = " --version", .lines = {"tallyup 1.1", kUsageLines[0]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    test_tools::TmuxSession tmux(
        "printf 'BEFORE\\n'; " + test_tools::TallyupExe() + c.args + "; printf PROMPT$?",
        dir.path(), 80, 40);
    tmux.Go();
    ASSERT_TRUE(tmux.WaitFor("PROMPT"));
    const auto rows = tmux.Rows();
    ASSERT_GE(rows.size(), c.lines.size() + 2);
    EXPECT_EQ(rows[0], "BEFORE") << "nothing is cleared";
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(rows[i + 1], c.lines[i]);
    EXPECT_EQ(rows[c.lines.size() + 1], "PROMPT0");
    std::string expected = "BEFORE\r\n";
    for (const std::string& line : c.lines) expected += line + "\r\n";
    EXPECT_EQ(tmux.RawOutput(), expected + "PROMPT0") << "no control sequence at all";
    EXPECT_TRUE(test_tools::ListNames(dir.path()).empty());
  }
}

TEST(UsageScreen, ADumbTerminalIsServedLikeRedirectedOutput) {
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " > out; printf DONE", dir.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("DONE"));
  EXPECT_EQ(ReadFile(dir / "out"), Lf(kUsageLines));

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
  const auto cells = test_tools::ParseRows(tmux.RowsWithEscapes())[2];
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells[0].foreground, 39);
}

}  // namespace
