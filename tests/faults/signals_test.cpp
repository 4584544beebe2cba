// Runs stopped from outside at random moments: Ctrl-C, a hangup and a
// termination signal in a real terminal, which must be given back, and
// SIGKILL, which nothing can catch. Whenever a run is stopped, the page is
// the old one or the complete new one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "tests/faults/fault_site.h"
#include "tests/tools/screen_cells.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::CrLf;
using test_tools::Exists;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

// A site whose run lasts a while: `directories` directories of two files
// each, listed by relative paths, and a page of `pageLines` lines around
// its list.
struct LongSite {
  TempDir dir;
  std::string oldPage;
  std::string newPage;

  LongSite(int directories, int pageLines) {
    std::vector<faults::Record> records;
    std::vector<std::string> list;
    for (int i = 1; i <= directories; ++i) {
      const std::string name = std::string("D").append(std::to_string(i));
      test_tools::MakeDirectory(dir / name);
      WriteFile(dir / (name + "/A"), "");
      WriteFile(dir / (name + "/B"), "");
      records.push_back({name + ":", name, "files"});
      list.push_back(faults::CountLine(name + ":", 2, "files"));
    }
    list.push_back(faults::CountLine("Total:", 2 * directories, "files"));
    std::vector<std::string> head, tail;
    for (int i = 0; i < pageLines / 2; ++i) {
      head.push_back("<P>line " + std::to_string(i) + " before the list of a large page</P>");
      tail.push_back("<P>line " + std::to_string(i) + " after the list of a large page</P>");
    }
    WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", records));
    oldPage = CrLf(faults::PageLines(head, {"<LI>the old list"}, tail));
    std::vector<std::string> lines = head;
    lines.push_back(faults::kStartMarker);
    lines.insert(lines.end(), list.begin(), list.end());
    lines.push_back(faults::kEndMarker);
    lines.insert(lines.end(), tail.begin(), tail.end());
    newPage = CrLf(lines);
    WriteFile(dir / "INDEX.HTM", oldPage);
  }

  faults::PageState Page() const { return faults::StateOf(dir / "INDEX.HTM", oldPage, newPage); }
};

std::mt19937 Generator(unsigned& seed) {
  seed = std::random_device{}();
  return std::mt19937(seed);
}

// In a terminal: the shell survives the signal (it traps it, so that the
// program gets it as the system gives it), records the program's status
// and prints a word behind it in whatever state the program left. A signal
// that comes after the program has ended finds the shell ignoring it.
struct TerminalRun {
  std::string pidFile;
  test_tools::TmuxSession tmux;

  TerminalRun(const LongSite& site, const std::string& pidFile)
      : pidFile(pidFile),
        tmux("trap : INT HUP TERM; sh -c " +
                 test_tools::ShellQuote("echo $$ > " + pidFile + "; exec " +
                                        test_tools::TallyupExe() + " index") +
                 "; status=$?; printf AFTER; trap '' INT HUP TERM; (exit $status)",
             site.dir.path(), 80, 25) {}

