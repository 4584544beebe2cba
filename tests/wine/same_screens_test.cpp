// The Windows program's screens under wine in a real terminal (tmux) as a
// person sees them: every row's text, colour and blinking as the Linux
// program draws it in a terminal of the same size, and the terminal given
// back alike at the end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tests/tools/screen_cells.h"
#include "tests/tools/site_tools.h"
#include "tests/tools/tmux_session.h"
#include "tests/wine/run_comparison.h"
#include "tests/wine/windows_programs.h"

namespace {

using wine::Interpreter;

struct Screen {
  const char* name;
  std::vector<std::string> args;
  bool example = true;  // on a copy of the example site, or in an empty directory
  int width = 80;
  int height = 25;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

// Runs whose commands go through the interpreter.
const Screen kRuns[] = {
    {.name = "TheExampleRun", .args = {"index"}},
    {.name = "TheExampleRunInAWideTerminal", .args = {"index"}, .width = 120, .height = 40},
};
// Screens that come before any command, and the error screen of a run that
// fails before its first (a list file that is not there). Help and the
// version draw no screen: their plain text is compared with the pages.
const Screen kScreensAlone[] = {
    {.name = "TheUsageScreen", .example = false},
    {.name = "TheErrorScreenAfterItsPause", .args = {"nosuch"}},
};

struct Shown {
  std::vector<std::string> rows;
  std::vector<std::vector<test_tools::ScreenCell>> cells;
  std::string cursor;
  std::string status;
  std::string err;
  bool repaintedByWine = false;
};

Shown Capture(test_tools::TmuxSession& tmux, const std::string& status, const std::string& err) {
  return {tmux.Rows(), test_tools::ParseRows(tmux.RowsWithEscapes()),
          tmux.Display("#{cursor_x},#{cursor_y}"), status, err};
}

// Wine's console passes a program's VT sequences on to the terminal but
// counts their bytes as cells, and after a console width of them writes a
// CR CR LF of its own, which garbles the screen (docs/faults.md). Without
// those, the bytes are the program's, and a terminal shows what the program
// drew.
std::string WithoutWinesLineBreaks(std::string raw) {
  for (auto at = raw.find("\r\r\n"); at != std::string::npos; at = raw.find("\r\r\n", at))
    raw.erase(at, 3);
  return raw;
}

// Now and then (when another program attaches to it, during the error
// screen's pause) wine's console also writes a CR and a row again from the
// cells it counted, which no CR CR LF taken out mends. The program draws
// with no CR of its own.
bool RepaintedByWine(const std::string& drawn) {
  for (auto at = drawn.find('\r'); at != std::string::npos; at = drawn.find('\r', at + 1)) {
    if (at + 1 == drawn.size() || drawn[at + 1] != '\n') return true;
  }
  return false;
}

// Runs `command` in a fresh copy of the site and captures what the pane
// shows once it has ended, with a prompt behind it. Standard error goes to
// a file: its failure line names the site's host path, which is the host's.
// Under wine, what the pane received is shown again, without wine's line
// breaks, in a second pane of the same size.
Shown RunInTerminal(const Screen& screen, const std::string& command,
                    const std::vector<std::string>& env, bool underWine) {
  test_tools::TempDir dir, own;
  if (screen.example) {
    std::filesystem::copy(test_tools::SourceDir() + "/examples/site", dir.path(),
                          std::filesystem::copy_options::recursive);
  }
  const std::string errFile = own / "err";
  test_tools::TmuxSession tmux(command + " 2>'" + errFile + "'; printf PROMPT", dir.path(),
                               screen.width, screen.height, env);
  tmux.Go();
  // The error screen's pause is twenty seconds of the real clock under wine.
  EXPECT_TRUE(tmux.WaitForExit(std::chrono::seconds(90))) << command;
  const std::string err = test_tools::ReadFile(errFile);
  if (!underWine) return Capture(tmux, tmux.ExitStatus(), err);
  const std::string drawn = WithoutWinesLineBreaks(tmux.RawOutput());
  test_tools::WriteFile(own / "drawn", drawn);
  test_tools::TmuxSession replay(std::string("cat '") + (own / "drawn") + "'", own.path(),
                                 screen.width, screen.height);
  replay.Go();
  EXPECT_TRUE(replay.WaitForExit());
  auto shown = Capture(replay, tmux.ExitStatus(), err);
  shown.repaintedByWine = RepaintedByWine(drawn);
  return shown;
}

// A cell's colours and every attribute that shows.
std::string Attributes(const test_tools::ScreenCell& cell) {
  std::string text = std::to_string(cell.foreground) + "/" + std::to_string(cell.background);
  const std::pair<bool, const char*> flags[] = {
      {cell.bold, " bold"},           {cell.dim, " dim"},       {cell.italic, " italic"},
      {cell.underline, " underline"}, {cell.blink, " blink"},   {cell.reverse, " reverse"},
      {cell.hidden, " hidden"},       {cell.strike, " strike"},
  };
  for (const auto& [on, name] : flags) {
    if (on) text += name;
  }
  return text;
}

class WineSameScreens : public testing::TestWithParam<std::tuple<Screen, Interpreter>> {};

TEST_P(WineSameScreens, AsTheLinuxProgramDrawsThem) {
  const auto& [screen, interpreter] = GetParam();
  std::string linuxCommand = test_tools::TallyupExe();
  for (const auto& arg : screen.args) linuxCommand += " " + arg;
  const auto expected =
      RunInTerminal(screen, linuxCommand, test_tools::FastClockEnvironment(), false);
  const auto runUnderWine = [&] {
    return RunInTerminal(screen, wine::ShellLine(wine::TallyupWords(interpreter, screen.args)),
                         wine::WineEnvironment(), true);
  };
  auto shown = runUnderWine();
  // Each run is in a fresh copy of the site: one that wine failed to start
  // the interpreter for is made once more, as the same-pages rows are.
  if (wine::WineCouldNotStartTheInterpreter(
          {.exitCode = std::atoi(shown.status.c_str()), .err = shown.err})) {
    std::cerr << "wine failed to start the interpreter; the run made once more\n";
    shown = runUnderWine();
  }

  EXPECT_EQ(shown.status, expected.status);
  EXPECT_EQ(wine::HostNeutralLines(shown.err), wine::HostNeutralLines(expected.err)) << shown.err;
  if (shown.repaintedByWine) {
    GTEST_SKIP() << "wine's console wrote a row again from the cells in which it counted the VT "
                    "sequences' bytes: a screen wine cannot show (docs/faults.md)";
  }
  ASSERT_EQ(shown.rows, expected.rows);
  EXPECT_EQ(shown.cursor, expected.cursor) << "where the prompt came";
  ASSERT_EQ(shown.cells.size(), expected.cells.size());
  for (std::size_t row = 0; row < expected.cells.size(); ++row) {
    const auto& want = expected.cells[row];
    const auto& got = shown.cells[row];
    ASSERT_EQ(got.size(), want.size()) << "row " << row + 1;
    for (std::size_t column = 0; column < want.size(); ++column) {
      EXPECT_EQ(Attributes(got[column]), Attributes(want[column]))
          << "row " << row + 1 << ", column " << column + 1;
    }
  }
}

std::string ParamName(const testing::TestParamInfo<WineSameScreens::ParamType>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + wine::NameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Runs, WineSameScreens,
                         testing::Combine(testing::ValuesIn(kRuns),
                                          testing::Values(Interpreter::kTallycmd,
                                                          Interpreter::kCmd)),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(Alone, WineSameScreens,
                         testing::Combine(testing::ValuesIn(kScreensAlone),
                                          testing::Values(Interpreter::kCmd)),
                         ParamName);

}  // namespace
