// The error screen as a user meets it: a list file that is not there ends
// the run with error 53 at step 20.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/settings.h"
#include "tests/tools/screen_cells.h"
#include "tests/tools/site_tools.h"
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

// With nobody at a terminal there is no pause: the run ends at once, on the
// real clock, its log a Unix text without bells or counts, and standard
// error names the failure and its file.
TEST(ErrorScreen, RedirectedItIsItsLinesWithoutThePause) {
  TempDir dir;
  // Well short of the pause's twenty seconds: the run is killed after ten.
  const auto result = test_tools::Run({test_tools::TallyupExe(), "index"},
                                      {.cwd = dir.path(), .timeoutSeconds = 10});
  ASSERT_NE(result.exitCode, -1) << "the run paused";
  EXPECT_EQ(result.exitCode, 53);
  EXPECT_EQ(result.out, test_tools::Lf(ErrorScreenLines("53", "20")));
  EXPECT_EQ(result.err, "tallyup: error 53 at step 20: INDEX.DAT (" + dir.path() +
                            "/INDEX.DAT): cannot open the list file: No such file or directory\n");
  for (const std::string* log : {&result.out, &result.err}) {
    EXPECT_EQ(log->find_first_of("\a\r"), std::string::npos) << "a BEL or a CR in the log";
  }
  EXPECT_TRUE(test_tools::ListNames(dir.path()).empty()) << "nothing is created";
}

// A cron line's log (standard output and error in one file): a Unix text
// throughout, the interpreter's messages too, and nothing of the pause.
TEST(ErrorScreen, ACronRunsLogHasNoCrAndNoCountdown) {
  TempDir dir;
  test_tools::Fill(dir / "A", 2);
  test_tools::WriteFile(dir / "INDEX.DAT",
                        test_tools::ListFile("T:", "t", {{"A:", "A", "f"}, {"B:", "gone", "f"}}));
  test_tools::WriteFile(dir / "INDEX.HTM", test_tools::CrLf({"<HTML>", "no markers"}));
  const auto result =
      test_tools::Run({"/bin/sh", "-c", "exec \"$0\" index > log 2>&1", test_tools::TallyupExe()},
                      {.cwd = dir.path(), .timeoutSeconds = 10});
  EXPECT_EQ(result.exitCode, 62);
  const std::string log = test_tools::ReadFile(dir / "log");
  EXPECT_EQ(log.find('\r'), std::string::npos) << log;
  EXPECT_EQ(log.find("Pausing for"), std::string::npos) << log;
  EXPECT_NE(log.find("File not found\n"), std::string::npos) << log;
  EXPECT_TRUE(
      log.ends_with(" Error 61 : Disk Full\n"
                    "tallyup: warning: INDEX.DAT record 2: gone names no entry; its count "
                    "is 0\n"
                    "tallyup: error 62 at step 80: INDEX.HTM (" +
                    dir.path() +
                    "/INDEX.HTM): no start marker <!--#LIST --> in the page (spelled so, "
                    "alone on its line)\n"))
      << log;
}

// A failure in the middle of a row of dots: the banner starts a line of its
// own, so that a log's lines are the screen's.
TEST(ErrorScreen, RedirectedTheBannerStartsALineOfItsOwn) {
  TempDir dir;
  test_tools::Fill(dir / "A", 2);
  test_tools::WriteFile(dir / "INDEX.DAT", test_tools::ListFile("T:", "t", {{"A:", "A", "f"}}));
  test_tools::WriteFile(dir / "INDEX.HTM", test_tools::CrLf({"<HTML>", "no markers"}));
  const auto result = test_tools::RunTallyup(dir.path(), {"index"});
  EXPECT_EQ(result.exitCode, 62);
  EXPECT_NE(result.out.find("\n** Looking for Start Command ...\nAn Error Has Occured!\n"),
            std::string::npos)
      << result.out;
}