  // The program's process once it has taken over the signals: the pid is
  // written before the shell becomes the program, and a signal before that
  // finds a shell (or a program not yet at its first instruction), which the
  // system ends as it is, the terminal's echo of ^C still on the row.
  pid_t WaitForProgram() {
    for (int i = 0; i < 1000 && !Exists(pidFile); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pid_t pid = -1;
    for (int i = 0; i < 100 && pid < 0; ++i) {
      const std::string text = Exists(pidFile) ? ReadFile(pidFile) : "";
      if (!text.empty() && text.back() == '\n') {
        pid = static_cast<pid_t>(std::stol(text));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    for (int i = 0; pid > 0 && i < 1000 && !CatchesInterrupt(pid); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pid;
  }

  // Whether the process has a handler of its own for SIGINT (the program
  // takes SIGINT, SIGHUP, SIGTERM and SIGQUIT at once).
  static bool CatchesInterrupt(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) == 0) {
        return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
      }
    }
    return false;
  }
};

void ExpectTerminalGivenBack(test_tools::TmuxSession& tmux) {
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1") << "cursor shown";
  EXPECT_EQ(tmux.Display("#{wrap_flag}"), "1") << "autowrap on";
  EXPECT_EQ(tmux.Display("#{scroll_region_upper},#{scroll_region_lower}"), "0,24")
      << "the whole screen scrolls";
  EXPECT_EQ(test_tools::PlainAttributesAt(tmux.RowsWithEscapes(), "AFTER"), true)
      << "the next text has the terminal's own attributes";
  bool onItsOwnRow = false;
  for (const auto& row : tmux.Rows()) {
    if (row.rfind("AFTER", 0) == 0) onItsOwnRow = true;
  }
  EXPECT_TRUE(onItsOwnRow) << "the next text starts a row of its own";
}

// However the run ended, it removed its scratch listing and its temporary
// page.
void ExpectNothingLeft(const std::string& dir) {
  EXPECT_FALSE(Exists(dir + "/spit.dog"));
  EXPECT_FALSE(Exists(dir + "/tallyup.aaa"));
}

// Each signal at a few random moments of a run of about half a second.
void StopInTerminal(int signalNumber, const char* name) {
  unsigned seed = 0;
  auto random = Generator(seed);
  SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed));
  std::uniform_int_distribution<int> delayMs(0, 450);
  for (int round = 0; round < 3; ++round) {
    LongSite site(300, 4000);
    TempDir scratch;
    TerminalRun run(site, scratch / "pid");
    run.tmux.Go();
    const pid_t pid = run.WaitForProgram();
    ASSERT_GT(pid, 0);
    const int delay = delayMs(random);
    SCOPED_TRACE("after " + std::to_string(delay) + " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (signalNumber == SIGINT) {
      run.tmux.SendKeys("C-c");
    } else {
      kill(pid, signalNumber);
    }
    ASSERT_TRUE(run.tmux.WaitForExit());
    const std::string status = run.tmux.ExitStatus();
    const std::string killed = std::to_string(128 + signalNumber);
    EXPECT_TRUE(status == killed || status == "0") << "status " << status;
    const faults::PageState page = site.Page();
    EXPECT_TRUE(page == faults::PageState::kOld || page == faults::PageState::kNew)
        << faults::Describe(page);
    if (status == "0") {
      EXPECT_EQ(page, faults::PageState::kNew);
    }
    ExpectNothingLeft(site.dir.path());
    ExpectTerminalGivenBack(run.tmux);
  }
}

TEST(FaultSignals, CtrlCInATerminalGivesItBackAndLeavesThePageWhole) {
  StopInTerminal(SIGINT, "Ctrl-C");
}

TEST(FaultSignals, AHangupInATerminalGivesItBackAndLeavesThePageWhole) {
  StopInTerminal(SIGHUP, "SIGHUP");
}

TEST(FaultSignals, TerminationInATerminalGivesItBackAndLeavesThePageWhole) {
  StopInTerminal(SIGTERM, "SIGTERM");
}

// The fatal report's key prompt takes the keyboard out of line mode; a
// Ctrl-C there must give it back as it was.
TEST(FaultSignals, CtrlCAtTheFatalReportsKeyPromptGivesTheKeyboardBack) {
  TempDir dir;
  test_tools::MakeSiteEndingInTheFatalReport(dir.path());
  test_tools::TmuxSession tmux(
      std::string("trap : INT; before=$(stty -g); ") + test_tools::kOneBlockLimit +
          test_tools::TallyupExe() +
          " index; status=$?; after=$(stty -g); "
          "if [ \"$before\" = \"$after\" ]; then printf SAME; else printf CHANGED; fi; "
          "trap '' INT; (exit $status)",
      dir.path(), 80, 25, test_tools::FastClockEnvironment());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("Hit any key to return to system"));
  tmux.SendKeys("C-c");
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(tmux.ExitStatus(), std::to_string(128 + SIGINT));
  EXPECT_TRUE(tmux.WaitFor("SAME", std::chrono::seconds(2))) << "the keyboard's settings changed";
  EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.Display("#{scroll_region_upper},#{scroll_region_lower}"), "0,24");
}

// Ctrl-C or a termination signal in the error screen's pause: the terminal
// is given back, and then the failure's line comes as at the pause's end,
// below the screen.
TEST(FaultSignals, ASignalInTheErrorScreensPauseStillWritesTheFailuresLine) {
  for (const int signalNumber : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signalNumber);
    TempDir dir;
    TempDir scratch;
    const std::string pidFile = scratch / "pid";
    test_tools::TmuxSession tmux("trap : INT TERM; sh -c " +
                                     test_tools::ShellQuote("echo $$ > " + pidFile + "; exec " +
                                                            test_tools::TallyupExe() + " index") +
                                     "; status=$?; printf AFTER; trap '' INT TERM; (exit $status)",
                                 dir.path(), 80, 25);
    tmux.Go();
    // The real clock: the pause lasts twenty seconds, well past this.
    ASSERT_TRUE(tmux.WaitFor("Pausing for : 2"));
    if (signalNumber == SIGINT) {
      tmux.SendKeys("C-c");
    } else {
      kill(static_cast<pid_t>(std::stol(ReadFile(pidFile))), SIGTERM);
    }
    ASSERT_TRUE(tmux.WaitForExit());
    EXPECT_EQ(tmux.ExitStatus(), std::to_string(128 + signalNumber));
    const std::string line = "tallyup: error 53 at step 20: INDEX.DAT (" + dir.path() +
                             "/INDEX.DAT): cannot open the list file: No such file or directory";
    const std::string below = test_tools::JoinedRows(tmux.Rows(), 17, 80);
    // (The shell may say "Terminated" behind it.)
    EXPECT_TRUE(below.starts_with(line) && below.ends_with("AFTER")) << below;
    // After the give-back, never inside the screen.
    EXPECT_NE(tmux.RawOutput().find("\x1b[?25h" + line), std::string::npos);
  }
}

// A run that a signal stops before anything failed says so, with the
// signal and the step it was at, after the warnings it had so far. The
// interpreter here takes its time over one record's listing.
TEST(FaultSignals, ARunStoppedBeforeItFailedSaysWhereAndByWhat) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TempDir dir;
    test_tools::MakeDirectory(dir / "A");
    WriteFile(dir / "INDEX.DAT",
              faults::ListFile("Total:", "files", {{"A:", "gone", "files"}, {"B:", "SLOW", "f"}}));
    WriteFile(dir / "INDEX.HTM", CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"})));
    TempDir tools;
    const std::string started = tools / "started";
    const std::string slow = tools / "slow-interpreter";
    WriteFile(slow, "#!/bin/sh\ncase \"$2\" in *SLOW*) : > " + test_tools::ShellQuote(started) +
                        "; exec sleep 60;; esac\nexec " +
                        test_tools::ShellQuote(test_tools::TallycmdExe()) + " \"$@\"\n");
    ASSERT_EQ(chmod(slow.c_str(), 0755), 0);
    WriteFile(tools / "err", "");
    faults::BackgroundRun run(dir.path(), {"index"}, {.error = tools / "err"}, {"COMSPEC=" + slow});
    for (int i = 0; i < 3000 && !Exists(started); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Exists(started)) << "the slow listing never started";
    run.SignalGroup(signalNumber);
    const int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
    const std::vector<std::string> lines = test_tools::Lines(ReadFile(tools / "err"), "\n");
    std::vector<std::string> programs;
    for (const auto& line : lines) {
      if (line.starts_with("tallyup: ")) programs.push_back(line);
    }
    const std::string name = signalNumber == SIGINT    ? "SIGINT"
                             : signalNumber == SIGTERM ? "SIGTERM"
                                                       : "SIGHUP";
    EXPECT_EQ(programs, (std::vector<std::string>{
                            "tallyup: warning: INDEX.DAT record 1: gone names no entry; its "
                            "count is 0",
                            "tallyup: interrupted by " + name + " at step 56"}));
    EXPECT_EQ(ReadFile(dir / "INDEX.HTM"),
              CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"})));
  }
}

// Redirected, the same signals simply end the run; the page is whole.
TEST(FaultSignals, SignalsToARedirectedRunLeaveThePageWhole) {
  unsigned seed = 0;
  auto random = Generator(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::uniform_int_distribution<int> delayUs(0, 400000);
  for (const int signalNumber : {SIGINT, SIGHUP, SIGTERM}) {
    LongSite site(200, 20000);
    faults::BackgroundRun run(site.dir.path(), {"index"});
    const int delay = delayUs(random);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    run.SignalGroup(signalNumber);
    const int status = run.Wait();
    SCOPED_TRACE("signal " + std::to_string(signalNumber) + " after " + std::to_string(delay) +
                 " us");
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == signalNumber))
        << "status " << status;
    const faults::PageState page = site.Page();
    EXPECT_TRUE(page == faults::PageState::kOld || page == faults::PageState::kNew)
        << faults::Describe(page);
    ExpectNothingLeft(site.dir.path());
  }
}