TEST(ErrorScreen, InATerminalItFillsRowsOneToFifteenAndCountsOnRowSeventeen) {
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index", dir.path(), 80, 25,
                               test_tools::FastClockEnvironment());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(tmux.ExitStatus(), "53");
  const auto rows = tmux.Rows();
  const auto lines = ErrorScreenLines("53", "20");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(rows[i], line) << "row " << i + 1;
  }
  EXPECT_EQ(rows[15], "");
  EXPECT_EQ(rows[16], "Pausing for : 20");
  // Standard error's line comes once the terminal is given back, below the
  // screen, never inside it.
  const std::string below = test_tools::JoinedRows(rows, 17, 80);
  EXPECT_EQ(below, "tallyup: error 53 at step 20: INDEX.DAT (" + dir.path() +
                       "/INDEX.DAT): cannot open the list file: No such file or directory");
  // Bright white on black everywhere, the cleared cells too.
  const auto screen = test_tools::ParseRows(tmux.RowsWithEscapes());
  for (int row : {0, 2, 14, 16}) {
    const auto& cells = screen[static_cast<std::size_t>(row)];
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells[0].foreground, 97) << "row " << row + 1;
    EXPECT_EQ(cells[0].background, 40) << "row " << row + 1;
  }
  EXPECT_EQ(test_tools::CountOf(tmux.RawOutput(), '\a'), 20);
  // The terminal was given back at row 18, where standard error's line
  // starts; the cursor is below that line.
  const std::string raw = tmux.RawOutput();
  EXPECT_NE(raw.find("\x1b[18;1H\x1b[?25htallyup: error 53"), std::string::npos);
  EXPECT_EQ(tmux.Display("#{cursor_x}"), "0");
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
}