// A termination signal to the program alone, while its interpreter may be
// at work, at random moments of runs over a time: each run ends its command
// and removes its files before it ends, the page old or new.
TEST(FaultSignals, TerminatedAtRandomMomentsARunLeavesNothingBehind) {
  LongSite reference(60, 6000);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(faults::ErrorShown(faults::RunTallyup(reference.dir.path(), {"index"}).out));
  const long total = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  unsigned seed = 0;
  auto random = Generator(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", a run lasts " + std::to_string(total) + " us");
  std::uniform_int_distribution<long> anywhere(0, total + total / 10);
  LongSite site(60, 6000);
  int stopped = 0, rounds = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (rounds < 20 || std::chrono::steady_clock::now() < end) {
    ++rounds;
    const long delay = anywhere(random);
    faults::BackgroundRun run(site.dir.path(), {"index"});
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    run.SignalProgram(SIGTERM);
    const int status = run.Wait();
    SCOPED_TRACE("after " + std::to_string(delay) + " us");
    ASSERT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
        << "status " << status;
    if (WIFSIGNALED(status)) ++stopped;
    const faults::PageState page = site.Page();
    ASSERT_TRUE(page == faults::PageState::kOld || page == faults::PageState::kNew)
        << faults::Describe(page);
    ASSERT_FALSE(Exists(site.dir / "spit.dog"));
    ASSERT_FALSE(Exists(site.dir / "tallyup.aaa"));
    if (page == faults::PageState::kNew) WriteFile(site.dir / "INDEX.HTM", site.oldPage);
  }
  RecordProperty("stopped", stopped);
  EXPECT_GT(stopped, 0) << "every signal came after the run had ended";
}

// Nothing can catch SIGKILL: the page must never be half replaced at any
// moment, and the next run recovers from whatever the killed one left.
TEST(FaultSignals, KilledAtManyRandomMomentsThePageIsAlwaysOldOrNew) {
  // Few directories and a large page: most of the run is spent on the page.
  LongSite site(10, 100000);
  // How long an undisturbed run lasts, on a copy.
  LongSite reference(10, 100000);
  const auto start = std::chrono::steady_clock::now();
  const auto finished = faults::RunTallyup(reference.dir.path(), {"index"});
  const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_FALSE(faults::ErrorShown(finished.out));
  ASSERT_EQ(reference.Page(), faults::PageState::kNew);

  unsigned seed = 0;
  auto random = Generator(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", a run lasts " +
               std::to_string(duration.count()) + " us");
  // Half the moments anywhere in the run and a little after it, half in its
  // last part, where the new page is written, closed and renamed.
  const long total = duration.count();
  std::uniform_int_distribution<long> anywhere(0, total + total / 5);
  std::uniform_int_distribution<long> late(total * 6 / 10, total + total / 10);
  int stoppedMidway = 0, old = 0, replaced = 0;
  for (int round = 0; round < 30; ++round) {
    const long delay = round % 2 == 0 ? anywhere(random) : late(random);
    faults::BackgroundRun run(site.dir.path(), {"index"});
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    run.SignalGroup(SIGKILL);
    const int status = run.Wait();
    if (WIFSIGNALED(status)) ++stoppedMidway;
    const faults::PageState page = site.Page();
    ASSERT_TRUE(page == faults::PageState::kOld || page == faults::PageState::kNew)
        << "killed after " << delay << " us: " << faults::Describe(page);
    if (page == faults::PageState::kNew) {
      ++replaced;
      WriteFile(site.dir / "INDEX.HTM", site.oldPage);
    } else {
      ++old;
    }
  }
  RecordProperty("stopped_midway", stoppedMidway);
  RecordProperty("old", old);
  RecordProperty("replaced", replaced);
  EXPECT_GT(stoppedMidway, 0) << "every kill came after the run had ended";
  // Whatever the last killed run left (a scratch listing, a temporary page)
  // does not disturb the next one.
  const auto result = faults::RunTallyup(site.dir.path(), {"index"});
  EXPECT_FALSE(faults::ErrorShown(result.out)) << result.out.substr(0, 2000);
  EXPECT_EQ(site.Page(), faults::PageState::kNew);
  EXPECT_FALSE(Exists(site.dir / "tallyup.aaa"));
}

}  // namespace