TEST(ErrorScreen, AFailureAtItsEndEndsInTheFatalReportAndItsKeyPrompt) {
  TempDir dir;
  test_tools::MakeSiteEndingInTheFatalReport(dir.path());
  test_tools::TmuxSession tmux(std::string(test_tools::kOneBlockLimit) + test_tools::TallyupExe() +
                                   " index; printf 'STATUS=%s' $?",
                               dir.path(), 80, 25, test_tools::FastClockEnvironment());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system"));
  bool found = false;
  for (const auto& row : tmux.Rows()) {
    if (row.rfind("Disk full in line 1160 of module TALLYUP  at address ", 0) == 0) found = true;
  }
  EXPECT_TRUE(found);
  // Waiting for a key, the run holds its directory no longer.
  const int handle = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(flock(handle, LOCK_EX | LOCK_NB), 0) << "the next run could not start";
  close(handle);
  // Keys typed before the prompt's short pause ends are discarded: press
  // until one is taken.
  bool ended = false;
  for (int tries = 0; tries < 20 && !ended; ++tries) {
    tmux.SendKeys("x");
    ended = tmux.WaitFor("STATUS=61", std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(ended);
}

// Whether the pane's terminal is out of line mode with echo off, as the key
// prompt sets it.
bool KeyboardTakenByThePrompt(test_tools::TmuxSession& tmux) {
  const std::string tty = tmux.Display("#{pane_tty}");
  const auto result = test_tools::Run({"/bin/stty", "-F", tty, "-a"});
  return result.out.find("-icanon") != std::string::npos &&
         result.out.find("-echo ") != std::string::npos;
}

// Ctrl-Z at the key prompt gives the keyboard back; after fg the prompt
// takes its one key again, unechoed, without waiting for Enter.
TEST(ErrorScreen, TheKeyPromptTakesItsKeyAgainAfterCtrlZAndFg) {
  TempDir dir;
  test_tools::MakeSiteEndingInTheFatalReport(dir.path());
  // An interactive shell with job control, in which the program can stop.
  test_tools::TmuxSession tmux("exec sh -i", dir.path(), 80, 25,
                               test_tools::FastClockEnvironment());
  tmux.Go();
  tmux.TypeLine(std::string("PS1='$ '; ") + test_tools::kOneBlockLimit + test_tools::TallyupExe() +
                " index");
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system"));
  tmux.SendKeys("C-z");
  ASSERT_TRUE(tmux.WaitFor("Stopped", std::chrono::seconds(10)));
  EXPECT_FALSE(KeyboardTakenByThePrompt(tmux)) << "stopped, the keyboard is the shell's";
  tmux.TypeLine("fg; echo ENDED=$?");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!KeyboardTakenByThePrompt(tmux) && std::chrono::steady_clock::now() < deadline) {
  }
  ASSERT_TRUE(KeyboardTakenByThePrompt(tmux)) << "the prompt took the keyboard again";
  tmux.SendKeys("q");
  EXPECT_TRUE(tmux.WaitFor("ENDED=61", std::chrono::seconds(10))) << "one key, no Enter";
}

// A terminal with too few rows for the error screen's pause, or too few
// columns for the widest line of a screen (76 with these settings: the usage
// screen's last line), gets the plain form: every line whole, the pause
// counted on one line, so that the error and step numbers are still there
// when the pause ends. One just large enough is drawn on, and the numbers
// stay on screen through the pause.
TEST(ErrorScreen, ATerminalTooSmallForItsScreensGetsThePlainForm) {
  const struct {
    int columns;
    int rows;
    bool drawn;
  } cases[] = {{.columns = 80, .rows = 18, .drawn = false},
               {.columns = 60, .rows = 18, .drawn = false},
               {.columns = 75, .rows = 25, .drawn = false},
               {.columns = 40, .rows = 12, .drawn = false},
               {.columns = 76, .rows = 19, .drawn = true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    TempDir dir;
    test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index", dir.path(), c.columns, c.rows,
                                 test_tools::FastClockEnvironment());
    tmux.Go();
    ASSERT_TRUE(tmux.WaitForExit());
    std::string raw = tmux.RawOutput();
    EXPECT_EQ(raw.find("Illegal function call"), std::string::npos);
    EXPECT_EQ(test_tools::CountOf(raw, '\a'), 20) << "a terminal's pause keeps its bells";
    const auto rows = tmux.Rows();
    const auto onScreen = [&](const std::string& text) {
      return std::find(rows.begin(), rows.end(), text) != rows.end();
    };
    if (c.rows >= 18) {
      EXPECT_TRUE(onScreen("Error   :  53")) << "the error number scrolled away";
      EXPECT_TRUE(onScreen("On line :  20")) << "the step number scrolled away";
    }
    EXPECT_TRUE(onScreen("Pausing for : 20"));
    EXPECT_FALSE(onScreen("Pausing for : 19")) << "the pause counts on one line";
    if (c.drawn) {
      EXPECT_NE(raw.find("\x1b["), std::string::npos);
    } else {
      EXPECT_EQ(raw.find("\x1b["), std::string::npos) << "nothing is drawn";
      // The terminal makes each line end CR LF.
      std::erase(raw, '\r');
      EXPECT_NE(raw.find("Error   :  53 \nOn line :  20 \n"), std::string::npos);
      EXPECT_NE(raw.find("Pausing for : 20\n"), std::string::npos);
    }
  }
}

// On a terminal too short for the error screen's lines, the plain form
// writes the error and step numbers again right above the count, so that
// they are in view for the whole pause; where the lines fit, the screen is
// as it always was. Watched throughout a pause of a few seconds.
TEST(ErrorScreen, OnAShortTerminalTheNumbersStayInViewForTheWholePause) {
  const struct {
    int columns;
    int rows;
    int numberLines;  // how often "Error   :" is written
  } cases[] = {{.columns = 40, .rows = 10, .numberLines = 2},
               {.columns = 40, .rows = 12, .numberLines = 2},
               {.columns = 80, .rows = 15, .numberLines = 2},
               {.columns = 80, .rows = 16, .numberLines = 1},
               {.columns = 80, .rows = 18, .numberLines = 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    TempDir dir;
    std::vector<std::string> env = test_tools::FastClockEnvironment();
    env.push_back("FAST_CLOCK_SPEED=10");
    test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index", dir.path(), c.columns, c.rows,
                                 env);
    tmux.Go();
    ASSERT_TRUE(tmux.WaitFor("Pausing for :"));
    int looks = 0;  // counts seen
    int lastCount = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (lastCount < 20 && std::chrono::steady_clock::now() < deadline) {
      const auto rows = tmux.Rows();
      const auto counting = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.starts_with("Pausing for : ");
      });
      // Before the first count or after the end, the pause is not on view.
      if (counting == rows.end() || std::any_of(rows.begin(), rows.end(), [](const auto& row) {
            return row.starts_with("tallyup:");
          })) {
        if (tmux.Display("#{pane_dead}") == "1") break;
        continue;
      }
      const int count = std::stoi(counting->substr(14));
      if (count != lastCount) ++looks;
      lastCount = count;
      const bool inView = std::find(rows.begin(), rows.end(), "Error   :  53") != rows.end() &&
                          std::find(rows.begin(), rows.end(), "On line :  20") != rows.end();
      EXPECT_TRUE(inView) << "at count " << count << " the numbers are out of view";
      if (!inView) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(looks, 5) << "few of the counts were seen, up to " << lastCount;
    ASSERT_TRUE(tmux.WaitForExit());
    std::string raw = tmux.RawOutput();
    std::size_t written = 0;
    for (auto at = raw.find("Error   :  53 "); at != std::string::npos;
         at = raw.find("Error   :  53 ", at + 1)) {
      ++written;
    }
    EXPECT_EQ(written, static_cast<std::size_t>(c.numberLines));
  }
}

}  // namespace
